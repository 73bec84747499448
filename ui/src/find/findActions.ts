import type { Editor } from '@tiptap/core';
import { CANCELLED, errorMessage, isBridgeError } from '../bridge';
import * as api from '../bridge/find';
import {
  navigateToView,
  setActiveChapter,
  setActiveScene,
  setActiveSection,
} from '../bridge/editor';
import type {
  FindActiveMatch,
  FindEdit,
  FindMatchUnit,
  FindRange,
  FindScope,
  FindState,
  FormattingFilter,
  OpenContent,
} from '../bridge/types';
import { applyCoreContent, dispatchAsOwnStep, holdContentReloads } from '../editor/coreContent';
import { flushPendingEdits } from '../editor/flush';
import { useEditorHandle } from '../editor/handle';
import {
  currentPositions,
  drawSearchMatches,
  mapBlockRange,
  markSearchBase,
  NO_MATCHES,
  searchLayerUnit,
  selectionBlockRange,
  setSearchLayerEditListener,
  setSearchLayerSource,
  setSearchLayerTracking,
  type SearchLayerInput,
} from '../editor/searchLayer';
import { scenesOfChapter, useEditorStore } from '../stores/editorStore';
import type { EditorSnapshot } from '../stores/editorTypes';
import { applyFindState, EMPTY_FIND_STATE, onFindState, useFindStore } from '../stores/findStore';
import { usePersistenceStore } from '../stores/persistenceStore';
import { showToast } from '../stores/toastStore';

export const RECOUNT_DELAY_MS = 150;
/** After the author typed in the open unit: the editor's own 200 ms send comes first. */
export const EDIT_RECOUNT_DELAY_MS = 300;
const SELECTION_PREFILL_LIMIT = 100;
const OPEN_WAIT_MS = 3000;

export const CHANGED_MATCH_TEXT =
  'The text of this match changed before it could be replaced; nothing was replaced.';
export const OPEN_MATCH_FIRST = 'Open the match in the editor before replacing it.';

/** The id of the scene or section the main editor shows, as the workspace picks it. */
export function openUnitId(state: EditorSnapshot | null = useEditorStore.getState().state) {
  if (!state) return null;
  return state.activeSectionId ?? state.activeSceneId;
}

const mainEditor = (): Editor | null => {
  const editor = useEditorHandle.getState().editor;
  return editor && !editor.isDestroyed ? editor : null;
};

/** What the search layer of the unit `unitId` draws from a find state. */
export function layerInput(state: FindState, unitId: string | null): SearchLayerInput {
  if (!state.isOpen || state.regexError || state.searchTerm === '' || !unitId) return NO_MATCHES;
  const matches = state.openContentId === unitId ? state.openMatches : [];
  const a = state.activeMatch;
  const active =
    a && a.kind === 'text' && a.contentId === unitId
      ? { block: a.block, start: a.start, end: a.end }
      : null;
  return { matches, active };
}

function redraw(): void {
  const editor = mainEditor();
  const unit = openUnitId();
  if (editor) drawSearchMatches(editor, unit, layerInput(useFindStore.getState().state, unit));
}

function fail(error: unknown): void {
  useFindStore.setState({ error: errorMessage(error) });
}

/**
 * Sends the editor's pending text so the core counts what is on screen, and marks that text
 * as the one the core's next ranges describe.
 */
async function syncEditorText(): Promise<void> {
  const sent = flushPendingEdits();
  const editor = mainEditor();
  if (editor) markSearchBase(editor);
  await sent;
}

let counting: AbortController | null = null;
let countGeneration = 0;

/**
 * Counts the query the core holds, off its command thread. A newer count cancels this one (by
 * its request, and in the core, which also cancels it when the query changes again), and the
 * answer of an older count is never applied: null then.
 */
async function countPending(): Promise<FindState | null> {
  counting?.abort();
  const controller = new AbortController();
  counting = controller;
  countGeneration += 1;
  const generation = countGeneration;
  try {
    const answer = await api.countMatches(controller.signal);
    return generation === countGeneration ? applyFindState(answer) : null;
  } catch (error) {
    if (generation !== countGeneration || (isBridgeError(error) && error.code === CANCELLED)) {
      return null;
    }
    throw error;
  } finally {
    if (counting === controller) counting = null;
  }
}

