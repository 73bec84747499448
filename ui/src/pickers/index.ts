export {
  pickArchiveFile,
  pickBackupDirectory,
  pickContainerDirectory,
  pickDirectory,
  pickExportPath,
  pickFile,
  pickFiles,
  pickFilesWith,
  pickImageFile,
  pickImportFolder,
  pickManuscriptFiles,
  pickProjectDirectory,
  pickResearchFile,
  pickRestoreLocation,
  pickSavePath,
  pickWith,
} from './pickers';
export type {
  ExportFileFormat,
  FilePickOptions,
  FilesPickOptions,
  InPagePickOptions,
  ManyPicker,
  Picker,
  PickerRequest,
} from './pickers';
export { FolderBrowser } from './FolderBrowser';
export type { FolderBrowserProps, BrowseMode } from './FolderBrowser';
export type { BrowseEntry, FolderListing } from './browse';
