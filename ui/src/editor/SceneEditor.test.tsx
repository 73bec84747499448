import { act, render, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { useEditorStore } from '../stores/editorStore';
import type { EditorSnapshot, Scene } from '../stores/editorTypes';
import { useEditorHandle } from './handle';

const invoke = vi.fn<(...args: unknown[]) => Promise<unknown>>(() => Promise.resolve(null));
vi.mock('../bridge', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../bridge')>()),
  invoke: (...args: unknown[]) => invoke(...args),
}));
vi.mock('../assets/assetUrl', () => ({
  assetPathFromUrl: () => null,
  projectAssetUrl: (path: string) => `/project/${path}`,
}));

// jsdom has no layout; the view measures ranges when it scrolls the caret into view.
const emptyRects = () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
Range.prototype.getClientRects = emptyRects;
Range.prototype.getBoundingClientRect = () => new DOMRect();

const { SceneEditor } = await import('./SceneEditor');
const { flushPendingEdits } = await import('./flush');

function scene(id: string, content: string, lastCursorPos: number | null = null): Scene {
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
    lastCursorPos,
    order: 0,
    createdAt: '',
    modifiedAt: '',
  };
}

function setScenes(scenes: Scene[]) {
  const state = {
    scenes,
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
}

const contentCalls = () =>
  invoke.mock.calls.filter((call) => call[0] === 'editorStore.updateSceneContent');
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));

beforeEach(() => {
  invoke.mockClear();
});
afterEach(() => {
  useEditorStore.setState({ loaded: false, state: null });
});

describe('SceneEditor', () => {
  test('opening a scene is not an edit, even when its content is in a reader form', async () => {
    setScenes([scene('s1', '<p>Plain <b>old</b> form</p><hr>')]);
    render(<SceneEditor sceneId="s1" />);
    await act(async () => {
      await frame();
      await new Promise((resolve) => setTimeout(resolve, 300));
    });
    expect(invoke).not.toHaveBeenCalled();
    expect(useEditorHandle.getState().editor?.state.doc.textContent).toBe('Plain old form');
  });

  test('typing is written back with the editor form and word count', async () => {
    setScenes([scene('s1', '<p>Hello</p>')]);
    render(<SceneEditor sceneId="s1" />);
    await act(frame);
    const editor = useEditorHandle.getState().editor;
    act(() => {
      editor?.chain().focus('end').insertContent(' brave world').run();
    });
    await waitFor(() => {
      expect(contentCalls()).toHaveLength(1);
    });
    expect(contentCalls()[0]?.[1]).toEqual({
      id: 's1',
      content: '<p style="text-align: left">Hello brave world</p>',
      wordCount: 3,
    });
  });

  test('leaving a scene right after a key still saves it into that scene', async () => {
    setScenes([scene('s1', '<p>a</p>'), scene('s2', '<p>b</p>')]);
    const view = render(<SceneEditor key="s1" sceneId="s1" />);
    await act(frame);
    act(() => {
      useEditorHandle.getState().editor?.chain().focus('end').insertContent('x').run();
    });
    view.rerender(<SceneEditor key="s2" sceneId="s2" />);
    await act(flushPendingEdits);
    expect(contentCalls().map((call) => call[1])).toEqual([
      { id: 's1', content: '<p style="text-align: left">ax</p>', wordCount: 1 },
    ]);
  });

  test('a remembered caret past the shortened text opens at the end', async () => {
    setScenes([scene('s1', '<p>Short</p>', 999)]);
    render(<SceneEditor sceneId="s1" />);
    await act(frame);
    await act(frame);
    const editor = useEditorHandle.getState().editor;
    expect(editor?.state.selection.from).toBe(6);
    expect(invoke).not.toHaveBeenCalled(); // restoring the caret does not record it
  });

  test('caret moves are remembered without touching the content', async () => {
    setScenes([scene('s1', '<p>Some words here</p>')]);
    render(<SceneEditor sceneId="s1" />);
    await act(frame);
    act(() => {
      useEditorHandle.getState().editor?.commands.setTextSelection(5);
    });
    await act(flushPendingEdits);
    expect(invoke.mock.calls).toEqual([
      ['editorStore.updateSceneCursorPos', { id: 's1', position: 5 }],
    ]);
  });

  test('content changed elsewhere reloads the open scene', async () => {
    setScenes([scene('s1', '<p>Before</p>')]);
    render(<SceneEditor sceneId="s1" />);
    await act(frame);
    act(() => {
      setScenes([scene('s1', '<p>Restored text</p>')]);
    });
    expect(useEditorHandle.getState().editor?.state.doc.textContent).toBe('Restored text');
    expect(contentCalls()).toHaveLength(0);
  });

  test.each([
    ['an empty text', ''],
    ['no text yet', null],
  ])(
    'the stored text that arrives while the scene opens is shown, over %s',
    async (_name, first) => {
      // Opened before the manuscript's text reached the page: the text comes a moment later,
      // before the opening has finished its first frame.
      if (first === null) useEditorStore.setState({ loaded: false, state: null });
      else setScenes([scene('s1', first)]);
      render(<SceneEditor sceneId="s1" />);
      if (first === null) {
        expect(useEditorHandle.getState().editor?.isEditable).toBe(false);
      }
      act(() => {
        setScenes([scene('s1', '<p>Three thousand words of chapter one.</p>')]);
      });
      await act(frame);
      await act(frame);
      const editor = useEditorHandle.getState().editor;
      expect(editor?.state.doc.textContent).toBe('Three thousand words of chapter one.');
      expect(editor?.isEditable).toBe(true);
      // A key now adds to that text rather than replacing it.
      act(() => {
        editor?.commands.insertContentAt(editor.state.doc.content.size - 1, ' More.');
      });
      await act(flushPendingEdits);
      const sent = contentCalls().at(-1)?.[1] as { content: string };
      expect(sent.content).toContain('Three thousand words of chapter one. More.');
    },
  );

  test('a restore back to text the editor showed before still reloads', async () => {
    setScenes([scene('s1', '<p style="text-align: left">Original</p>')]);
    render(<SceneEditor sceneId="s1" />);
    await act(frame);
    const editor = useEditorHandle.getState().editor;
    act(() => {
      editor?.commands.insertContentAt(editor.state.doc.content.size - 1, ' and more');
    });
    await act(flushPendingEdits);
    const sent = contentCalls().at(-1)?.[1] as { content: string };
    // The echo of the send, then the snapshot's older text.
    act(() => {
      setScenes([scene('s1', sent.content)]);
    });
    expect(useEditorHandle.getState().editor?.state.doc.textContent).toBe('Original and more');
    act(() => {
      setScenes([scene('s1', '<p style="text-align: left">Original</p>')]);
    });
    expect(useEditorHandle.getState().editor?.state.doc.textContent).toBe('Original');
  });
});
