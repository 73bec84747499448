import { invoke } from './index';
import type { NewProjectCheck } from './types';

export const dismissCloudWarning = (): Promise<null> =>
  invoke('persistenceStore.dismissCloudWarning', {});
export const snoozeCloudWarning = (): Promise<null> =>
  invoke('persistenceStore.snoozeCloudWarning', {});
export const acknowledgeInterruptedTransaction = (): Promise<boolean> =>
  invoke('persistenceStore.acknowledgeInterruptedTransaction', {});

export const openProject = (path: string): Promise<boolean> =>
  invoke('persistenceStore.openProject', { path });
export const reopenProject = (path: string): Promise<boolean> =>
  invoke('persistenceStore.reopenProject', { path });
export const openProjectFromArchive = (
  archivePath: string,
  destination: string,
): Promise<boolean> =>
  invoke('persistenceStore.openProjectFromArchive', { archivePath, destination });
export const saveProject = (): Promise<boolean> => invoke('persistenceStore.saveProject', {});
export const duplicateProject = (destination: string): Promise<boolean> =>
  invoke('persistenceStore.duplicateProject', { destination });
export const closeProject = (): Promise<boolean> => invoke('persistenceStore.closeProject', {});
export const createProject = (
  title: string,
  path: string,
  labels: Record<string, string> | null,
): Promise<boolean> =>
  invoke('persistenceStore.createProject', { title, path, ...(labels ? { labels } : {}) });
export const createProjectFromImport = (title: string, path: string): Promise<boolean> =>
  invoke('persistenceStore.createProjectFromImport', { title, path });
export const clearImportResult = (): Promise<null> =>
  invoke('persistenceStore.clearImportResult', {});

/** The persistence store's state, unchecked: the mirror reads what it knows. */
export const getPersistenceState = (): Promise<unknown> => invoke('persistenceStore.getState', {});

export const checkNewProject = (title: string, container: string): Promise<NewProjectCheck> =>
  invoke('persistenceStore.checkNewProject', { title, container });

export const exportProjectArchive = (path: string): Promise<unknown> =>
  invoke('persistenceStore.exportProjectArchive', { path });
