import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BridgeError } from '../bridge/errors';
import { snapshot } from '../tree/fixture';
import type { EditorSnapshot } from '../stores/editorTypes';

const invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>();
vi.mock('../bridge', async (original) => ({
  ...(await original<typeof import('../bridge')>()),
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args),
  listen: () => () => undefined,
}));

const { SettingsDialog } = await import('./SettingsDialog');
const { useWorkspaceStore } = await import('../stores/workspaceStore');
const { useEditorStore } = await import('../stores/editorStore');
const { usePersistenceStore } = await import('../stores/persistenceStore');
const { projectMenuActions } = await import('../app/actions');
const { reorderedFields, withStoredValue, dropLeadingSpaces } = await import('./settingsModel');

const GENRES = [
  ['literary-fiction', 'Literary Fiction'],
  ['commercial-fiction', 'Commercial Fiction'],
  ['mystery-thriller', 'Mystery & Thriller'],
  ['romance', 'Romance'],
  ['sci-fi-fantasy', 'Sci-Fi & Fantasy'],
  ['horror', 'Horror'],
  ['ya', 'Young Adult'],
  ['middle-grade', 'Middle Grade'],
  ['memoir', 'Memoir / Creative Nonfiction'],
  ['historical', 'Historical Fiction'],
];
const TRIMS = [
  ['5x8', '5" x 8"'],
  ['5.5x8.5', '5.5" x 8.5"'],
  ['6x9', '6" x 9"'],
  ['a5', 'A5 (148mm x 210mm)'],
  ['us-letter', 'US Letter (8.5" x 11")'],
];

beforeEach(() => {
  invoke.mockImplementation((command) => {
    if (command === 'editorStore.getLabels') return Promise.resolve({ presets: [] });
    if (command === 'editorStore.getBookOptions') {
      return Promise.resolve({
        genres: GENRES.map(([key, label]) => ({ key, label })),
        trimSizes: TRIMS.map(([id, label]) => ({ id, label })),
      });
    }
    if (
      command.startsWith('editorStore.update') ||
      command === 'editorStore.confirmBackupDirectory'
    )
      return Promise.resolve(null);
    return Promise.reject(new BridgeError('unknown', `unexpected ${command}`));
  });
});

afterEach(() => {
  invoke.mockClear();
  useWorkspaceStore.setState({ dialog: null, settingsTab: 'application' });
  useEditorStore.setState({ loaded: false, state: null });
  usePersistenceStore.setState({ unconfirmedBackupDirectory: null });
});

function mount(tab: 'application' | 'project', state: Partial<EditorSnapshot> = {}) {
  useEditorStore.setState({ loaded: true, state: snapshot(state) });
  useWorkspaceStore.getState().openDialog('settings', tab);
  return render(
    <SettingsDialog
      onClose={() => {
        useWorkspaceStore.getState().closeDialog();
      }}
    />,
  );
}

const categories = () =>
  within(screen.getByRole('navigation', { name: 'Categories' }))
    .getAllByRole('button')
    .map((b) => b.textContent);
const sections = () =>
  Array.from(document.querySelectorAll('.settings__heading')).map((h) => h.textContent);
const calls = (name: string) =>
  invoke.mock.calls.filter(([command]) => command === name).map(([, args]) => args);
const optionTexts = (select: HTMLElement) =>
  Array.from((select as HTMLSelectElement).options).map((o) => o.textContent);

describe('the settings dialog', () => {
  it('lists the application categories in order, none chosen', () => {
    mount('application');
    const order = [
      'AI Writing',
      'Toolbar',
      'Editor',
      'Appearance',
      'Labels',
      'Units & Formatting',
      'Privacy',
    ];
    expect(categories()).toEqual(order);
    expect(sections()).toEqual(order);
    expect(document.querySelector('[aria-current="true"]')).toBeNull();
  });

  it('lists the project categories in order and opens on "General"', () => {
    mount('project');
    const order = ['General', 'Scene Headers', 'Labels', 'Auto-Backup'];
    expect(categories()).toEqual(order);
    expect(sections()).toEqual(order);
    expect(document.querySelector('[aria-current="true"]')?.textContent).toBe('General');
  });

  it('names the editor widths without pixels', () => {
    mount('application');
    expect(optionTexts(screen.getByRole('combobox', { name: 'Editor width' }))).toEqual([
      'Narrow',
      'Standard',
      'Wide',
      'Full',
    ]);
  });

  it('drops leading spaces of project labels while typing and trims what it stores', () => {
    mount('project');
    const general = screen.getByRole('region', { name: 'Labels' });
    const chapter = within(general).getByRole('textbox', { name: 'Chapter label' });
    fireEvent.change(chapter, { target: { value: '   Canto ' } });
    expect((chapter as HTMLInputElement).value).toBe('Canto ');
    fireEvent.blur(chapter);
    expect(calls('editorStore.updateProjectLabels')).toEqual([
      { labels: { part: '', chapter: 'Canto', scene: '' } },
    ]);
    expect(dropLeadingSpaces('\t  Act one')).toBe('Act one');
  });
});

