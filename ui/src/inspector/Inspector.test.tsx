import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { EditorSnapshot } from '../stores/editorTypes';

const invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>();
vi.mock('../bridge', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../bridge')>()),
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args),
  listen: () => () => undefined,
}));

const { Inspector } = await import('./Inspector');
const { useEditorStore } = await import('../stores/editorStore');

const record = (id: string, name: string, previewText: string) => ({
  id,
  name,
  type: 'unicode',
  previewText,
  tags: ['classic'],
  genre: [],
  defaultSize: 1,
  source: 'builtin',
});

const book: Record<string, Record<string, unknown>> = {
  chapter_title: {
    ornamentAbove: 'classic-fleuron',
    ornamentLeft: 'lost-ornament',
    ornamentSize: 1.5,
  },
  scene_break: { ornament: 'min-dot' },
};

function snapshot(overrides: unknown, activeSceneId: string | null = 's1'): EditorSnapshot {
  return {
    activeSceneId,
    activeChapterId: 'c1',
    chapters: [{ id: 'c1', title: 'One', ornamentOverrides: overrides }],
    scenes: [
      { id: 's1', chapterId: 'c1', title: '', order: 0 },
      { id: 'loose', chapterId: null, title: '', order: 0 },
    ],
  } as unknown as EditorSnapshot;
}

beforeEach(() => {
  invoke.mockReset();
  invoke.mockImplementation((command, args) => {
    switch (command) {
      case 'styleStore.resolve':
        return Promise.resolve({ style: { ornamentation: book[args?.target as string] } });
      case 'ornaments.list':
        return Promise.resolve({
          ornaments: [
            record('classic-fleuron', 'Fleuron', '❧'),
            record('min-dot', 'Centered Dot', '•'),
          ],
          categories: [{ id: 'classic', label: 'Classic' }],
          genres: [],
          presets: [],
        });
      case 'ornaments.display':
        return Promise.resolve({});
      default:
        return Promise.resolve(null);
    }
  });
});

const openSection = () => {
  fireEvent.click(screen.getByRole('button', { name: /Chapter Ornaments/ }));
};

describe('Details', () => {
  it('asks for a scene when none is active', () => {
    useEditorStore.setState({ state: snapshot(null, null) });
    render(<Inspector />);
    expect(screen.getByText('Select a scene to view metadata.')).toBeTruthy();
  });

  it('offers chapter ornaments only for a scene in a chapter', () => {
    useEditorStore.setState({ state: snapshot(null, 'loose') });
    render(<Inspector />);
    expect(screen.queryByText('Chapter Ornaments')).toBeNull();
  });

  it('keeps "Chapter Ornaments" closed at first and shows the book values when opened', async () => {
    useEditorStore.setState({ state: snapshot(null) });
    render(<Inspector />);
    expect(
      screen.getByRole('button', { name: /Chapter Ornaments/ }).getAttribute('aria-expanded'),
    ).toBe('false');
    expect(screen.queryByText('Using book defaults')).toBeNull();
    openSection();
    expect(screen.getByText('Using book defaults')).toBeTruthy();
    expect(screen.getByText('Chapter Title')).toBeTruthy();
    expect(screen.getByText('Scene Break')).toBeTruthy();
    for (const label of ['Above', 'Left', 'Right', 'Below', 'Ornament']) {
      expect(screen.getByText(label)).toBeTruthy();
    }
    await waitFor(() => {
      expect(screen.getByText('❧ Fleuron (book)')).toBeTruthy();
    });
    expect(screen.getByText('• Centered Dot (book)')).toBeTruthy();
    expect(screen.getByText('lost-ornament')).toBeTruthy();
    expect(screen.getAllByText('None')).toHaveLength(2);
    // Sizes: where the book has an ornament (its group size), and always for the scene break.
    expect(screen.getByRole('slider', { name: 'Above size' })).toBeTruthy();
    expect(screen.getByRole('slider', { name: 'Left size' })).toBeTruthy();
    expect(screen.queryByRole('slider', { name: 'Right size' })).toBeNull();
    expect(screen.getAllByText('1.5x')).toHaveLength(2);
    expect(screen.getByText('1.0x')).toBeTruthy();
    expect(screen.queryByText('Flip horizontal')).toBeNull();
  });

  it('edits and resets the chapter overrides through the core', () => {
    useEditorStore.setState({
      state: snapshot({ chapter_title: { ornamentAbove: 'min-dot', ornamentAboveFlipH: true } }),
    });
    render(<Inspector />);
    openSection();
    expect(screen.getByText('Custom ornaments')).toBeTruthy();
    expect(screen.getByText('Flip horizontal')).toBeTruthy();
    expect(
      screen.getByRole<HTMLInputElement>('checkbox', { name: 'Flip horizontal' }).checked,
    ).toBe(true);

    fireEvent.click(screen.getByRole('checkbox', { name: 'Flip vertical' }));
    expect(invoke).toHaveBeenCalledWith('editorStore.setChapterOrnamentOverride', {
      id: 'c1',
      group: 'chapter_title',
      key: 'ornamentAboveFlipV',
      value: true,
    });
    fireEvent.click(screen.getByRole('button', { name: 'Reset to book default' }));
    expect(invoke).toHaveBeenCalledWith('editorStore.setChapterOrnamentOverride', {
      id: 'c1',
      group: 'chapter_title',
      key: 'ornamentAbove',
      value: null,
    });
    fireEvent.click(screen.getByRole('button', { name: 'Reset to defaults' }));
    expect(invoke).toHaveBeenCalledWith('editorStore.clearChapterOrnamentOverrides', { id: 'c1' });

    act(() => {
      useEditorStore.setState({ state: snapshot(null) });
    });
    expect(screen.getByText('Using book defaults')).toBeTruthy();
  });

  it('sends the scene-break size once the slider rests, shown with one decimal', async () => {
    useEditorStore.setState({ state: snapshot(null) });
    render(<Inspector />);
    openSection();
    const slider = screen.getByRole('slider', { name: 'Scene break size' });
    fireEvent.change(slider, { target: { value: '1.8' } });
    fireEvent.change(slider, { target: { value: '2' } });
    expect(screen.getByText('2.0x')).toBeTruthy();
    await waitFor(() => {
      expect(invoke).toHaveBeenCalledWith('editorStore.setChapterOrnamentOverride', {
        id: 'c1',
        group: 'scene_break',
        key: 'ornamentSize',
        value: 2,
      });
    });
    const sizes = invoke.mock.calls.filter(
      ([command, args]) =>
        command === 'editorStore.setChapterOrnamentOverride' && args?.key === 'ornamentSize',
    );
    expect(sizes).toHaveLength(1);
  });

  it('says why a change was refused', async () => {
    useEditorStore.setState({ state: snapshot({ scene_break: { ornament: 'min-dot' } }) });
    invoke.mockImplementation((command) =>
      command === 'editorStore.setChapterOrnamentOverride'
        ? Promise.reject(new Error('That chapter no longer exists.'))
        : Promise.resolve(
            command === 'styleStore.resolve' ? { style: { ornamentation: {} } } : null,
          ),
    );
    render(<Inspector />);
    openSection();
    fireEvent.click(screen.getByRole('checkbox', { name: 'Flip horizontal' }));
    await waitFor(() => {
      expect(screen.getByRole('alert').textContent).toBe('That chapter no longer exists.');
    });
  });
});