/** Drops the count under way, if any: what it would answer is no longer wanted. */
function cancelCount(): void {
  countGeneration += 1;
  counting?.abort();
  counting = null;
}

/**
 * One find command: the editor's text sent first, its answer applied (and, when it changed the
 * query, the count that follows), a failure shown.
 */
async function run(call: () => Promise<unknown>): Promise<FindState | null> {
  try {
    await syncEditorText();
    const state = applyFindState(await call());
    useFindStore.setState({ error: null });
    return state?.counting ? await countPending() : state;
  } catch (error) {
    fail(error);
    return null;
  }
}

// ----- Recounting ---------------------------------------------------------------------------

let termTimer: ReturnType<typeof setTimeout> | null = null;
let recountTimer: ReturnType<typeof setTimeout> | null = null;

function sendTerm(): Promise<unknown> {
  if (termTimer !== null) clearTimeout(termTimer);
  termTimer = null;
  const term = useFindStore.getState().draftTerm;
  if (term === null) return Promise.resolve();
  return run(() => api.setSearchTerm(term));
}

/** The query as typed goes to the core now rather than when its delay ends. */
export async function flushTerm(): Promise<void> {
  if (termTimer !== null) await sendTerm();
}

/** The field shows the text at once; the core counts it once typing pauses. */
export function typeTerm(term: string): void {
  useFindStore.setState({ draftTerm: term });
  if (termTimer !== null) clearTimeout(termTimer);
  termTimer = setTimeout(() => void sendTerm(), RECOUNT_DELAY_MS);
}

export function typeReplace(term: string): void {
  useFindStore.setState({ draftReplace: term });
  void run(() => api.setReplaceTerm(term));
}

/**
 * The captured selection of "Find in selection" carried through the typing since the core
 * last saw the text; null when the option is off or the selection is not in the open unit.
 */
function mappedSelection(): FindRange | null {
  const { findInSelection, selection } = useFindStore.getState().state;
  const editor = mainEditor();
  if (!findInSelection || !selection || !editor) return null;
  if (searchLayerUnit(editor) !== selection.contentId) return null;
  const range = mapBlockRange(editor, selection);
  return range ? { contentId: selection.contentId, ...range } : null;
}

/** Counts again; the selection is mapped before the text is sent, against the text it names. */
function recount(): Promise<FindState | null> {
  const selection = mappedSelection();
  return run(() => api.recomputeMatches(selection));
}

export function scheduleRecount(delay = RECOUNT_DELAY_MS): void {
  const { state } = useFindStore.getState();
  if (!state.isOpen || state.searchTerm === '') return;
  if (recountTimer !== null) clearTimeout(recountTimer);
  recountTimer = setTimeout(() => {
    recountTimer = null;
    void recount();
  }, delay);
}

// ----- Opening and closing ------------------------------------------------------------------

/** The selected text when it is short enough to be a query: blocks joined with a space. */
export function selectionPrefill(editor: Editor | null): string | null {
  if (!editor) return null;
  const { from, to, empty } = editor.state.selection;
  if (empty) return null;
  const text = editor.state.doc.textBetween(from, to, ' ', ' ');
  return text.trim() !== '' && text.length < SELECTION_PREFILL_LIMIT ? text : null;
}

export interface OpenOptions {
  showReplace: boolean;
  scope?: FindScope;
  /** The query to search for; without it, a short selection in the editor becomes the query. */
  term?: string;
}

export async function openFindBar(options: OpenOptions): Promise<void> {
  const term = options.term ?? selectionPrefill(mainEditor());
  if (termTimer !== null) clearTimeout(termTimer);
  termTimer = null;
  useFindStore.setState((s) => ({
    focusRequest: s.focusRequest + 1,
    draftTerm: term ?? s.draftTerm,
  }));
  await run(() =>
    api.openFind({
      showReplace: options.showReplace,
      ...(options.scope ? { scope: options.scope } : {}),
      ...(term !== null ? { term } : {}),
    }),
  );
}

