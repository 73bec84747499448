import { Editor } from '@tiptap/core';
import { EditorState, NodeSelection } from '@tiptap/pm/state';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { useEditorStore } from '../stores/editorStore';
import type { EditorSnapshot, Scene } from '../stores/editorTypes';
import { useEditorHandle } from './handle';
import { contentExtensions } from './schema';
import { writeContentHtml } from './schema';
import { parseContent } from './schema/load';
import { clampSize, presetActive, setNodeAttributes, setSize, sizeTargetOf } from './sizing';

const invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>();
vi.mock('../bridge', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../bridge')>()),
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args),
}));

const emptyRects = () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
Range.prototype.getClientRects = emptyRects;
Range.prototype.getBoundingClientRect = () => new DOMRect();

const { SceneEditor } = await import('./SceneEditor');
const { flushPendingEdits } = await import('./flush');

function editorWith(html: string): Editor {
  const editor = new Editor({ extensions: contentExtensions() });
  const doc = parseContent(html, editor.schema);
  editor.view.updateState(EditorState.create({ doc, plugins: editor.state.plugins }));
  return editor;
}

function selectNode(editor: Editor, name: string): number {
  let at = -1;
  editor.state.doc.descendants((node, pos) => {
    if (at < 0 && node.type.name === name) at = pos;
  });
  editor.view.dispatch(editor.state.tr.setSelection(NodeSelection.create(editor.state.doc, at)));
  return at;
}

describe('size toolbar actions', () => {
  test.each([
    [
      'ornamentBlock',
      '<div class="ornament-block" data-ornament-id="util-diamond" data-ornament-size="1"></div>',
      1.5,
      'data-ornament-size="1.5"',
    ],
    [
      'ornamentInline',
      '<p>a<span class="ornament-inline" data-ornament-id="min-dot" data-ornament-size="1"></span>b</p>',
      0.75,
      'data-ornament-size="0.75"',
    ],
    [
      'image',
      '<img src="folio://project/assets/images/a.png" alt="a">',
      50,
      'data-width-percent="50"',
    ],
  ])('a %s takes a new size in place and stays selected', (kind, html, size, written) => {
    const editor = editorWith(html);
    const pos = selectNode(editor, kind);
    const target = sizeTargetOf(editor);
    expect(target).toEqual({ kind, pos });
    expect(target && setSize(editor, target, size)).toBe(true);
    expect(writeContentHtml(editor.state.doc)).toContain(written);
    expect(sizeTargetOf(editor)).toEqual({ kind, pos });
    editor.destroy();
  });

  test('alignment of an ornament block is written only when not centred', () => {
    const editor = editorWith(
      '<div class="ornament-block" data-ornament-id="util-diamond" data-ornament-size="1"></div>',
    );
    selectNode(editor, 'ornamentBlock');
    const target = sizeTargetOf(editor);
    if (!target) throw new Error('no target');
    setNodeAttributes(editor, target, { align: 'right' });
    expect(writeContentHtml(editor.state.doc)).toContain('data-ornament-align="right"');
    setNodeAttributes(editor, target, { align: 'center' });
    expect(writeContentHtml(editor.state.doc)).not.toContain('data-ornament-align');
    editor.destroy();
  });

  test('a text selection is no size target', () => {
    const editor = editorWith('<p>words</p>');
    editor.commands.setTextSelection({ from: 1, to: 3 });
    expect(sizeTargetOf(editor)).toBeNull();
    editor.destroy();
  });

  test.each([
    ['ornamentBlock', 0.745, 0.75, true],
    ['ornamentBlock', 0.7, 0.75, false],
    ['image', 50, 50, true],
    ['image', 49, 50, false],
  ] as const)('%s size %f against preset %f is active: %s', (kind, size, preset, active) => {
    expect(presetActive(kind, size, preset)).toBe(active);
  });

  test.each([
    ['ornamentBlock', 0.1, 0.25],
    ['ornamentBlock', 9, 3],
    ['ornamentBlock', 0.30000000000000004, 0.3],
    ['image', 4, 10],
    ['image', 150, 100],
    ['image', Number.NaN, 100],
  ] as const)('%s slider value %f is kept to %f', (kind, value, kept) => {
    expect(clampSize(kind, value)).toBe(kept);
  });
});

function scene(id: string, content: string): Scene {
  return {
    id,
    chapterId: 'c1',
    title: id,
    content,
    synopsis: '',
    wordCount: 0,
    status: 'draft',
    characters: [],
    purpose: [],
    lastCursorPos: null,
    order: 0,
    createdAt: '',
    modifiedAt: '',
  };
}

const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));

