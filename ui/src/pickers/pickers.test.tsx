import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke } from '../bridge';
import { BridgeError } from '../bridge/errors';
import { useAppStore } from '../stores/appStore';
import type { AppInfo } from '../bridge/commands';
import { FolderBrowser } from './FolderBrowser';
import type { FolderListing } from './browse';
import {
  pickArchiveFile,
  pickExportPath,
  pickImageFile,
  pickManuscriptFiles,
  pickProjectDirectory,
} from './pickers';
import { savedName } from './browse';

vi.mock('../bridge', () => ({ invoke: vi.fn() }));

const invokeMock = vi.mocked(invoke);

/** A small tree of folders as the core would list it. */
const TREE: Record<string, FolderListing> = {
  '/home/ann': {
    path: '/home/ann',
    parent: null,
    roots: ['/home/ann', '/mnt/books'],
    entries: [
      { name: 'Books', kind: 'dir' },
      { name: 'notes.txt', kind: 'file' },
    ],
  },
  '/home/ann/Books': {
    path: '/home/ann/Books',
    parent: '/home/ann',
    roots: ['/home/ann', '/mnt/books'],
    entries: [
      { name: 'Novel', kind: 'dir' },
      { name: 'cover.png', kind: 'file' },
      { name: 'draft.zip', kind: 'file' },
    ],
  },
};

type Handler = (args: Record<string, unknown>) => unknown;

function answer(handlers: Record<string, Handler>) {
  invokeMock.mockImplementation((command: string, args: Record<string, unknown> = {}) => {
    const handler = handlers[command];
    if (!handler) return Promise.reject(new BridgeError('unknown', `unexpected ${command}`));
    try {
      return Promise.resolve(handler(args) as never);
    } catch (error) {
      return Promise.reject(error as Error);
    }
  });
}

function browseTree(args: Record<string, unknown>): FolderListing {
  const path = (args.path as string | undefined) ?? '/home/ann';
  const listing = TREE[path];
  if (!listing) throw new BridgeError('not_found', `The folder ${path} was not found.`);
  return listing;
}

function setFace(face: AppInfo['face']) {
  useAppStore.setState({
    info: { name: 'Folioforge', version: '0', face, platform: 'linux', systemColorScheme: 'light' },
  });
}

beforeEach(() => {
  invokeMock.mockReset();
});

afterEach(() => {
  useAppStore.setState({ info: null });
});

