import { createRoot } from 'react-dom/client';
import { invoke } from '../bridge';
import { useAppStore } from '../stores/appStore';
import { FolderBrowser, type BrowseMode } from './FolderBrowser';

/** The native pickers the core offers, by their command names under "fileSystem.". */
export type PickerName =
  | 'openProjectDirectory'
  | 'openContainerDirectory'
  | 'openArchiveFile'
  | 'openRestoreLocation'
  | 'openBackupDirectory'
  | 'openImageFile'
  | 'openResearchFile';

/** What the native dialog of a picker would be asked (`fileSystem.pickerRequest`). */
export interface PickerRequest {
  title: string;
  kind: 'directory' | 'file' | 'files' | 'save';
  defaultPath: string | null;
  filters: { name: string; extensions: string[] }[];
}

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
}

function isBrowserFace(): boolean {
  const face = useAppStore.getState().info?.face;
  if (face) return face === 'browser';
  return window.location.protocol === 'http:' || window.location.protocol === 'https:';
}

function showInPage(mode: BrowseMode, options: FilePickOptions): Promise<string | null> {
  return new Promise((resolve) => {
    const container = document.createElement('div');
    container.className = 'picker-layer';
    document.body.appendChild(container);
    const root = createRoot(container);
    let settled = false;
    const finish = (value: string | null) => {
      if (settled) return;
      settled = true;
      // Unmounting inside React's own event handler is refused; leave it first.
      queueMicrotask(() => {
        root.unmount();
        container.remove();
      });
      resolve(value);
    };
    root.render(
      <FolderBrowser
        title={options.title}
        mode={mode}
        extensions={options.extensions ?? []}
        startPath={options.startPath ?? null}
        onCancel={() => {
          finish(null);
        }}
        onChoose={async (path) => {
          const answer = options.accept ? await options.accept(path) : path;
          finish(answer);
        }}
      />,
    );
  });
}

/** A folder chosen in the page's own browser of the author's folders; null when cancelled. */
export function pickDirectory(options: InPagePickOptions): Promise<string | null> {
  return showInPage('directory', options);
}

/** A file chosen in the page's own browser; only the given extensions can be chosen. */
export function pickFile(options: FilePickOptions): Promise<string | null> {
  return showInPage('file', options);
}

/**
 * One of the core's pickers: the native dialog on the desktop, the page's browser in browser
 * mode. Either way the core answers the normalised path and remembers what the native picker
 * remembers (the last project folder, the recent projects).
 */
export async function pickWith(name: PickerName): Promise<string | null> {
  if (!isBrowserFace()) return invoke<string | null>(`fileSystem.${name}`);
  const request = await invoke<PickerRequest>('fileSystem.pickerRequest', { picker: name });
  const options: FilePickOptions = {
    title: request.title,
    startPath: request.defaultPath,
    extensions: request.filters.flatMap((filter) => filter.extensions),
    accept: (path) => invoke<string | null>('fileSystem.pickerChosen', { picker: name, path }),
  };
  return request.kind === 'directory' ? pickDirectory(options) : pickFile(options);
}

export const pickProjectDirectory = () => pickWith('openProjectDirectory');
export const pickContainerDirectory = () => pickWith('openContainerDirectory');
export const pickArchiveFile = () => pickWith('openArchiveFile');
export const pickRestoreLocation = () => pickWith('openRestoreLocation');
export const pickBackupDirectory = () => pickWith('openBackupDirectory');
export const pickImageFile = () => pickWith('openImageFile');
export const pickResearchFile = () => pickWith('openResearchFile');
