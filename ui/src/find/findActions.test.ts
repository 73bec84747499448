import { Editor } from '@tiptap/core';
import { undo } from '@tiptap/pm/history';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { FindActiveMatch, FindState } from '../bridge/types';
import type { EditBuffer } from '../editor/editBuffer';
import { registerEditBuffer } from '../editor/flush';
import { useEditorHandle } from '../editor/handle';
import { contentExtensions } from '../editor/schema';
import { SearchLayer } from '../editor/searchLayer';
import { useEditorStore } from '../stores/editorStore';
import type { EditorSnapshot } from '../stores/editorTypes';
import { EMPTY_FIND_STATE, useFindStore } from '../stores/findStore';
import { useToastStore } from '../stores/toastStore';

interface Options {
  signal?: AbortSignal;
}
type Handler = (args: Record<string, unknown>, options?: Options) => unknown;
const calls: string[] = [];
let handlers: Record<string, Handler> = {};
const invoke = vi.fn((command: string, args: Record<string, unknown> = {}, options?: Options) => {
  calls.push(command);
  const handler = handlers[command];
  if (!handler) return Promise.resolve(null);
  try {
    return Promise.resolve(handler(args, options ?? {}));
  } catch (error) {
    return Promise.reject(error as Error);
  }
});
vi.mock('../bridge', async (original) => ({
  ...(await original<typeof import('../bridge')>()),
  invoke: (command: string, args?: Record<string, unknown>, options?: Options) =>
    options ? invoke(command, args, options) : invoke(command, args),
  listen: () => () => undefined,
}));

const actions = await import('./findActions');

/** A three-scene book in two chapters of one part, and one front-matter section. */
function book(overrides: Partial<EditorSnapshot> = {}): EditorSnapshot {
  const scene = (id: string, chapterId: string, order: number) => ({
    id,
    chapterId,
    title: id,
    content: '',
    order,
  });
  return {
    parts: [{ id: 'p1', title: 'Part', order: 0 }],
    chapters: [
      { id: 'c1', partId: 'p1', title: 'One' },
      { id: 'c2', partId: 'p1', title: 'Two' },
    ],
    scenes: [scene('s2', 'c1', 1), scene('s1', 'c1', 0), scene('s3', 'c2', 0)],
    frontMatter: [{ id: 'f1', category: 'front', type: 'dedication', order: 0 }],
    backMatter: [],
    activeView: 'write',
    activeChapterId: 'c1',
    activeSceneId: 's1',
    activeSectionId: null,
    ...overrides,
  } as unknown as EditorSnapshot;
}

const state = (fields: Partial<FindState>): FindState => ({
  ...EMPTY_FIND_STATE,
  isOpen: true,
  searchTerm: 'cat',
  ...fields,
});

const textMatch = (contentId: string, block: number, start: number, end: number) =>
  ({
    contentId,
    contentType: 'scene',
    kind: 'text',
    field: null,
    block,
    start,
    end,
    text: 'cat',
    revision: 1,
  }) as FindActiveMatch;

let editor: Editor | null = null;
function openEditor(html: string): Editor {
  editor?.destroy();
  editor = new Editor({ extensions: [...contentExtensions(), SearchLayer], content: html });
  useEditorHandle.setState({ editor });
  return editor;
}

let uninstall: () => void = () => undefined;
beforeEach(() => {
  calls.length = 0;
  handlers = {};
  useEditorStore.setState({ loaded: true, state: book() });
  useFindStore.setState({
    state: state({}),
    draftTerm: null,
    draftReplace: null,
    busy: false,
    error: null,
  });
  useToastStore.setState({ toasts: [] });
  uninstall = actions.installFind();
});

afterEach(() => {
  uninstall();
  editor?.destroy();
  editor = null;
  useEditorHandle.setState({ editor: null });
  vi.useRealTimers();
});