describe('FolderBrowser', () => {
  it('walks folders, shows only folders when choosing one, and answers the open folder', async () => {
    answer({ 'fileSystem.browse': browseTree });
    const onChoose = vi.fn();
    render(
      <FolderBrowser
        title="Select Project Location"
        mode="directory"
        onChoose={onChoose}
        onCancel={vi.fn()}
      />,
    );
    const list = await screen.findByRole('list', { name: 'Contents' });
    await within(list).findByRole('button', { name: /Books/ });
    expect(within(list).queryByText('notes.txt')).toBeNull();
    expect(
      screen.getByRole<HTMLButtonElement>('button', { name: 'Enclosing folder' }).disabled,
    ).toBe(true);

    fireEvent.click(within(list).getByRole('button', { name: /Books/ }));
    await screen.findByDisplayValue('/home/ann/Books');
    expect(within(list).getByRole('button', { name: /Novel/ })).toBeTruthy();
    expect(within(list).queryByText('cover.png')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Choose Folder' }));
    await waitFor(() => {
      expect(onChoose).toHaveBeenCalledWith('/home/ann/Books');
    });

    fireEvent.click(screen.getByRole('button', { name: 'Enclosing folder' }));
    await screen.findByDisplayValue('/home/ann');
    expect(invokeMock).toHaveBeenLastCalledWith('fileSystem.browse', { path: '/home/ann' });
  });

  it('starts at home when the remembered folder cannot be listed', async () => {
    answer({ 'fileSystem.browse': browseTree });
    render(
      <FolderBrowser
        title="Select Project Directory"
        mode="directory"
        startPath="/gone/away"
        onChoose={vi.fn()}
        onCancel={vi.fn()}
      />,
    );
    await screen.findByDisplayValue('/home/ann');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('says why a typed folder cannot be opened and stays where it was', async () => {
    answer({ 'fileSystem.browse': browseTree });
    render(<FolderBrowser title="T" mode="directory" onChoose={vi.fn()} onCancel={vi.fn()} />);
    const field = await screen.findByDisplayValue('/home/ann');
    fireEvent.change(field, { target: { value: '/etc' } });
    fireEvent.submit(field);
    expect((await screen.findByRole('alert')).textContent).toContain(
      'The folder /etc was not found.',
    );
    expect(within(screen.getByRole('list', { name: 'Contents' })).getByText('Books')).toBeTruthy();
  });

  it('offers only files of the accepted types and keeps the dialog open when the choice is refused', async () => {
    answer({ 'fileSystem.browse': browseTree });
    const onChoose = vi
      .fn()
      .mockRejectedValueOnce(new Error('Choose a file of one of these types: zip.'));
    render(
      <FolderBrowser
        title="Select Project Archive"
        mode="file"
        extensions={['zip']}
        startPath="/home/ann/Books"
        onChoose={onChoose}
        onCancel={vi.fn()}
      />,
    );
    const list = await screen.findByRole('list', { name: 'Contents' });
    await within(list).findByText('draft.zip');
    expect(
      within(list).getByRole<HTMLButtonElement>('button', { name: /cover\.png/ }).disabled,
    ).toBe(true);
    const choose = screen.getByRole('button', { name: 'Choose File' });
    expect((choose as HTMLButtonElement).disabled).toBe(true);

    fireEvent.click(within(list).getByRole('button', { name: /draft\.zip/ }));
    expect((choose as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(choose);
    expect((await screen.findByRole('alert')).textContent).toContain(
      'Choose a file of one of these types: zip.',
    );
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(onChoose).toHaveBeenCalledWith('/home/ann/Books/draft.zip');
  });

  it('ignores a slow answer for a folder the author already left', async () => {
    let releaseSlow: (listing: FolderListing) => void = () => undefined;
    answer({
      'fileSystem.browse': (args) => {
        if (args.path === '/home/ann/Books')
          return new Promise<FolderListing>((resolve) => {
            releaseSlow = resolve;
          });
        return browseTree(args);
      },
    });
    render(<FolderBrowser title="T" mode="directory" onChoose={vi.fn()} onCancel={vi.fn()} />);
    const list = await screen.findByRole('list', { name: 'Contents' });
    fireEvent.click(await within(list).findByRole('button', { name: /Books/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Home' }));
    await waitFor(() => {
      expect(invokeMock).toHaveBeenCalledTimes(3);
    });
    await act(async () => {
      releaseSlow(TREE['/home/ann/Books']!);
      await Promise.resolve();
    });
    expect(screen.getByDisplayValue('/home/ann')).toBeTruthy();
  });
});

describe('named pickers', () => {
  it('use the native dialog on the desktop', async () => {
    setFace('desktop');
    answer({ 'fileSystem.openProjectDirectory': () => '/home/ann/Books/Novel' });
    await expect(pickProjectDirectory()).resolves.toBe('/home/ann/Books/Novel');
    expect(invokeMock).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('show the page browser in browser mode and let the core take the choice', async () => {
    setFace('browser');
    answer({
      'fileSystem.pickerRequest': () => ({
        title: 'Select Project Archive',
        kind: 'file',
        defaultPath: '/home/ann/Books',
        filters: [{ name: 'ZIP Archive', extensions: ['zip'] }],
      }),
      'fileSystem.browse': browseTree,
      'fileSystem.pickerChosen': (args) => String(args.path),
    });
    const picked = pickArchiveFile();
    const dialog = await screen.findByRole('dialog', { name: 'Select Project Archive' });
    fireEvent.doubleClick(await within(dialog).findByRole('button', { name: /draft\.zip/ }));
    await expect(picked).resolves.toBe('/home/ann/Books/draft.zip');
    expect(invokeMock).toHaveBeenCalledWith('fileSystem.pickerRequest', {
      picker: 'openArchiveFile',
    });
    expect(invokeMock).toHaveBeenCalledWith('fileSystem.pickerChosen', {
      picker: 'openArchiveFile',
      path: '/home/ann/Books/draft.zip',
    });
    await waitFor(() => {
      expect(screen.queryByRole('dialog')).toBeNull();
    });
  });

  it('answer null when the page browser is cancelled, and tell the core nothing', async () => {
    setFace('browser');
    answer({
      'fileSystem.pickerRequest': () => ({
        title: 'Import Ornament Image',
        kind: 'file',
        defaultPath: null,
        filters: [{ name: 'Images', extensions: ['svg', 'png'] }],
      }),
      'fileSystem.browse': browseTree,
    });
    const picked = pickImageFile();
    const dialog = await screen.findByRole('dialog', { name: 'Import Ornament Image' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    await expect(picked).resolves.toBeNull();
    expect(invokeMock.mock.calls.map(([command]) => command)).not.toContain(
      'fileSystem.pickerChosen',
    );
  });
});

describe('saving and choosing several files', () => {
  it.each([
    ['my-book', ['pdf'], 'my-book.pdf'],
    ['my-book.PDF', ['pdf'], 'my-book.PDF'],
    ['  draft  ', ['zip'], 'draft.zip'],
    ['notes.txt', [], 'notes.txt'],
    ['', ['pdf'], ''],
  ])('a new file typed %j with %j is saved as %j', (typed, extensions, expected) => {
    expect(savedName(typed, extensions)).toBe(expected);
  });

  it('suggests the name in the remembered folder, asks before replacing, and lets the core answer', async () => {
    setFace('browser');
    answer({
      'fileSystem.pickerRequest': () => ({
        title: 'Export PDF',
        kind: 'save',
        defaultPath: '/home/ann/Books',
        defaultName: 'draft.zip',
        filters: [{ name: 'ZIP Archive', extensions: ['zip'] }],
      }),
      'fileSystem.browse': browseTree,
      'fileSystem.pickerChosen': (args) => String(args.path),
    });
    const picked = pickExportPath('zip', 'draft.zip');
    const dialog = await screen.findByRole('dialog', { name: 'Export PDF' });
    const name = within(dialog).getByLabelText<HTMLInputElement>('File name');
    expect(name.value).toBe('draft.zip');
    await within(dialog).findByText('draft.zip', { selector: 'button' });

    fireEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    expect((await within(dialog).findByRole('alert')).textContent).toContain(
      '"draft.zip" already exists in this folder.',
    );
    expect(invokeMock.mock.calls.map(([command]) => command)).not.toContain(
      'fileSystem.pickerChosen',
    );

    fireEvent.change(name, { target: { value: 'sub/x' } });
    expect((await within(dialog).findByRole('alert')).textContent).toContain(
      'A file name cannot contain',
    );
    expect(within(dialog).getByRole<HTMLButtonElement>('button', { name: 'Save' }).disabled).toBe(
      true,
    );

    fireEvent.change(name, { target: { value: 'final' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    await expect(picked).resolves.toBe('/home/ann/Books/final.zip');
    expect(invokeMock).toHaveBeenCalledWith('fileSystem.pickerRequest', {
      format: 'zip',
      fileName: 'draft.zip',
      picker: 'saveExportFile',
    });
    expect(invokeMock).toHaveBeenCalledWith('fileSystem.pickerChosen', {
      format: 'zip',
      fileName: 'draft.zip',
      picker: 'saveExportFile',
      path: '/home/ann/Books/final.zip',
    });
  });

  it('replaces an existing file once the author confirms', async () => {
    setFace('browser');
    answer({
      'fileSystem.pickerRequest': () => ({
        title: 'Export Project Archive',
        kind: 'save',
        defaultPath: '/home/ann/Books',
        defaultName: 'draft.zip',
        filters: [{ name: 'ZIP Archive', extensions: ['zip'] }],
      }),
      'fileSystem.browse': browseTree,
      'fileSystem.pickerChosen': (args) => String(args.path),
    });
    const picked = pickExportPath('zip', 'draft.zip');
    const dialog = await screen.findByRole('dialog', { name: 'Export Project Archive' });
    await within(dialog).findByText('draft.zip', { selector: 'button' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    fireEvent.click(await within(dialog).findByRole('button', { name: 'Replace' }));
    await expect(picked).resolves.toBe('/home/ann/Books/draft.zip');
  });

  it('collects several files of the accepted types in browser mode, or uses the native dialog', async () => {
    setFace('browser');
    answer({
      'fileSystem.pickerRequest': () => ({
        title: 'Import Manuscript',
        kind: 'files',
        defaultPath: '/home/ann/Books',
        filters: [{ name: 'Manuscripts', extensions: ['zip', 'png'] }],
      }),
      'fileSystem.browse': browseTree,
      'fileSystem.pickerChosen': (args) => args.paths,
    });
    const picked = pickManuscriptFiles();
    const dialog = await screen.findByRole('dialog', { name: 'Import Manuscript' });
    const choose = within(dialog).getByRole<HTMLButtonElement>('button', { name: 'Choose Files' });
    fireEvent.click(await within(dialog).findByRole('button', { name: /draft\.zip/ }));
    fireEvent.click(within(dialog).getByRole('button', { name: /cover\.png/ }));
    fireEvent.click(within(dialog).getByRole('button', { name: /draft\.zip/ }));
    fireEvent.click(within(dialog).getByRole('button', { name: /draft\.zip/ }));
    expect(choose.textContent).toBe('Choose 2 Files');
    fireEvent.click(choose);
    await expect(picked).resolves.toEqual([
      '/home/ann/Books/cover.png',
      '/home/ann/Books/draft.zip',
    ]);
    expect(invokeMock).toHaveBeenCalledWith('fileSystem.pickerChosen', {
      picker: 'openFilesForImport',
      paths: ['/home/ann/Books/cover.png', '/home/ann/Books/draft.zip'],
    });

    setFace('desktop');
    answer({ 'fileSystem.openFilesForImport': () => [] });
    await expect(pickManuscriptFiles()).resolves.toBeNull();
  });
});
