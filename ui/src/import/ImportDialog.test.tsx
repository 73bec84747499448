import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BridgeError } from '../bridge/errors';

type Handler = (args: Record<string, unknown>) => unknown;
const invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>();
vi.mock('../bridge', async (original) => ({
  ...(await original<typeof import('../bridge')>()),
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args),
  listen: () => () => undefined,
}));

const { ImportDialog } = await import('./ImportDialog');
const { useAppStore } = await import('../stores/appStore');

const LABELS = {
  part: 'Part',
  chapter: 'Chapter',
  scene: 'Scene',
  parts: 'Parts',
  chapters: 'Chapters',
  scenes: 'Scenes',
};

const RESULT = {
  wordCount: 4210,
  parts: 0,
  chapters: 3,
  scenes: 5,
  frontMatter: 1,
  backMatter: 0,
  warnings: ['DOCX: Unrecognized paragraph style "Fancy" was imported as plain text.'],
  suggestedTitle: 'The Storm',
};

/** What checkNewProject answers, as the core words it. */
function checkFor(args: Record<string, unknown>) {
  const title = String(args.title).trim();
  const container = String(args.container);
  const slug = title
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
  const projectPath = container && slug ? `${container}/${slug}` : null;
  let error: string | null = null;
  if (!/[A-Za-z0-9]/.test(title))
    error = 'Project name must contain at least one letter or number.';
  else if (slug === 'taken')
    error = 'A folder with this name already exists at the selected location.';
  return {
    projectPath,
    displayPath: projectPath ? `${projectPath}/` : 'Set project name to see path',
    error,
    cloudService: container.includes('Dropbox') ? 'Dropbox' : null,
    canCreate: error === null && projectPath !== null,
  };
}

function answer(handlers: Record<string, Handler>) {
  const base: Record<string, Handler> = {
    'editorStore.getLabels': () => LABELS,
    'fileSystem.getLastProjectDirectory': () => '/home/ann/Books',
    'persistenceStore.checkNewProject': checkFor,
    'persistenceStore.clearImportResult': () => null,
  };
  invoke.mockImplementation((command, args = {}) => {
    const handler = handlers[command] ?? base[command];
    if (!handler) return Promise.reject(new BridgeError('unknown', `unexpected ${command}`));
    try {
      return Promise.resolve(handler(args));
    } catch (error) {
      return Promise.reject(error as Error);
    }
  });
}

const called = (name: string) => invoke.mock.calls.filter(([command]) => command === name);

function mount() {
  const onClose = vi.fn();
  render(<ImportDialog onClose={onClose} />);
  return { onClose };
}

async function toSummary() {
  fireEvent.click(screen.getByRole('button', { name: /^Select Files/ }));
  return screen.findByRole('dialog', { name: 'Import Summary' });
}

beforeEach(() => {
  useAppStore.setState({
    info: {
      name: 'Folioforge',
      version: '0',
      face: 'desktop',
      platform: 'linux',
      systemColorScheme: 'light',
    },
  });
});

afterEach(() => {
  invoke.mockReset();
  useAppStore.setState({ info: null });
});