describe('the query', () => {
  test('is counted once, 150 ms after the last key, after the pending text was sent', async () => {
    vi.useFakeTimers();
    const order: string[] = [];
    const flush = vi.fn(() => {
      order.push('flush');
      return Promise.resolve();
    });
    const unregister = registerEditBuffer({ flush } as unknown as EditBuffer);
    handlers['findStore.setSearchTerm'] = (args) => {
      order.push(`term:${String(args.term)}`);
      return state({ searchTerm: String(args.term), totalMatches: 2, activeMatchIndex: 1 });
    };
    actions.typeTerm('c');
    actions.typeTerm('ca');
    await vi.advanceTimersByTimeAsync(100);
    actions.typeTerm('cat');
    expect(useFindStore.getState().draftTerm).toBe('cat');
    await vi.advanceTimersByTimeAsync(149);
    expect(order).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(order).toEqual(['flush', 'term:cat']);
    expect(useFindStore.getState().state.totalMatches).toBe(2);
    expect(useFindStore.getState().draftTerm).toBeNull();
    unregister();
  });

  test('a newer query cancels the count of the older one, whose late answer is dropped', async () => {
    // The core sets each query at once and leaves its count pending; the counts are answered
    // by hand, the older one last.
    handlers['findStore.setSearchTerm'] = (args) =>
      state({ searchTerm: String(args.term), counting: true });
    const counts: { signal?: AbortSignal; answer: (value: unknown) => void }[] = [];
    handlers['findStore.count'] = (_args, options) =>
      new Promise((resolve) => {
        counts.push({ signal: options?.signal, answer: resolve });
      });
    actions.typeTerm('ca');
    const older = actions.flushTerm();
    await vi.waitFor(() => {
      expect(counts).toHaveLength(1);
    });
    actions.typeTerm('cat');
    const newer = actions.flushTerm();
    await vi.waitFor(() => {
      expect(counts).toHaveLength(2);
    });
    expect(counts[0]?.signal?.aborted).toBe(true);
    expect(counts[1]?.signal?.aborted).toBe(false);

    counts[1]?.answer(state({ searchTerm: 'cat', totalMatches: 3, activeMatchIndex: 1 }));
    await newer;
    counts[0]?.answer(state({ searchTerm: 'ca', totalMatches: 9, activeMatchIndex: 1 }));
    await older;
    await Promise.resolve();
    const shown = useFindStore.getState();
    expect(shown.state.searchTerm).toBe('cat');
    expect(shown.state.totalMatches).toBe(3);
    expect(shown.error).toBeNull();
    expect(calls.filter((c) => c === 'findStore.setSearchTerm')).toHaveLength(2);
    expect(invoke).toHaveBeenCalledWith('findStore.setSearchTerm', { term: 'cat', defer: true });
  });

  test('a short selection becomes the query when the bar opens', async () => {
    const ed = openEditor('<p>the black cat</p><p>sat</p>');
    handlers['findStore.open'] = (args) =>
      state({ searchTerm: typeof args.term === 'string' ? args.term : '' });
    ed.commands.setTextSelection({ from: 11, to: 19 });
    await actions.openFindBar({ showReplace: false });
    expect(invoke).toHaveBeenLastCalledWith('findStore.open', {
      showReplace: false,
      term: 'cat sat',
      defer: true,
    });
    const focus = useFindStore.getState().focusRequest;
    await actions.openFindBar({ showReplace: true, scope: 'all' });
    expect(invoke).toHaveBeenLastCalledWith('findStore.open', {
      showReplace: true,
      scope: 'all',
      term: 'cat sat',
      defer: true,
    });
    expect(useFindStore.getState().focusRequest).toBe(focus + 1);
  });
});