describe('"Auto-Backup"', () => {
  const theirs = '/home/someone/Backups';
  const backupSection = () => screen.getByRole('region', { name: 'Auto-Backup' });

  it('names a folder the project brought along and writes there only once confirmed', () => {
    usePersistenceStore.setState({ unconfirmedBackupDirectory: theirs });
    mount('project', {
      autoBackup: { enabled: true, directory: theirs, intervalMinutes: 30, maxBackups: 10 },
    });
    const section = backupSection();
    expect(section.textContent).toContain(
      `This project names the folder ${theirs}. Backups go to the default “Folioforge Backups” folder until you choose to use it.`,
    );
    expect(section.textContent).toContain('Folioforge Backups (default)');
    fireEvent.click(within(section).getByRole('button', { name: 'Use this folder' }));
    expect(calls('editorStore.confirmBackupDirectory')).toEqual([{}]);
  });

  it('shows a chosen folder plainly, with nothing to confirm', () => {
    mount('project', {
      autoBackup: {
        enabled: true,
        directory: '/home/me/Backups',
        intervalMinutes: 30,
        maxBackups: 10,
      },
    });
    const section = backupSection();
    expect(section.textContent).toContain('/home/me/Backups');
    expect(within(section).queryByRole('button', { name: 'Use this folder' })).toBeNull();
  });
});

describe('"General"', () => {
  it('offers no genre and the ten genres by label, and stores the key at once', async () => {
    mount('project');
    const genre = screen.getByRole('combobox', { name: 'Genre' });
    await waitFor(() => {
      expect(optionTexts(genre)).toEqual(['No genre selected', ...GENRES.map(([, l]) => l)]);
    });
    screen.getByText('Used to provide genre-specific benchmarks in analysis dashboards.');
    expect((genre as HTMLSelectElement).value).toBe('');
    fireEvent.change(genre, { target: { value: 'mystery-thriller' } });
    fireEvent.change(genre, { target: { value: '' } });
    expect(calls('editorStore.updateProjectGenre')).toEqual([
      { genre: 'mystery-thriller' },
      { genre: null },
    ]);
  });

  it('shows a genre outside the list as it is stored', async () => {
    mount('project', { projectGenre: 'Cozy Mystery' });
    const genre = screen.getByRole('combobox', { name: 'Genre' });
    await waitFor(() => {
      expect(optionTexts(genre)).toHaveLength(12);
    });
    expect((genre as HTMLSelectElement).value).toBe('Cozy Mystery');
    expect((genre as HTMLSelectElement).selectedOptions[0]?.textContent).toBe('Cozy Mystery');
  });

  it('offers the five trim sizes and writes the chosen one at once', async () => {
    mount('project', { trimSize: '5.5x8.5' });
    const trim = screen.getByRole('combobox', { name: 'Trim Size' });
    await waitFor(() => {
      expect(optionTexts(trim)).toEqual(TRIMS.map(([, l]) => l));
    });
    screen.getByText('Page dimensions for PDF export.');
    expect((trim as HTMLSelectElement).selectedOptions[0]?.textContent).toBe('5.5" x 8.5"');
    fireEvent.change(trim, { target: { value: '6x9' } });
    expect(calls('editorStore.updateTrimSize')).toEqual([{ trimSize: '6x9' }]);
  });

  it('switches facing pages at once', () => {
    mount('project');
    const facing = screen.getByRole('checkbox', { name: /Facing pages/ });
    expect(facing.getAttribute('aria-describedby')).toBeTruthy();
    screen.getByText(
      'Mirrored margins and recto chapter starts for print-ready layout. Affects PDF and DOCX export.',
    );
    fireEvent.click(facing);
    expect(calls('editorStore.updateFacingPages')).toEqual([{ facingPages: true }]);
  });
});

describe('scene header fields', () => {
  it('are listed in the effective order, each with a drag handle and no arrows', () => {
    mount('project', { sceneHeaderOrder: ['date', 'title', 'location', 'timeline'] });
    const region = screen.getByRole('region', { name: 'Scene Headers' });
    screen.getByText('Drag to reorder and toggle visibility of scene header fields.');
    expect(
      within(region)
        .getAllByRole('button', { name: /^Move / })
        .map((b) => b.getAttribute('aria-label')),
    ).toEqual(['Move Date', 'Move Title', 'Move Location', 'Move Timeline']);
    expect(within(region).queryByRole('button', { name: /up$|down$/ })).toBeNull();
  });

  it('move to where they are dropped', () => {
    const order = ['title', 'location', 'timeline', 'date'];
    expect(reorderedFields(order, 'date', 'title')).toEqual([
      'date',
      'title',
      'location',
      'timeline',
    ]);
    expect(reorderedFields(order, 'title', 'timeline')).toEqual([
      'location',
      'timeline',
      'title',
      'date',
    ]);
    expect(reorderedFields(order, 'title', 'title')).toEqual(order);
    expect(reorderedFields(order, 'title', 'nowhere')).toEqual(order);
  });

  it('keep a stored value the list does not hold', () => {
    const choices = [{ value: 'a', label: 'A' }];
    expect(withStoredValue(choices, 'a')).toEqual(choices);
    expect(withStoredValue(choices, null)).toEqual(choices);
    expect(withStoredValue(choices, 'b')).toEqual([...choices, { value: 'b', label: 'b' }]);
  });
});

describe('which tab the settings open on', () => {
  it('the menu item (and Mod+,) opens the application tab, whatever was shown last', () => {
    useEditorStore.setState({ loaded: true, state: snapshot() });
    useWorkspaceStore.getState().openDialog('settings', 'project');
    useWorkspaceStore.getState().closeDialog();
    act(() => {
      void projectMenuActions().settings?.();
    });
    expect(useWorkspaceStore.getState()).toMatchObject({
      dialog: 'settings',
      settingsTab: 'application',
    });
  });

  it('the project tab needs a project; without one the application tab shows', () => {
    useEditorStore.setState({ loaded: true, state: null });
    useWorkspaceStore.getState().openDialog('settings', 'project');
    render(<SettingsDialog onClose={() => undefined} />);
    expect(screen.queryByRole('tab', { name: 'Project' })).toBeNull();
    expect(categories()[0]).toBe('AI Writing');
  });
});
