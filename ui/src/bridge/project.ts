import { invoke } from './index';
import type { NewProjectCheck } from './types';
import { invokeUntyped } from './untyped';

export const dismissCloudWarning = (): Promise<void> =>
  invokeUntyped('persistenceStore.dismissCloudWarning', {});
export const snoozeCloudWarning = (): Promise<void> =>
  invokeUntyped('persistenceStore.snoozeCloudWarning', {});
export const acknowledgeInterruptedTransaction = (): Promise<boolean> =>
  invokeUntyped('persistenceStore.acknowledgeInterruptedTransaction', {});

export const openProject = (path: string): Promise<boolean> =>
  invokeUntyped('persistenceStore.openProject', { path });
export const reopenProject = (path: string): Promise<boolean> =>
  invokeUntyped('persistenceStore.reopenProject', { path });
export const openProjectFromArchive = (
  archivePath: string,
  destination: string,
): Promise<boolean> =>
  invokeUntyped('persistenceStore.openProjectFromArchive', { archivePath, destination });
export const saveProject = (): Promise<boolean> =>
  invokeUntyped('persistenceStore.saveProject', {});
export const duplicateProject = (destination: string): Promise<boolean> =>
  invokeUntyped('persistenceStore.duplicateProject', { destination });
export const closeProject = (): Promise<boolean> =>
  invokeUntyped('persistenceStore.closeProject', {});
export const createProject = (
  title: string,
  path: string,
  labels: Record<string, string> | null,
): Promise<boolean> =>
  invokeUntyped('persistenceStore.createProject', { title, path, ...(labels ? { labels } : {}) });
export const createProjectFromImport = (title: string, path: string | null): Promise<boolean> =>
  invokeUntyped('persistenceStore.createProjectFromImport', { title, path });
export const clearImportResult = (): Promise<void> =>
  invokeUntyped('persistenceStore.clearImportResult', {});

/** The persistence store's state, unchecked: the mirror reads what it knows. */
export const getPersistenceState = (): Promise<unknown> => invoke('persistenceStore.getState', {});

export const checkNewProject = (title: string, container: string): Promise<NewProjectCheck> =>
  invokeUntyped('persistenceStore.checkNewProject', { title, container });

export const exportProjectArchive = (path: string): Promise<unknown> =>
  invoke('persistenceStore.exportProjectArchive', { path });