describe('stepping', () => {
  test.each([
    [{ contentId: 's3', contentType: 'scene' }, 's3'],
    [{ contentId: 'c2', contentType: 'chapter' }, 's3'],
    [{ contentId: 'c1', contentType: 'chapter' }, 's1'],
    [{ contentId: 'p1', contentType: 'part' }, 's1'],
    [{ contentId: 'f1', contentType: 'section' }, 'f1'],
  ] as const)('a match in %j opens %s', (match, unit) => {
    expect(actions.unitToOpen(match, book())).toBe(unit);
  });

  test('Next into another chapter opens that chapter and scene', async () => {
    handlers['findStore.findNext'] = () =>
      state({ totalMatches: 3, activeMatchIndex: 3, activeMatch: textMatch('s3', 0, 0, 3) });
    handlers['editorStore.setActiveChapter'] = (args) => {
      useEditorStore.setState({
        state: book({ activeChapterId: String(args.id), activeSceneId: 's3' }),
      });
      // The workspace mounts the scene's editor.
      openEditor('<p>cat</p>');
      return null;
    };
    await actions.step('next');
    expect(calls).toEqual(['findStore.findNext', 'editorStore.setActiveChapter']);
    expect(invoke).toHaveBeenCalledWith('editorStore.setActiveChapter', { id: 'c2' });
    expect(editor?.view.dom.querySelector('.search-match-active')?.textContent).toBe('cat');
  });

  test('a section match closes nothing else and opens the section in the writing view', async () => {
    useEditorStore.setState({ state: book({ activeView: 'organize' }) });
    handlers['findStore.findPrev'] = () =>
      state({
        totalMatches: 1,
        activeMatchIndex: 1,
        activeMatch: { ...textMatch('f1', 0, 0, 3), contentType: 'section' },
      });
    handlers['editorStore.setActiveSection'] = () => {
      useEditorStore.setState({
        state: book({
          activeView: 'organize',
          activeSectionId: 'f1',
          activeSectionCategory: 'front',
        }),
      });
      openEditor('<p>cat</p>');
      return null;
    };
    await actions.step('prev');
    expect(calls).toEqual([
      'findStore.findPrev',
      'editorStore.setActiveSection',
      'editorStore.navigateToView',
    ]);
  });

  test('the current match in the open scene is marked', async () => {
    const ed = openEditor('<p>cat and cat</p>');
    handlers['findStore.findNext'] = () =>
      state({
        totalMatches: 2,
        activeMatchIndex: 2,
        openContentId: 's1',
        openMatches: [
          { block: 0, start: 0, end: 3 },
          { block: 0, start: 8, end: 11 },
        ],
        activeMatch: textMatch('s1', 0, 8, 11),
      });
    await actions.step('next');
    const marks = ed.view.dom.querySelectorAll('.search-match');
    expect(marks).toHaveLength(2);
    expect(marks[1]?.classList.contains('search-match-active')).toBe(true);
    expect(calls).toEqual(['findStore.findNext']);
  });

  test('choosing a result asks the core for its first match in one call, then opens it', async () => {
    const units = ['s1', 's2', 's3'].map((id, i) => ({
      contentId: id,
      contentType: 'scene' as const,
      chapterId: i < 2 ? 'c1' : 'c2',
      category: null,
      count: 2,
      contentCount: 2,
      metadataCount: 0,
      title: id,
      chapterTitle: null,
      preview: null,
    }));
    const at = (i: number) => {
      const unit = units[Math.floor((i - 1) / 2)];
      return state({
        totalMatches: 6,
        activeMatchIndex: i,
        matchesPerContent: units,
        activeMatch: textMatch(unit?.contentId ?? '', 0, 0, 3),
      });
    };
    useFindStore.setState({ state: at(1) });
    const asked: Record<string, unknown>[] = [];
    handlers['findStore.selectMatch'] = (args) => {
      asked.push(args);
      return at(5);
    };
    handlers['editorStore.setActiveChapter'] = () => {
      useEditorStore.setState({ state: book({ activeChapterId: 'c2', activeSceneId: 's3' }) });
      openEditor('<p>cat</p>');
      return null;
    };
    const third = units[2];
    if (!third) throw new Error('no unit');
    await actions.chooseResult(third);
    expect(asked).toEqual([{ contentId: 's3' }]);
    expect(calls.filter((c) => c.startsWith('findStore.'))).toEqual(['findStore.selectMatch']);
    expect(calls).toContain('editorStore.setActiveChapter');
    expect(useFindStore.getState().state.activeMatchIndex).toBe(5);
    expect(useEditorStore.getState().state?.activeSceneId).toBe('s3');
  });

  test('a result whose matches are gone shows the sentence and the fresh count', async () => {
    useFindStore.setState({ state: state({ totalMatches: 2, activeMatchIndex: 1 }) });
    handlers['findStore.selectMatch'] = () => {
      throw new Error('That result no longer has a match. The results have been updated.');
    };
    handlers['findStore.getState'] = () => state({ totalMatches: 1, activeMatchIndex: 1 });
    await actions.chooseResult({
      contentId: 's2',
      contentType: 'scene',
      chapterId: 'c1',
      category: null,
      count: 1,
      contentCount: 1,
      metadataCount: 0,
      title: 's2',
      chapterTitle: null,
      preview: null,
    });
    expect(useFindStore.getState().error).toBe(
      'That result no longer has a match. The results have been updated.',
    );
    expect(useFindStore.getState().state.totalMatches).toBe(1);
    expect(calls).not.toContain('editorStore.setActiveScene');
  });
});