export async function closeFindBar(): Promise<void> {
  if (termTimer !== null) clearTimeout(termTimer);
  termTimer = null;
  cancelCount();
  useFindStore.setState({ draftTerm: null, draftReplace: null, error: null });
  await run(api.closeFind);
  mainEditor()?.commands.focus();
}

/** The application bar's Find button. */
export function toggleFindBar(): Promise<void> {
  return useFindStore.getState().state.isOpen
    ? closeFindBar()
    : openFindBar({ showReplace: false });
}

// ----- Options ------------------------------------------------------------------------------

export const toggleCaseSensitive = () => run(api.toggleCaseSensitive);
export const toggleWholeWord = () => run(api.toggleWholeWord);
export const toggleUseRegex = () => run(api.toggleUseRegex);
export const togglePreserveCase = () => run(api.togglePreserveCase);
export const toggleIncludeMetadata = () => run(api.toggleIncludeMetadata);
export const setScope = (scope: FindScope) => run(() => api.setScope(scope));
export const setFormattingFilter = (filter: FormattingFilter | null) =>
  run(() => api.setFormattingFilter(filter));
export const showReplaceRow = (show: boolean) => run(() => api.openFind({ showReplace: show }));

/** Captures the editor's selection (inside one paragraph) when switching the option on. */
export async function toggleFindInSelection(): Promise<void> {
  const { state } = useFindStore.getState();
  if (state.findInSelection) {
    await run(() => api.toggleFindInSelection(null));
    return;
  }
  await flushTerm();
  const editor = mainEditor();
  const unit = openUnitId();
  const range = editor ? selectionBlockRange(editor.state) : null;
  await run(() => api.toggleFindInSelection(range && unit ? { contentId: unit, ...range } : null));
}

export async function historyStep(direction: 'prev' | 'next'): Promise<void> {
  if (termTimer !== null) clearTimeout(termTimer);
  termTimer = null;
  useFindStore.setState({ draftTerm: null });
  await run(direction === 'prev' ? api.historyPrev : api.historyNext);
}

// ----- Stepping -----------------------------------------------------------------------------

function sceneIdOf(match: Pick<FindActiveMatch, 'contentId' | 'contentType'>, s: EditorSnapshot) {
  switch (match.contentType) {
    case 'scene':
      return match.contentId;
    case 'chapter':
      return scenesOfChapter(s, match.contentId)[0]?.id ?? null;
    case 'part': {
      for (const chapter of s.chapters) {
        if (chapter.partId !== match.contentId) continue;
        const first = scenesOfChapter(s, chapter.id)[0];
        if (first) return first.id;
      }
      return null;
    }
    case 'section':
      return null;
  }
}

/** The unit the editor must show for a match: a scene, a section, or a chapter's first scene. */
export function unitToOpen(
  match: Pick<FindActiveMatch, 'contentId' | 'contentType'>,
  s: EditorSnapshot,
): string | null {
  return match.contentType === 'section' ? match.contentId : sceneIdOf(match, s);
}

async function openMatchUnit(match: Pick<FindActiveMatch, 'contentId' | 'contentType'>) {
  const s = useEditorStore.getState().state;
  if (!s) return null;
  const unit = unitToOpen(match, s);
  if (!unit) return null;
  if (match.contentType === 'section') {
    const section = [...s.frontMatter, ...s.backMatter].find((x) => x.id === unit);
    if (!section) return null;
    if (s.activeSectionId !== unit) await setActiveSection(unit, section.category);
    if (s.activeView !== 'write') await navigateToView('write');
    return unit;
  }
  // A chapter or part unit whose first scene is open stays where it is.
  if (match.contentType !== 'scene' && openUnitId(s) === unit) return unit;
  const scene = s.scenes.find((x) => x.id === unit);
  if (!scene) return null;
  const chapterId = scene.chapterId ?? null;
  // Opening the chapter also closes an open section and shows the writing view.
  if (
    chapterId &&
    (chapterId !== s.activeChapterId || s.activeSectionId || s.activeView !== 'write')
  ) {
    await setActiveChapter(chapterId);
  } else if (s.activeView !== 'write') {
    await navigateToView('write');
  }
  if (useEditorStore.getState().state?.activeSceneId !== unit) await setActiveScene(unit);
  return unit;
}

