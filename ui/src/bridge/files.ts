import { invoke } from './index';
import type { FolderListing, PickerArgs, PickerName, PickerRequest } from './types';

/** The recent-projects list as stored; callers keep only well-formed entries. */
export const getRecentProjects = () => invoke<unknown[]>('fileSystem.getRecentProjects', {});

export const removeRecentProject = (path: string) =>
  invoke<null>('fileSystem.removeRecentProject', { path });

export const getLastProjectDirectory = () =>
  invoke<string | null>('fileSystem.getLastProjectDirectory', {});

export const browseFolder = (path?: string | null) =>
  invoke<FolderListing>('fileSystem.browse', path ? { path } : {});

/** The host's own dialog for a picker; null when the author cancels. */
export const nativePick = (name: PickerName, args: PickerArgs) =>
  invoke<string | null>(`fileSystem.${name}`, args);
export const nativePickMany = (name: PickerName) => invoke<string[] | null>(`fileSystem.${name}`);

/** What the in-page picker should show in place of the host's dialog. */
export const pickerRequest = (name: PickerName, args: PickerArgs = {}) =>
  invoke<PickerRequest>('fileSystem.pickerRequest', { ...args, picker: name });

/** Hands the core the path chosen in the page; it answers the path it accepted. */
export const pickerChosen = (name: PickerName, args: PickerArgs, path: string) =>
  invoke<string | null>('fileSystem.pickerChosen', { ...args, picker: name, path });
export const pickerChosenMany = (name: PickerName, paths: string[]) =>
  invoke<string[] | null>('fileSystem.pickerChosen', { picker: name, paths });