describe('Import Manuscript', () => {
  it('stays open when a picker is cancelled and shows why an import failed', async () => {
    let files: string[] | null = null;
    answer({
      'fileSystem.openImportFolder': () => null,
      'fileSystem.openFilesForImport': () => files,
      'import.run': () => {
        throw new BridgeError('import_failed', 'File is empty: blank.md');
      },
    });
    const { onClose } = mount();
    const dialog = screen.getByRole('dialog', { name: 'Import Manuscript' });
    expect(within(dialog).getByText('— OR —')).toBeTruthy();

    fireEvent.click(within(dialog).getByRole('button', { name: /^Import Folder/ }));
    await waitFor(() => {
      expect(called('fileSystem.openImportFolder')).toHaveLength(1);
    });
    // The buttons stay disabled until the cancelled pick has finished; a click before that is
    // ignored by the dialog, not by the author.
    const selectFiles = () =>
      within(dialog).getByRole<HTMLButtonElement>('button', { name: /^Select Files/ });
    await waitFor(() => expect(selectFiles().disabled).toBe(false));
    fireEvent.click(selectFiles());
    await waitFor(() => {
      expect(called('fileSystem.openFilesForImport')).toHaveLength(1);
    });
    expect(called('import.run')).toHaveLength(0);
    await waitFor(() => expect(selectFiles().disabled).toBe(false));

    files = ['/home/ann/blank.md'];
    fireEvent.click(selectFiles());
    expect((await within(dialog).findByRole('alert')).textContent).toBe('File is empty: blank.md');
    expect(called('import.run')[0]?.[1]).toEqual({ paths: ['/home/ann/blank.md'] });
    expect(screen.getByRole('dialog', { name: 'Import Manuscript' })).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
  });

  it('imports a folder, then shows the summary with its counts, warnings and prefilled fields', async () => {
    answer({
      'fileSystem.openImportFolder': () => '/home/ann/Drafts',
      'import.run': () => RESULT,
    });
    mount();
    fireEvent.click(screen.getByRole('button', { name: /^Import Folder/ }));
    const summary = await screen.findByRole('dialog', { name: 'Import Summary' });
    expect(called('import.run')[0]?.[1]).toEqual({ folder: '/home/ann/Drafts' });
    expect(within(summary).getByText('4,210 words detected')).toBeTruthy();
    const counts = [...summary.querySelectorAll('.import-summary__count')].map((row) =>
      row.textContent.trim(),
    );
    expect(counts).toEqual(['Chapters3', 'Scenes5', 'Front Matter Artifacts1']);
    expect(within(summary).getByText('1 Warning')).toBeTruthy();
    expect(within(summary).getByText(RESULT.warnings[0]!)).toBeTruthy();
    const name = within(summary).getByPlaceholderText<HTMLInputElement>('My Book Title');
    expect(name.value).toBe('The Storm');
    await waitFor(() => {
      expect(screen.getByTestId('project-location').textContent).toBe('/home/ann/Books/the-storm/');
    });
  });

  it('allows Create Project only under the rules, with their messages', async () => {
    answer({
      'fileSystem.openFilesForImport': () => ['/home/ann/storm.md'],
      'import.run': () => RESULT,
    });
    mount();
    const summary = await toSummary();
    const create = within(summary).getByRole<HTMLButtonElement>('button', {
      name: 'Create Project',
    });
    const name = within(summary).getByPlaceholderText('My Book Title');
    await waitFor(() => {
      expect(create.disabled).toBe(false);
    });

    const cases: [string, string | null][] = [
      ['!!!', 'Project name must contain at least one letter or number.'],
      ['Taken', 'A folder with this name already exists at the selected location.'],
      ['', null],
    ];
    for (const [title, message] of cases) {
      fireEvent.change(name, { target: { value: title } });
      await waitFor(() => {
        expect(within(summary).queryByRole('alert')?.textContent ?? null).toBe(message);
      });
      expect(create.disabled).toBe(true);
    }
    fireEvent.change(name, { target: { value: 'Fine Name' } });
    await waitFor(() => {
      expect(create.disabled).toBe(false);
    });
  });

  it('creates the project from the import, not closable meanwhile', async () => {
    let finish: (value: boolean) => void = () => undefined;
    answer({
      'fileSystem.openFilesForImport': () => ['/home/ann/storm.md'],
      'import.run': () => RESULT,
      'persistenceStore.createProjectFromImport': () =>
        new Promise<boolean>((resolve) => {
          finish = resolve;
        }),
    });
    const { onClose } = mount();
    const summary = await toSummary();
    const name = within(summary).getByPlaceholderText('My Book Title');
    fireEvent.change(name, { target: { value: 'Storm Book ' } });
    await waitFor(() => {
      expect(screen.getByTestId('project-location').textContent).toBe(
        '/home/ann/Books/storm-book/',
      );
    });
    fireEvent.submit(name);

    const busy = await screen.findByRole('dialog', { name: 'Importing' });
    expect(within(busy).getByText('Creating project…')).toBeTruthy();
    fireEvent.keyDown(busy, { key: 'Escape' });
    expect(onClose).not.toHaveBeenCalled();
    expect(called('persistenceStore.createProjectFromImport')[0]?.[1]).toEqual({
      title: 'Storm Book',
      path: '/home/ann/Books/storm-book',
    });
    await act(async () => {
      finish(true);
      await Promise.resolve();
    });
    await waitFor(() => {
      expect(onClose).toHaveBeenCalled();
    });
  });

  it('shows a creation failure and lets the author try again; Cancel drops the import', async () => {
    answer({
      'fileSystem.openFilesForImport': () => ['/home/ann/storm.md'],
      'import.run': () => ({ ...RESULT, suggestedTitle: '' }),
      'persistenceStore.createProjectFromImport': () => {
        throw new BridgeError('create_failed', 'The disk is full.');
      },
    });
    const { onClose } = mount();
    let summary = await toSummary();
    fireEvent.change(within(summary).getByPlaceholderText('My Book Title'), {
      target: { value: 'Storm' },
    });
    const create = within(summary).getByRole<HTMLButtonElement>('button', {
      name: 'Create Project',
    });
    await waitFor(() => {
      expect(create.disabled).toBe(false);
    });
    fireEvent.click(create);
    summary = await screen.findByRole('dialog', { name: 'Import Summary' });
    expect((await within(summary).findByRole('alert')).textContent).toBe('The disk is full.');
    expect(within(summary).getByPlaceholderText<HTMLInputElement>('My Book Title').value).toBe(
      'Storm',
    );

    fireEvent.click(within(summary).getByRole('button', { name: 'Cancel' }));
    expect(onClose).toHaveBeenCalled();
    expect(called('persistenceStore.clearImportResult')).toHaveLength(1);
  });

  it('warns about a cloud-synced location without blocking', async () => {
    answer({
      'fileSystem.getLastProjectDirectory': () => '/home/ann/Dropbox/Books',
      'fileSystem.openFilesForImport': () => ['/home/ann/storm.md'],
      'import.run': () => RESULT,
    });
    mount();
    const summary = await toSummary();
    expect((await within(summary).findByRole('note')).textContent).toContain(
      'This location is inside Dropbox.',
    );
    expect(
      within(summary).getByRole<HTMLButtonElement>('button', { name: 'Create Project' }).disabled,
    ).toBe(false);
  });
});