/** Resolves with the main editor once it shows `unit`, or null when it does not in time. */
function editorShowing(unit: string, stale: Editor | null): Promise<Editor | null> {
  const ready = () => {
    const editor = mainEditor();
    // A unit that was just opened gets its own editor; the old one lingers until React renders.
    if (!editor || editor === stale || openUnitId() !== unit) return null;
    return searchLayerUnit(editor) === unit ? editor : null;
  };
  const now = ready();
  if (now) return Promise.resolve(now);
  return new Promise((resolve) => {
    const stops: (() => void)[] = [];
    const finish = (editor: Editor | null) => {
      for (const stop of stops) stop();
      clearTimeout(timer);
      resolve(editor);
    };
    const check = () => {
      const editor = ready();
      if (editor) finish(editor);
    };
    const timer = setTimeout(() => {
      finish(null);
    }, OPEN_WAIT_MS);
    stops.push(useEditorHandle.subscribe(check), useEditorStore.subscribe(check));
  });
}

const nextFrame = () =>
  new Promise<void>((resolve) => {
    requestAnimationFrame(() => {
      resolve();
    });
  });

/** Two frames after the mark is drawn (the opened unit has laid itself out), centre it. */
async function centreActive(editor: Editor, marked: boolean): Promise<void> {
  await nextFrame();
  await nextFrame();
  if (editor.isDestroyed || !marked) return;
  const mark = editor.view.dom.querySelector('.search-match-active');
  if (mark && typeof mark.scrollIntoView === 'function') {
    mark.scrollIntoView({ block: 'center', behavior: 'smooth' });
  }
}

const FOCUS_WATCH_MS = 1000;

/**
 * An opened unit's editor takes the keyboard for its caret, now or a frame or two later.
 * While stepping, the keyboard stays where it was (the query field), so the next Enter steps
 * on instead of breaking the author's paragraph; a click of the author's ends the watch.
 */
function keepFocus(element: HTMLElement): () => void {
  let ended = false;
  const stop = () => {
    if (ended) return;
    ended = true;
    clearTimeout(timer);
    document.removeEventListener('pointerdown', stop, true);
    document.removeEventListener('focusin', onFocus, true);
  };
  const onFocus = (event: FocusEvent) => {
    const editor = mainEditor();
    if (!element.isConnected || !editor || !(event.target instanceof Node)) return;
    if (editor.view.dom.contains(event.target)) element.focus({ preventScroll: true });
  };
  const timer = setTimeout(stop, FOCUS_WATCH_MS);
  document.addEventListener('pointerdown', stop, true);
  document.addEventListener('focusin', onFocus, true);
  return stop;
}

/** Opens the unit of the current match when it is elsewhere, marks the match and centres it. */
export async function revealActiveMatch(state: FindState | null): Promise<void> {
  const match = state?.activeMatch;
  if (!match) return;
  const before = mainEditor();
  const shownBefore = openUnitId();
  const focused = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  const outsideEditor = focused !== null && !before?.view.dom.contains(focused);
  if (outsideEditor) keepFocus(focused);
  try {
    const unit = await openMatchUnit(match);
    if (!unit) return;
    const switched = unit !== shownBefore;
    const editor = await editorShowing(unit, switched ? before : null);
    if (!editor) return;
    redraw();
    await centreActive(editor, match.kind === 'text' && match.contentId === unit);
  } catch (error) {
    fail(error);
  }
}

export async function step(direction: 'next' | 'prev'): Promise<void> {
  await flushTerm();
  const state = await run(direction === 'next' ? api.findNext : api.findPrev);
  await revealActiveMatch(state);
}

