import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BridgeError } from '../bridge/errors';
import { chapter, part, section, snapshot } from '../tree/fixture';

type Handler = (args: Record<string, unknown>) => unknown;
const invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>();
vi.mock('../bridge', async (original) => ({
  ...(await original<typeof import('../bridge')>()),
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args),
  listen: () => () => undefined,
}));

const { ExportDialog } = await import('./ExportDialog');
const { useEditorStore } = await import('../stores/editorStore');
const { useDialogStore } = await import('../stores/dialogStore');
const { useAppStore } = await import('../stores/appStore');

const LABELS = {
  part: 'Part',
  chapter: 'Chapter',
  scene: 'Scene',
  parts: 'Parts',
  chapters: 'Chapters',
  scenes: 'Scenes',
};

function answer(handlers: Record<string, Handler>) {
  invoke.mockImplementation((command, args = {}) => {
    if (command === 'editorStore.getLabels') return Promise.resolve(LABELS);
    const handler = handlers[command];
    if (!handler) return Promise.reject(new BridgeError('unknown', `unexpected ${command}`));
    try {
      return Promise.resolve(handler(args));
    } catch (error) {
      return Promise.reject(error as Error);
    }
  });
}

const called = (name: string) => invoke.mock.calls.filter(([command]) => command === name);

function deferred<T>() {
  let resolve: (value: T) => void = () => undefined;
  const promise = new Promise<T>((r) => {
    resolve = r;
  });
  return { promise, resolve };
}

function mount() {
  useEditorStore.setState({
    loaded: true,
    state: snapshot({
      projectTitle: 'The Storm',
      parts: [part('p1', '', 0)],
      chapters: [
        chapter('c1', 'p1', { title: 'Rain' }),
        chapter('c2', 'p1', { title: 'Wind' }),
        chapter('c3', 'p1', { title: 'Calm' }),
      ],
      frontMatter: [section('f1', 'dedication', 'front', 0)],
      backMatter: [],
    }),
  });
  const onClose = vi.fn();
  render(<ExportDialog onClose={onClose} />);
  return { dialog: screen.getByRole('dialog', { name: 'Export Book' }), onClose };
}

const formatButton = (name: string) =>
  screen.getByRole<HTMLButtonElement>('button', { name: new RegExp(`^${name}`) });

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
  useEditorStore.setState({ loaded: false, state: null });
  useDialogStore.setState({ notice: null });
  useAppStore.setState({ info: null });
});

