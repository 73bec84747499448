import type { FolderListing, PickerArgs, PickerName, PickerRequest } from './types';
import { invoke } from './index';

/** The recent-projects list as stored; callers keep only well-formed entries. */
export const getRecentProjects = (): Promise<unknown[]> =>
  invoke('fileSystem.getRecentProjects', {});

export const removeRecentProject = (path: string): Promise<null> =>
  invoke('fileSystem.removeRecentProject', { path });

export const getLastProjectDirectory = (): Promise<string | null> =>
  invoke('fileSystem.getLastProjectDirectory', {});

export const browseFolder = (path?: string | null): Promise<FolderListing> =>
  invoke('fileSystem.browse', path ? { path } : {});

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

/** What a picker of one place accepted; a list answers only the picker of many. */
const onePlace = (answer: string | string[] | null): string | null =>
  typeof answer === 'string' ? answer : null;
const manyPlaces = (answer: string | string[] | null): string[] | null =>
  Array.isArray(answer) ? answer : null;

function inPage(name: PickerName, args: PickerArgs): Omit<Picker, 'native'> {
  return {
    request: () => invoke('fileSystem.pickerRequest', { ...args, picker: name }),
    chosen: (path) =>
      invoke('fileSystem.pickerChosen', { ...args, picker: name, path }).then(onePlace),
  };
}

export const projectDirectoryPicker: Picker = {
  native: () => invoke('fileSystem.openProjectDirectory', {}),
  ...inPage('openProjectDirectory', {}),
};

export const containerDirectoryPicker: Picker = {
  native: () => invoke('fileSystem.openContainerDirectory', {}),
  ...inPage('openContainerDirectory', {}),
};

export const archiveFilePicker: Picker = {
  native: () => invoke('fileSystem.openArchiveFile', {}),
  ...inPage('openArchiveFile', {}),
};

export const restoreLocationPicker: Picker = {
  native: () => invoke('fileSystem.openRestoreLocation', {}),
  ...inPage('openRestoreLocation', {}),
};

export const backupDirectoryPicker: Picker = {
  native: () => invoke('fileSystem.openBackupDirectory', {}),
  ...inPage('openBackupDirectory', {}),
};

export const imageFilePicker: Picker = {
  native: () => invoke('fileSystem.openImageFile', {}),
  ...inPage('openImageFile', {}),
};

export const researchFilePicker: Picker = {
  native: () => invoke('fileSystem.openResearchFile', {}),
  ...inPage('openResearchFile', {}),
};

export const importFolderPicker: Picker = {
  native: () => invoke('fileSystem.openImportFolder', {}),
  ...inPage('openImportFolder', {}),
};

/** The save dialog of an export in `format`, suggesting `fileName`. */
export function exportFilePicker(format: string, fileName: string): Picker {
  return {
    native: () => invoke('fileSystem.saveExportFile', { format, fileName }),
    ...inPage('saveExportFile', { format, fileName }),
  };
}

export const importFilesPicker: ManyPicker = {
  native: () => invoke('fileSystem.openFilesForImport'),
  request: () => invoke('fileSystem.pickerRequest', { picker: 'openFilesForImport' }),
  chosen: (paths) =>
    invoke('fileSystem.pickerChosen', { picker: 'openFilesForImport', paths }).then(manyPlaces),
};
