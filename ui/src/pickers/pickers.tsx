import type { ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import {
  archiveFilePicker,
  backupDirectoryPicker,
  containerDirectoryPicker,
  exportFilePicker,
  imageFilePicker,
  importFilesPicker,
  importFolderPicker,
  projectDirectoryPicker,
  researchFilePicker,
  restoreLocationPicker,
  type ManyPicker,
  type Picker,
} from '../bridge/files';
import type { PickerRequest } from '../bridge/types';
import { useAppStore } from '../stores/appStore';
import { FolderBrowser, type BrowseMode } from './FolderBrowser';

export type { PickerRequest } from '../bridge/types';
export type { ManyPicker, Picker } from '../bridge/files';

export interface InPagePickOptions {
  title: string;
  startPath?: string | null;
  /**
   * Turns the path the author chose into the answer; a rejection keeps the picker open with
   * its message.
   */
  accept?: (path: string) => Promise<string | null>;
}

export interface FilePickOptions extends InPagePickOptions {
  extensions?: readonly string[];
  defaultName?: string;
}

export interface FilesPickOptions {
  title: string;
  startPath?: string | null;
  extensions?: readonly string[];
  /** Like `InPagePickOptions.accept`, for the chosen files. */
  accept?: (paths: string[]) => Promise<string[] | null>;
}

function isBrowserFace(): boolean {
  const face = useAppStore.getState().info?.face;
  if (face) return face === 'browser';
  return window.location.protocol === 'http:' || window.location.protocol === 'https:';
}

function mountInPage<T>(render: (finish: (value: T | null) => void) => ReactNode) {
  return new Promise<T | null>((resolve) => {
    const container = document.createElement('div');
    container.className = 'picker-layer';
    document.body.appendChild(container);
    const root = createRoot(container);
    let settled = false;
    const finish = (value: T | null) => {
      if (settled) return;
      settled = true;
      // Unmounting inside React's own event handler is refused; leave it first.
      queueMicrotask(() => {
        root.unmount();
        container.remove();
      });
      resolve(value);
    };
    root.render(render(finish));
  });
}

function showInPage(mode: BrowseMode, options: FilePickOptions): Promise<string | null> {
  return mountInPage<string>((finish) => (
    <FolderBrowser
      title={options.title}
      mode={mode}
      extensions={options.extensions ?? []}
      startPath={options.startPath ?? null}
      defaultName={options.defaultName ?? ''}
      onCancel={() => {
        finish(null);
      }}
      onChoose={async (path) => {
        const answer = options.accept ? await options.accept(path) : path;
        finish(answer);
      }}
    />
  ));
}

/** A folder chosen in the page's own browser of the author's folders; null when cancelled. */
export function pickDirectory(options: InPagePickOptions): Promise<string | null> {
  return showInPage('directory', options);
}

/** A file chosen in the page's own browser; only the given extensions can be chosen. */
export function pickFile(options: FilePickOptions): Promise<string | null> {
  return showInPage('file', options);
}

/** Several files of one folder chosen in the page's own browser. */
export function pickFiles(options: FilesPickOptions): Promise<string[] | null> {
  return mountInPage<string[]>((finish) => (
    <FolderBrowser
      title={options.title}
      mode="files"
      extensions={options.extensions ?? []}
      startPath={options.startPath ?? null}
      onCancel={() => {
        finish(null);
      }}
      onChoose={() => undefined}
      onChooseFiles={async (paths) => {
        finish(options.accept ? await options.accept(paths) : paths);
      }}
    />
  ));
}

/** The place of a new file chosen in the page's own browser. */
export function pickSavePath(options: FilePickOptions): Promise<string | null> {
  return showInPage('save', options);
}

function pageOptions(request: PickerRequest): Omit<FilePickOptions, 'accept'> {
  return {
    title: request.title,
    startPath: request.defaultPath,
    extensions: request.filters.flatMap((filter) => filter.extensions),
    ...(request.defaultName !== undefined ? { defaultName: request.defaultName } : {}),
  };
}

/**
 * One of the core's pickers: the native dialog on the desktop, the page's browser in browser
 * mode. Either way the core answers the normalised path and remembers what the native picker
 * remembers (the last project folder, the recent projects).
 */
export async function pickWith(picker: Picker): Promise<string | null> {
  if (!isBrowserFace()) return picker.native();
  const request = await picker.request();
  const options: FilePickOptions = {
    ...pageOptions(request),
    accept: (path) => picker.chosen(path),
  };
  if (request.kind === 'directory') return pickDirectory(options);
  if (request.kind === 'save') return pickSavePath(options);
  return pickFile(options);
}

/** A picker of several files, native or in the page like `pickWith`. */
export async function pickFilesWith(picker: ManyPicker): Promise<string[] | null> {
  if (!isBrowserFace()) {
    const paths = await picker.native();
    return paths && paths.length > 0 ? paths : null;
  }
  const request = await picker.request();
  return pickFiles({
    ...pageOptions(request),
    accept: (paths) => picker.chosen(paths),
  });
}

/** What the export dialog writes; the name is also the file's extension. */
export type ExportFileFormat = 'pdf' | 'epub' | 'docx' | 'zip';

export const pickProjectDirectory = () => pickWith(projectDirectoryPicker);
export const pickContainerDirectory = () => pickWith(containerDirectoryPicker);
export const pickArchiveFile = () => pickWith(archiveFilePicker);
export const pickRestoreLocation = () => pickWith(restoreLocationPicker);
export const pickBackupDirectory = () => pickWith(backupDirectoryPicker);
export const pickImageFile = () => pickWith(imageFilePicker);
export const pickResearchFile = () => pickWith(researchFilePicker);
/** "Import Manuscript": the chosen manuscript files, in the order chosen. */
export const pickManuscriptFiles = () => pickFilesWith(importFilesPicker);
/** "Import Folder": the folder itself; the importer collects its files. */
export const pickImportFolder = () => pickWith(importFolderPicker);
/** The save dialog of an export, suggesting `fileName`; the answer carries the extension. */
export const pickExportPath = (format: ExportFileFormat, fileName: string) =>
  pickWith(exportFilePicker(format, fileName));