/** Makes the unit's first match current in the core, then opens it. */
export async function chooseResult(unit: FindMatchUnit): Promise<void> {
  const state = await run(() => api.selectMatch(unit.contentId));
  if (state) {
    await revealActiveMatch(state);
    return;
  }
  // Refused: the unit lost its matches since the list was drawn. The core counted afresh; the
  // list follows it.
  try {
    applyFindState(await api.getFindState());
  } catch (error) {
    console.warn('[find] The find state did not load:', error);
  }
}

// ----- Replacing ----------------------------------------------------------------------------

/**
 * Makes the core's replacement in the open editor as one undoable step, after checking that
 * the range still holds the text the core matched. False (and nothing changed) otherwise.
 */
export function applyFindEdit(editor: Editor, edit: FindEdit): boolean {
  const at = currentPositions(editor, edit);
  if (!at) return false;
  const found = editor.state.doc.textBetween(at.from, at.to, '', '\ufffc');
  if (found !== edit.expected && found.normalize('NFC') !== edit.expected.normalize('NFC')) {
    return false;
  }
  dispatchAsOwnStep(editor, editor.state.tr.insertText(edit.replacement, at.from, at.to));
  return true;
}

function readEdit(value: unknown): FindEdit | null {
  if (typeof value !== 'object' || value === null) return null;
  const e = value as Record<string, unknown>;
  const ints = [e.block, e.start, e.end].every((n) => typeof n === 'number' && Number.isInteger(n));
  if (typeof e.contentId !== 'string' || !ints) return null;
  if (typeof e.expected !== 'string' || typeof e.replacement !== 'string') return null;
  return e as unknown as FindEdit;
}

export async function replaceCurrent(): Promise<void> {
  await flushTerm();
  const { state } = useFindStore.getState();
  const match = state.activeMatch;
  const unit = openUnitId();
  if (match?.kind === 'text' && match.contentId !== unit) {
    // The current match is elsewhere: show it first, replace on the next press.
    await revealActiveMatch(state);
    return;
  }
  let edit: FindEdit | null;
  try {
    await syncEditorText();
    const answer = await api.replaceCurrentMatch();
    const next = applyFindState(answer?.state);
    edit = readEdit(answer?.edit);
    useFindStore.setState({ error: null });
    if (!edit) {
      // A metadata match is never replaced: the core stepped on to the next one.
      await revealActiveMatch(next);
      return;
    }
  } catch (error) {
    fail(error);
    return;
  }
  const editor = mainEditor();
  if (!editor || edit.contentId !== openUnitId() || searchLayerUnit(editor) !== edit.contentId) {
    showToast(OPEN_MATCH_FIRST);
  } else if (!applyFindEdit(editor, edit)) {
    showToast(CHANGED_MATCH_TEXT);
  }
  const counted = await recount();
  const active = counted?.activeMatch;
  if (active && active.contentId !== openUnitId()) await revealActiveMatch(counted);
  else redraw();
}

function readOpenContent(value: unknown): OpenContent | null {
  if (typeof value !== 'object' || value === null) return null;
  const c = value as Record<string, unknown>;
  return typeof c.contentId === 'string' && typeof c.html === 'string'
    ? { contentId: c.contentId, html: c.html }
    : null;
}

interface CoreRewrite {
  state?: unknown;
  message?: unknown;
  openContent?: unknown;
  keptEdited?: unknown;
}

/**
 * A replace the core makes across units (or its undo). The open editor does not reload while
 * it runs and takes the new text as one history step; typing waits until it is done, so no
 * keystroke lands in text that is about to be replaced.
 */
async function rewriteInCore(call: () => Promise<CoreRewrite | null>): Promise<CoreRewrite | null> {
  await flushTerm();
  const editor = mainEditor();
  const unit = openUnitId();
  const release = unit ? holdContentReloads(unit) : () => undefined;
  const wasEditable = editor?.isEditable ?? false;
  editor?.setEditable(false);
  useFindStore.setState({ busy: true });
  try {
    await syncEditorText();
    const answer = await call();
    const content = readOpenContent(answer?.openContent);
    if (editor && content && content.contentId === unit && searchLayerUnit(editor) === unit) {
      applyCoreContent(editor, content.html);
      markSearchBase(editor);
    }
    applyFindState(answer?.state);
    useFindStore.setState({ error: null });
    return answer;
  } catch (error) {
    fail(error);
    return null;
  } finally {
    release();
    if (editor && !editor.isDestroyed && wasEditable) editor.setEditable(true);
    useFindStore.setState({ busy: false });
    redraw();
  }
}