describe('replacing', () => {
  const edit = (expected: string) => ({
    contentId: 's1',
    block: 0,
    start: 4,
    end: 7,
    expected,
    replacement: 'dog',
  });

  test('the current match is replaced by the editor as one undo step, then recounted', async () => {
    const ed = openEditor('<p>the cat sat</p>');
    handlers['findStore.replaceCurrentMatch'] = () => ({ state: state({}), edit: edit('cat') });
    handlers['findStore.recomputeMatches'] = () => state({ totalMatches: 0 });
    await actions.replaceCurrent();
    expect(ed.state.doc.textContent).toBe('the dog sat');
    expect(calls).toEqual(['findStore.replaceCurrentMatch', 'findStore.recomputeMatches']);
    undo(ed.state, ed.view.dispatch);
    expect(ed.state.doc.textContent).toBe('the cat sat');
  });

  test('text typed since it was found maps the range; changed text is refused', async () => {
    const ed = openEditor('<p>the cat sat</p>');
    handlers['findStore.replaceCurrentMatch'] = () => ({ state: state({}), edit: edit('cat') });
    const base = handlers['findStore.replaceCurrentMatch'];
    // The author types at the start after the core got the text, before the answer.
    handlers['findStore.replaceCurrentMatch'] = (args) => {
      ed.view.dispatch(ed.state.tr.insertText('Oh, ', 1));
      return base(args);
    };
    await actions.replaceCurrent();
    expect(ed.state.doc.textContent).toBe('Oh, the dog sat');

    handlers['findStore.replaceCurrentMatch'] = () => ({ state: state({}), edit: edit('cow') });
    await actions.replaceCurrent();
    expect(ed.state.doc.textContent).toBe('Oh, the dog sat');
    expect(useToastStore.getState().toasts.map((t) => t.message)).toEqual([
      actions.CHANGED_MATCH_TEXT,
    ]);
  });

  test('a metadata match leaves the text alone', async () => {
    const ed = openEditor('<p>the cat sat</p>');
    handlers['findStore.replaceCurrentMatch'] = () => ({ state: state({}), edit: null });
    await actions.replaceCurrent();
    expect(ed.state.doc.textContent).toBe('the cat sat');
    expect(calls).toEqual(['findStore.replaceCurrentMatch']);
  });

  test('replace all: the open scene takes the new text as one step, typing waits, a toast tells', async () => {
    const ed = openEditor('<p>the cat sat</p><p>more</p>');
    let editableDuring: boolean | null = null;
    handlers['findStore.replaceAllInScope'] = () => {
      editableDuring = ed.isEditable;
      return {
        state: state({ canUndoReplace: true }),
        replaced: 3,
        units: 2,
        message: 'Replaced 3 occurrences across 2 sections — Cmd+Z to undo',
        openContent: { contentId: 's1', html: '<p>the dog sat</p><p>more</p>' },
      };
    };
    await actions.replaceAll();
    expect(editableDuring).toBe(false);
    expect(ed.isEditable).toBe(true);
    expect(ed.state.doc.textContent).toBe('the dog satmore');
    expect(useToastStore.getState().toasts.map((t) => t.message)).toEqual([
      'Replaced 3 occurrences across 2 sections — Cmd+Z to undo',
    ]);
    undo(ed.state, ed.view.dispatch);
    expect(ed.state.doc.textContent).toBe('the cat satmore');
  });

  test('new text for a unit that is not open leaves the editor alone', async () => {
    const ed = openEditor('<p>the cat sat</p>');
    handlers['findStore.replaceAllInScope'] = () => ({
      state: state({}),
      message: 'Replaced 1 occurrence across 1 section — Cmd+Z to undo',
      openContent: { contentId: 's2', html: '<p>other</p>' },
    });
    await actions.replaceAll();
    expect(ed.state.doc.textContent).toBe('the cat sat');
  });

  test('undo names the units that keep the author’s later edits', async () => {
    openEditor('<p>the dog sat</p>');
    handlers['findStore.undoLastReplace'] = () => ({
      state: state({}),
      message: 'Undid: Replace "cat" → "dog" (3 in 2 sections)',
      openContent: null,
      keptEdited: ['Scene Two'],
    });
    await actions.undoReplaceAll();
    const [toast] = useToastStore.getState().toasts;
    expect(toast?.message).toBe('Undid: Replace "cat" → "dog" (3 in 2 sections)');
    expect(toast?.detail).toContain('Scene Two');
  });

  test('a refused command shows its sentence', async () => {
    handlers['findStore.toggleFindInSelection'] = () => {
      throw Object.assign(new Error('Select some text first.'), { code: 'invalid' });
    };
    await actions.toggleFindInSelection();
    expect(useFindStore.getState().error).toBe('Select some text first.');
  });
});

