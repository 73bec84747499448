export {
  pickArchiveFile,
  pickBackupDirectory,
  pickContainerDirectory,
  pickDirectory,
  pickFile,
  pickImageFile,
  pickProjectDirectory,
  pickResearchFile,
  pickRestoreLocation,
  pickWith,
} from './pickers';
export type { FilePickOptions, InPagePickOptions, PickerName, PickerRequest } from './pickers';
export { FolderBrowser } from './FolderBrowser';
export type { FolderBrowserProps, BrowseMode } from './FolderBrowser';
export type { BrowseEntry, FolderListing } from './browse';