describe('scene editor with ornaments', () => {
  beforeEach(() => {
    const state = {
      scenes: [scene('s1', '<p>Before</p>')],
      chapters: [{ id: 'c1', title: 'One' }],
      parts: [],
      frontMatter: [],
      backMatter: [],
      typewriterScrolling: false,
      focusHighlight: 'off',
      continuousScrollEnabled: true,
      sceneMarkersEnabled: true,
    } as unknown as EditorSnapshot;
    useEditorStore.setState({ loaded: true, state });
    invoke.mockImplementation((command, args) => {
      switch (command) {
        case 'ornaments.list':
          return Promise.resolve({
            ornaments: [
              {
                id: 'util-diamond',
                name: 'Diamond',
                type: 'unicode',
                previewText: '\u25c6',
                tags: ['geometric'],
                genre: [],
                defaultSize: 1,
                source: 'builtin',
              },
            ],
            categories: [{ id: 'geometric', label: 'Geometric' }],
            genres: [],
            presets: [],
          });
        case 'ornaments.display':
          return Promise.resolve(
            Object.fromEntries(
              (args?.ids as string[]).map((id) => [id, { kind: 'text', text: '\u25c6' }]),
            ),
          );
        case 'ornaments.search':
          return Promise.resolve({ ids: ['util-diamond'] });
        case 'styleModel.getTables':
          return Promise.resolve({
            fontCatalogue: {
              fonts: [
                {
                  id: 'Georgia',
                  label: 'Georgia',
                  category: 'serif',
                  fallbackChain: 'Georgia, serif',
                },
                {
                  id: 'Menlo',
                  label: 'Menlo',
                  category: 'monospace',
                  fallbackChain: 'Menlo, monospace',
                },
              ],
              categories: [
                { id: 'serif', label: 'Serif' },
                { id: 'monospace', label: 'Monospace' },
              ],
              generic: [{ id: 'serif', label: 'Serif (generic)', category: 'serif' }],
            },
          });
        default:
          return Promise.resolve(null);
      }
    });
  });
  afterEach(() => {
    invoke.mockReset();
    useEditorStore.setState({ loaded: false, state: null });
  });

  test('Ctrl+Alt+O opens the picker and the chosen ornament goes in as a block of size 1', async () => {
    render(<SceneEditor sceneId="s1" />);
    await act(frame);
    const editor = useEditorHandle.getState().editor;
    act(() => {
      editor?.commands.setTextSelection(7);
    });
    fireEvent.keyDown(screen.getByTestId('scene-editor'), {
      key: 'o',
      code: 'KeyO',
      ctrlKey: true,
      altKey: true,
    });
    await screen.findByText('Select ornament to insert...');
    fireEvent.click(await screen.findByRole('button', { name: /Geometric/ }));
    fireEvent.click(await screen.findByRole('button', { name: 'Diamond' }));
    expect(screen.queryByText('Select ornament to insert...')).toBeNull();
    await act(flushPendingEdits);
    const sent = invoke.mock.calls.filter(([c]) => c === 'editorStore.updateSceneContent');
    expect(String(sent.at(-1)?.[1]?.content)).toContain(
      '<div class="ornament-block" data-ornament-id="util-diamond" data-ornament-size="1"></div>',
    );
    // The node is drawn as the ornament, not as its id.
    await waitFor(() => {
      expect(document.querySelector('.ornament-block-view [data-kind="text"]')?.textContent).toBe(
        '\u25c6',
      );
    });
  });

  test('Ctrl+Shift+O is left to Restore from Archive', async () => {
    render(<SceneEditor sceneId="s1" />);
    await act(frame);
    fireEvent.keyDown(screen.getByTestId('scene-editor'), {
      key: 'O',
      code: 'KeyO',
      ctrlKey: true,
      shiftKey: true,
    });
    expect(screen.queryByText('Select ornament to insert...')).toBeNull();
  });

  test('the font menu lists the catalogue by category and sets and removes the font span', async () => {
    render(<SceneEditor sceneId="s1" />);
    await act(frame);
    const editor = useEditorHandle.getState().editor;
    act(() => {
      editor?.commands.setTextSelection({ from: 1, to: 7 });
    });
    const select = await screen.findByRole<HTMLSelectElement>('combobox', { name: 'Font Family' });
    await waitFor(() => {
      expect(select.querySelectorAll('optgroup')).toHaveLength(2);
    });
    expect(Array.from(select.querySelectorAll('optgroup')).map((g) => g.label)).toEqual([
      'Serif',
      'Monospace',
    ]);
    expect(select.options[0]?.textContent).toBe('Font');
    fireEvent.change(select, { target: { value: 'Georgia' } });
    expect(writeContentHtml(editor!.state.doc)).toContain(
      '<span data-font-family="Georgia" style="font-family: Georgia">Before</span>',
    );
    fireEvent.click(await screen.findByRole('button', { name: 'Reset to default font' }));
    expect(writeContentHtml(editor!.state.doc)).not.toContain('data-font-family');
  });
});