describe('find in selection', () => {
  test('captures a selection inside one paragraph and sends it mapped through typing', async () => {
    const ed = openEditor('<p>one</p><p>the cat sat on the cat</p>');
    handlers['findStore.toggleFindInSelection'] = (args) =>
      state({ findInSelection: true, selection: args.selection as FindState['selection'] });
    ed.commands.setTextSelection({ from: 6, to: 13 });
    await actions.toggleFindInSelection();
    expect(invoke).toHaveBeenLastCalledWith('findStore.toggleFindInSelection', {
      selection: { contentId: 's1', block: 1, start: 0, end: 7 },
      defer: true,
    });
    // Typing before the captured range and inside it moves and widens it.
    ed.view.dispatch(ed.state.tr.insertText('Oh, ', 6));
    ed.view.dispatch(ed.state.tr.insertText('big ', 14));
    vi.useFakeTimers();
    actions.scheduleRecount(0);
    await vi.advanceTimersByTimeAsync(0);
    expect(invoke).toHaveBeenLastCalledWith('findStore.recomputeMatches', {
      selection: { contentId: 's1', block: 1, start: 4, end: 15 },
      defer: true,
    });
    expect(ed.state.doc.textBetween(10, 21)).toBe('the big cat');
  });
});

describe('what the layer draws', () => {
  const matches = [{ block: 0, start: 0, end: 3 }];
  test.each([
    ['a closed bar', { isOpen: false }, 0, false],
    ['an empty query', { searchTerm: '' }, 0, false],
    ['an invalid pattern', { regexError: 'missing )' }, 0, false],
    ['matches of another unit', { openContentId: 's2' }, 0, true],
    ['matches of this unit', { openContentId: 's1' }, 1, true],
  ])('%s', (_name, fields, count, active) => {
    const input = actions.layerInput(
      state({ openMatches: matches, activeMatch: textMatch('s1', 0, 0, 3), ...fields }),
      's1',
    );
    expect(input.matches).toHaveLength(count);
    expect(input.active !== null).toBe(active);
  });

  test('a metadata match is never drawn', () => {
    const meta = { ...textMatch('s1', 0, 0, 3), kind: 'metadata' as const };
    expect(actions.layerInput(state({ activeMatch: meta }), 's1').active).toBeNull();
  });
});
