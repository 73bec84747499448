import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BridgeError } from '../bridge/errors';
import { SAMPLE_MENU_TABLE } from '../shell/testing/menuTable';
import type { MenuTable } from '../shell/menuTypes';

const invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>();
vi.mock('../bridge', async (original) => ({
  ...(await original<typeof import('../bridge')>()),
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args),
  listen: () => () => undefined,
}));
const pickProjectDirectory = vi.fn<() => Promise<string | null>>();
vi.mock('../pickers', async (original) => ({
  ...(await original<typeof import('../pickers')>()),
  pickProjectDirectory: () => pickProjectDirectory(),
}));

const { StartScreen } = await import('./StartScreen');
const { useMenuStore } = await import('../stores/menuStore');
const { useAppStore } = await import('../stores/appStore');
const { usePersistenceStore } = await import('../stores/persistenceStore');
const { useDialogStore } = await import('../stores/dialogStore');

// The file menu as the host sends it, with the four items the start screen offers.
const TABLE: MenuTable = {
  ...SAMPLE_MENU_TABLE,
  menus: [
    {
      id: 'file',
      label: 'File',
      items: [
        { id: 'new_project', label: 'New Project', accelerator: 'CmdOrCtrl+N' },
        { id: 'open_project', label: 'Open Project…', accelerator: 'CmdOrCtrl+O' },
        {
          id: 'restore_from_archive',
          label: 'Restore from Archive…',
          accelerator: 'CmdOrCtrl+Shift+O',
        },
        { id: 'import_manuscript', label: 'Import Manuscript…', accelerator: 'CmdOrCtrl+I' },
      ],
    },
  ],
};

const RECENT = [
  { path: '/home/ann/writing/novels/the-long-night', title: 'The Long Night' },
  { path: '/srv/draft', title: null },
];

function setPlatform(platform: 'linux' | 'macos' | 'windows') {
  useAppStore.setState({
    info: {
      name: 'Folioforge',
      version: '0.3.15',
      face: 'browser',
      platform,
      systemColorScheme: 'dark',
    },
  });
}

function answer(handlers: Record<string, (args: Record<string, unknown>) => unknown>) {
  invoke.mockImplementation((command, args = {}) => {
    if (command === 'fileSystem.getRecentProjects') return Promise.resolve(RECENT);
    const handler = handlers[command];
    if (!handler) return Promise.reject(new BridgeError('unknown', `unexpected ${command}`));
    try {
      return Promise.resolve(handler(args));
    } catch (error) {
      return Promise.reject(error as Error);
    }
  });
}

beforeEach(() => {
  useMenuStore.getState().setTable(TABLE);
  setPlatform('linux');
  answer({});
  pickProjectDirectory.mockResolvedValue(null);
});

afterEach(() => {
  invoke.mockReset();
  pickProjectDirectory.mockReset();
  usePersistenceStore.setState({
    projectHandle: null,
    loadError: null,
    status: { label: 'Saved', tooltip: 'All changes saved' },
  });
  useDialogStore.setState({ notice: null });
});

const actionNames = () =>
  Array.from(document.querySelectorAll('.start__action')).map((button) =>
    button.textContent.trim(),
  );

describe('the start screen', () => {
  it('welcomes, explains, and offers the four actions with the menu bindings', async () => {
    render(<StartScreen version="0.3.15" />);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Welcome to Folioforge');
    screen.getByText(
      'Open an existing project, create a new project, or import a manuscript to start shaping your story.',
    );
    expect(actionNames()).toEqual([
      'Create ProjectCtrl+N',
      'Open ProjectCtrl+O',
      'Import ManuscriptCtrl+I',
      'Restore from ArchiveCtrl+Shift+O',
    ]);
    await screen.findByRole('heading', { name: 'Open Recent Projects' });
  });

  it('writes the bindings with the command key on macOS', () => {
    setPlatform('macos');
    render(<StartScreen version="0.3.15" />);
    expect(actionNames()).toEqual([
      'Create Project⌘N',
      'Open Project⌘O',
      'Import Manuscript⌘I',
      'Restore from Archive⇧⌘O',
    ]);
  });

  it('shows no binding the menu does not have', () => {
    useMenuStore.getState().setTable({ menus: [], state: {} });
    render(<StartScreen version="0.3.15" />);
    expect(actionNames()[0]).toBe('Create Project');
  });

  it('lists recent projects by title or folder name, each with its remove button', async () => {
    render(<StartScreen version="0.3.15" />);
    const list = await screen.findByRole('list');
    const items = within(list).getAllByRole('listitem');
    expect(items.map((item) => within(item).getAllByRole('button')[0]?.textContent)).toEqual([
      'The Long Night~/writing/novels/the-long-night',
      'draft/srv/draft',
    ]);
    expect(
      within(list).getAllByRole('button', { name: 'Remove from recent projects' }),
    ).toHaveLength(2);
  });

  it('names a project that failed to load with the reason, as the status bar does', () => {
    usePersistenceStore.setState({
      projectHandle: '/home/ann/broken-book',
      loadError: 'project.json could not be read: unexpected end of input.',
      status: {
        label: 'Load error',
        tooltip: 'Load error: project.json could not be read: unexpected end of input.',
      },
    });
    render(<StartScreen version="0.3.15" />);
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toBe(
      'broken-bookLoad error: project.json could not be read: unexpected end of input.',
    );
  });
});

describe('choosing a recent project', () => {
  it('offers the picker only when the folder no longer holds a project', async () => {
    answer({ 'persistenceStore.reopenProject': () => false });
    render(<StartScreen version="0.3.15" />);
    fireEvent.click(await screen.findByRole('button', { name: /The Long Night/ }));
    await waitFor(() => {
      expect(pickProjectDirectory).toHaveBeenCalledTimes(1);
    });
  });

  it('keeps a project that failed to load on the start screen, without the picker', async () => {
    answer({
      'persistenceStore.reopenProject': () => {
        throw new BridgeError('load_failed', 'project.json is not valid JSON.');
      },
    });
    render(<StartScreen version="0.3.15" />);
    fireEvent.click(await screen.findByRole('button', { name: /The Long Night/ }));
    await waitFor(() => {
      expect(invoke).toHaveBeenCalledWith('persistenceStore.reopenProject', {
        path: RECENT[0]?.path,
      });
    });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(pickProjectDirectory).not.toHaveBeenCalled();
    expect(useDialogStore.getState().notice).toBeNull();
  });

  it('says why when the open book could not be closed first', async () => {
    answer({
      'persistenceStore.reopenProject': () => {
        throw new BridgeError('open_failed', 'The disk is full.');
      },
    });
    render(<StartScreen version="0.3.15" />);
    fireEvent.click(await screen.findByRole('button', { name: /The Long Night/ }));
    await waitFor(() => {
      expect(useDialogStore.getState().notice?.message).toBe('The disk is full.');
    });
    expect(pickProjectDirectory).not.toHaveBeenCalled();
  });
});