export async function replaceAll(): Promise<void> {
  const answer = await rewriteInCore(api.replaceAllInScope);
  if (answer && typeof answer.message === 'string' && answer.message !== '') {
    showToast(answer.message);
  }
}

export async function undoReplaceAll(): Promise<void> {
  const answer = await rewriteInCore(api.undoLastReplace);
  if (!answer) return;
  const kept = Array.isArray(answer.keptEdited)
    ? answer.keptEdited.filter((t): t is string => typeof t === 'string')
    : [];
  const message = typeof answer.message === 'string' ? answer.message : '';
  if (message !== '' || kept.length > 0) {
    showToast(
      message,
      kept.length > 0 ? `Edited since, kept as written: ${kept.join(', ')}` : undefined,
    );
  }
}

// ----- Saved searches -----------------------------------------------------------------------

export async function saveSearch(name?: string): Promise<void> {
  await flushTerm();
  try {
    const answer = await api.saveCurrentSearch(name);
    applyFindState(answer?.state);
    useFindStore.setState({ error: null });
    if (typeof answer?.message === 'string' && answer.message !== '') showToast(answer.message);
  } catch (error) {
    fail(error);
  }
}

export const loadSavedSearch = (id: string) => {
  useFindStore.setState({ draftTerm: null });
  return run(() => api.loadSavedSearch(id));
};
export const deleteSavedSearch = (id: string) => run(() => api.deleteSavedSearch(id));
export const renameSavedSearch = (id: string, name: string) =>
  run(() => api.renameSavedSearch(id, name));

// ----- Wiring -------------------------------------------------------------------------------

/** The state after connecting; later changes arrive as `findStore.changed`. */
export async function loadFindState(): Promise<void> {
  applyFindState(await api.getFindState());
}

/**
 * Connects the find store to the main editor: the search layer draws from each new state and
 * from the state of the moment when a unit opens; typing in the editor and opening another
 * unit recount.
 */
export function installFind(): () => void {
  setSearchLayerSource(() => {
    const unit = openUnitId();
    return { unit, input: layerInput(useFindStore.getState().state, unit) };
  });
  setSearchLayerEditListener(() => {
    scheduleRecount(EDIT_RECOUNT_DELAY_MS);
  });
  setSearchLayerTracking(() => useFindStore.getState().state.isOpen);
  const stopState = onFindState(() => {
    redraw();
  });
  let shown = openUnitId();
  const stopUnit = useEditorStore.subscribe((s) => {
    const unit = openUnitId(s.state);
    if (unit === shown) return;
    shown = unit;
    const { state } = useFindStore.getState();
    if (unit && state.openContentId !== unit) scheduleRecount();
  });
  const stopEditor = useEditorHandle.subscribe((s, previous) => {
    if (s.editor !== previous.editor) redraw();
  });
  // Another book starts with the bar closed and its own history; the core begins it afresh.
  const stopProject = usePersistenceStore.subscribe((s, previous) => {
    if (s.projectHandle === previous.projectHandle) return;
    useFindStore.setState({
      state: EMPTY_FIND_STATE,
      draftTerm: null,
      draftReplace: null,
      error: null,
      busy: false,
    });
    if (s.projectHandle) {
      loadFindState().catch((error: unknown) => {
        console.warn('[find] The find state did not load:', error);
      });
    }
  });
  return () => {
    stopState();
    stopUnit();
    stopEditor();
    stopProject();
    setSearchLayerSource(() => ({ unit: null, input: NO_MATCHES }));
    setSearchLayerEditListener(() => undefined);
    setSearchLayerTracking(() => true);
    if (termTimer !== null) clearTimeout(termTimer);
    if (recountTimer !== null) clearTimeout(recountTimer);
    termTimer = null;
    recountTimer = null;
  };
}
