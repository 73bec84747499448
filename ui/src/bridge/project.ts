import { invoke } from './index';
import type { NewProjectCheck } from './types';

export const dismissCloudWarning = () => invoke<null>('persistenceStore.dismissCloudWarning', {});
export const snoozeCloudWarning = () => invoke<null>('persistenceStore.snoozeCloudWarning', {});
export const acknowledgeInterruptedTransaction = () =>
  invoke<boolean>('persistenceStore.acknowledgeInterruptedTransaction', {});

export const openProject = (path: string) =>
  invoke<boolean>('persistenceStore.openProject', { path });
export const reopenProject = (path: string) =>
  invoke<boolean>('persistenceStore.reopenProject', { path });
export const openProjectFromArchive = (archivePath: string, destination: string) =>
  invoke<boolean>('persistenceStore.openProjectFromArchive', { archivePath, destination });
export const saveProject = () => invoke<boolean>('persistenceStore.saveProject', {});
export const duplicateProject = (destination: string) =>
  invoke<boolean>('persistenceStore.duplicateProject', { destination });
export const closeProject = () => invoke<boolean>('persistenceStore.closeProject', {});
export const createProject = (title: string, path: string, labels: Record<string, string> | null) =>
  invoke<boolean>('persistenceStore.createProject', { title, path, ...(labels ? { labels } : {}) });
export const createProjectFromImport = (title: string, path: string | null) =>
  invoke<boolean>('persistenceStore.createProjectFromImport', { title, path });
export const clearImportResult = () => invoke<null>('persistenceStore.clearImportResult', {});

/** The persistence store's state, unchecked: the mirror reads what it knows. */
export const getPersistenceState = () => invoke<unknown>('persistenceStore.getState', {});

export const checkNewProject = (title: string, container: string) =>
  invoke<NewProjectCheck>('persistenceStore.checkNewProject', { title, container });

export const exportProjectArchive = (path: string) =>
  invoke<unknown>('persistenceStore.exportProjectArchive', { path });