describe('ExportDialog', () => {
  it('exports the included content to PDF, one export at a time, and reports substituted fonts', async () => {
    const pdf = deferred<unknown>();
    answer({
      'fileSystem.saveExportFile': () => '/home/ann/the-storm.pdf',
      generate_pdf: () => pdf.promise,
    });
    const { dialog } = mount();
    expect(screen.getByTestId('export-summary').textContent).toBe('3 chapters');

    fireEvent.click(within(dialog).getByRole('checkbox', { name: 'Chapter 2: Wind' }));
    expect(screen.getByTestId('export-summary').textContent).toBe('3 of 4 items');

    fireEvent.click(formatButton('PDF'));
    await waitFor(() => {
      expect(called('generate_pdf')).toHaveLength(1);
    });
    expect(called('fileSystem.saveExportFile')[0]?.[1]).toEqual({
      format: 'pdf',
      fileName: 'the-storm.pdf',
    });
    expect(called('generate_pdf')[0]?.[1]).toEqual({
      outputPath: '/home/ann/the-storm.pdf',
      selection: {
        excludedChapterIds: ['c2'],
        excludedFrontMatterIds: [],
        excludedBackMatterIds: [],
      },
    });
    for (const name of ['EPUB', 'PDF', 'Word Document', 'Project Archive']) {
      expect(formatButton(name).disabled).toBe(true);
    }
    expect(formatButton('PDF').getAttribute('aria-busy')).toBe('true');
    expect(screen.getByRole<HTMLButtonElement>('button', { name: 'Cancel' }).disabled).toBe(true);

    await act(async () => {
      pdf.resolve({
        substitutions: [{ family: 'Georgia', substitute: 'TeX Gyre Termes' }],
        warnings: ['The ornament "vine" could not be read and was left out.'],
      });
      await pdf.promise;
    });
    const status = await screen.findByRole('status');
    expect(status.textContent).toContain('Successfully exported "The Storm.pdf"');
    expect(status.textContent).toContain('Fonts substituted: Georgia → TeX Gyre Termes');
    expect(within(status).getByRole('listitem').textContent).toBe(
      'The ornament "vine" could not be read and was left out.',
    );
    expect(formatButton('EPUB').disabled).toBe(false);
    expect(screen.getByRole('button', { name: 'Done' })).toBeTruthy();
  });

  it.each([
    ['EPUB', 'export_epub', 'epub'],
    ['Word Document', 'export_docx', 'docx'],
  ])('sends %s to its own command', async (label, command, extension) => {
    answer({
      'fileSystem.saveExportFile': () => `/out/the-storm.${extension}`,
      [command]: () => null,
    });
    mount();
    fireEvent.click(formatButton(label));
    expect((await screen.findByRole('status')).textContent).toBe(
      `Successfully exported "The Storm.${extension}"`,
    );
    expect(called(command)[0]?.[1]).toMatchObject({ outputPath: `/out/the-storm.${extension}` });
  });

  it('does nothing more when the save dialog is cancelled', async () => {
    answer({ 'fileSystem.saveExportFile': () => null });
    mount();
    fireEvent.click(formatButton('PDF'));
    await waitFor(() => {
      expect(formatButton('PDF').disabled).toBe(false);
    });
    expect(called('generate_pdf')).toHaveLength(0);
    expect(screen.queryByRole('status')).toBeNull();
    expect(screen.getByRole('button', { name: 'Cancel' })).toBeTruthy();
  });

  it('reports a failure in an Export Failed alert and stays usable', async () => {
    answer({
      'fileSystem.saveExportFile': () => '/out/the-storm.pdf',
      generate_pdf: () => {
        throw new BridgeError('export_failed', 'The font "Nope" is not installed.');
      },
    });
    mount();
    fireEvent.click(formatButton('PDF'));
    await waitFor(() => {
      expect(useDialogStore.getState().notice).toEqual({
        title: 'Export Failed',
        message: 'PDF export failed: The font "Nope" is not installed.',
      });
    });
    expect(formatButton('PDF').disabled).toBe(false);
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('needs something included for the book formats, but not for the archive', async () => {
    answer({
      'fileSystem.saveExportFile': () => '/out/the-storm.zip',
      'persistenceStore.exportProjectArchive': () => true,
    });
    mount();
    fireEvent.click(screen.getByRole('button', { name: 'Deselect All' }));
    expect(screen.getByTestId('export-summary').textContent).toBe('0 of 4 items');
    expect(screen.getByText('Select at least one section to export.')).toBeTruthy();
    for (const name of ['EPUB', 'PDF', 'Word Document']) {
      expect(formatButton(name).disabled).toBe(true);
    }
    fireEvent.click(formatButton('Project Archive'));
    expect((await screen.findByRole('status')).textContent).toBe(
      'Successfully exported "The Storm.zip"',
    );
    expect(called('fileSystem.saveExportFile')[0]?.[1]).toEqual({
      format: 'zip',
      fileName: 'the-storm.zip',
    });
    expect(called('persistenceStore.exportProjectArchive')[0]?.[1]).toEqual({
      path: '/out/the-storm.zip',
    });

    // Toggling the whole body brings every chapter back.
    fireEvent.click(screen.getByRole('checkbox', { name: 'Body Matter' }));
    expect(screen.getByTestId('export-summary').textContent).toBe('3 of 4 items');
    fireEvent.click(screen.getByRole('button', { name: 'Select All' }));
    expect(screen.getByTestId('export-summary').textContent).toBe('3 chapters');
  });
});
