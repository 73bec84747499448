import type { FolderListing, PickerArgs, PickerName, PickerRequest } from './types';
import { invokeUntyped } from './untyped';

/** The recent-projects list as stored; callers keep only well-formed entries. */
export const getRecentProjects = (): Promise<unknown[]> =>
  invokeUntyped('fileSystem.getRecentProjects', {});

export const removeRecentProject = (path: string): Promise<void> =>
  invokeUntyped('fileSystem.removeRecentProject', { path });

export const getLastProjectDirectory = (): Promise<string | null> =>
  invokeUntyped('fileSystem.getLastProjectDirectory', {});

export const browseFolder = (path?: string | null): Promise<FolderListing> =>
  invokeUntyped('fileSystem.browse', path ? { path } : {});

/**
 * One of the core's pickers of a single place: the host's own dialog, or what the page's own
 * browser needs in its stead. Either way the core answers the path it accepted and remembers
 * what it should (the last project folder, the recent projects, the grant to use the path).
 */
export interface Picker {
  /** The host's dialog; null when the author cancels. */
  native(): Promise<string | null>;
  /** What the in-page picker shows in place of the host's dialog. */
  request(): Promise<PickerRequest>;
  /** Hands the core the path chosen in the page; answers the path it accepted. */
  chosen(path: string): Promise<string | null>;
}

/** A picker of several files, like `Picker`. */
export interface ManyPicker {
  native(): Promise<string[] | null>;
  request(): Promise<PickerRequest>;
  chosen(paths: string[]): Promise<string[] | null>;
}

function inPage(name: PickerName, args: PickerArgs): Omit<Picker, 'native'> {
  return {
    request: () => invokeUntyped('fileSystem.pickerRequest', { ...args, picker: name }),
    chosen: (path) => invokeUntyped('fileSystem.pickerChosen', { ...args, picker: name, path }),
  };
}

export const projectDirectoryPicker: Picker = {
  native: () => invokeUntyped('fileSystem.openProjectDirectory', {}),
  ...inPage('openProjectDirectory', {}),
};

export const containerDirectoryPicker: Picker = {
  native: () => invokeUntyped('fileSystem.openContainerDirectory', {}),
  ...inPage('openContainerDirectory', {}),
};

export const archiveFilePicker: Picker = {
  native: () => invokeUntyped('fileSystem.openArchiveFile', {}),
  ...inPage('openArchiveFile', {}),
};

export const restoreLocationPicker: Picker = {
  native: () => invokeUntyped('fileSystem.openRestoreLocation', {}),
  ...inPage('openRestoreLocation', {}),
};

export const backupDirectoryPicker: Picker = {
  native: () => invokeUntyped('fileSystem.openBackupDirectory', {}),
  ...inPage('openBackupDirectory', {}),
};

export const imageFilePicker: Picker = {
  native: () => invokeUntyped('fileSystem.openImageFile', {}),
  ...inPage('openImageFile', {}),
};

export const researchFilePicker: Picker = {
  native: () => invokeUntyped('fileSystem.openResearchFile', {}),
  ...inPage('openResearchFile', {}),
};

export const importFolderPicker: Picker = {
  native: () => invokeUntyped('fileSystem.openImportFolder', {}),
  ...inPage('openImportFolder', {}),
};

/** The save dialog of an export in `format`, suggesting `fileName`. */
export function exportFilePicker(format: string, fileName: string): Picker {
  return {
    native: () => invokeUntyped('fileSystem.saveExportFile', { format, fileName }),
    ...inPage('saveExportFile', { format, fileName }),
  };
}

export const importFilesPicker: ManyPicker = {
  native: () => invokeUntyped('fileSystem.openFilesForImport'),
  request: () => invokeUntyped('fileSystem.pickerRequest', { picker: 'openFilesForImport' }),
  chosen: (paths) =>
    invokeUntyped('fileSystem.pickerChosen', { picker: 'openFilesForImport', paths }),
};
