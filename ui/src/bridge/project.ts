import { invoke } from './index';

export const dismissCloudWarning = () => invoke<null>('persistenceStore.dismissCloudWarning', {});
export const snoozeCloudWarning = () => invoke<null>('persistenceStore.snoozeCloudWarning', {});
export const acknowledgeInterruptedTransaction = () =>
  invoke<boolean>('persistenceStore.acknowledgeInterruptedTransaction', {});
