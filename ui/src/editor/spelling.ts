import { Extension, type Editor } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import { DISCONNECTED, isBridgeError } from '../bridge/errors';
import { checkParagraphs, clearSpelling } from '../bridge/spelling';
import type { SpellCheckState, SpellFinding, SpellingMark, SpellParagraph } from '../bridge/types';
import { allFindings, spellingActive, useSpellingStore } from './spellingStore';
import './spelling.css';

/** How long typing must pause before the changed blocks go to the checker. */
export const CHECK_DELAY_MS = 400;

/** Logs a failed call, except a lost connection: the page says that itself, once. */
const reportFailure = (prefix: string) => (error: unknown) => {
  if (isBridgeError(error) && error.code === DISCONNECTED) return;
  console.error(prefix, error);
};

/** Stands for a hard break or an inline atom: one position, and never part of a word. */
const LEAF_TEXT = '\ufffc';

interface LayerState {
  decorations: DecorationSet;
  /** What the decorations were built from: a new result, a switch or readiness rebuilds. */
  drawn: { version: number; active: boolean } | null;
  /** A new editor state (a scene or section opened) starts a new round of checking. */
  opened: object;
}

type LayerMeta = { kind: 'draw'; state: SpellCheckState | null };

const layerKey = new PluginKey<LayerState>('spellingLayer');

/** Every textblock as the checker gets it: key and start are document positions. */
export function spellParagraphs(doc: PMNode): SpellParagraph[] {
  const out: SpellParagraph[] = [];
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    out.push({
      key: pos,
      text: node.textBetween(0, node.content.size, undefined, LEAF_TEXT),
      startPos: pos + 1,
    });
    return false;
  });
  return out;
}

const sameWord = (doc: PMNode, from: number, to: number, word: string) =>
  doc.textBetween(from, to, undefined, LEAF_TEXT).toLowerCase() === word.toLowerCase();

/** The word a marker was drawn for (kept in the decoration's own data). */
const markedWord = (d: Decoration): string | undefined => (d.spec as { word?: string }).word;

function marker(finding: SpellFinding): Decoration {
  return Decoration.inline(
    finding.from,
    finding.to,
    { class: 'spelling-marker', 'data-spelling-word': finding.word },
    { word: finding.word },
  );
}

/**
 * The marks for the checker's findings: none while checking is off or not ready; a finding
 * that is ignored, empty, outside the document or no longer over its word is left out.
 */
export function buildSpelling(doc: PMNode, state: SpellCheckState | null): DecorationSet {
  const found = shownFindings(doc, state);
  return found.length ? DecorationSet.create(doc, found.map(marker)) : DecorationSet.empty;
}

/** The findings the layer draws, in document order (see buildSpelling). */
export function shownFindings(doc: PMNode, state: SpellCheckState | null): SpellFinding[] {
  if (!state || !spellingActive(state)) return [];
  const ignored = new Set(state.ignoredWords);
  const size = doc.content.size;
  return allFindings(state).filter(
    (f) =>
      !ignored.has(f.word.toLowerCase()) &&
      f.from >= 0 &&
      f.to <= size &&
      f.to > f.from &&
      sameWord(doc, f.from, f.to, f.word),
  );
}

/**
 * The drawn findings as the proofreading panel lists them: the textblock's index in document
 * order and the UTF-16 offset inside it (a hard break or an atom counts one, as positions do).
 */
export function spellingMarks(doc: PMNode, state: SpellCheckState | null): SpellingMark[] {
  const findings = shownFindings(doc, state);
  if (findings.length === 0) return [];
  const starts: number[] = [];
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    starts.push(pos + 1);
    return false;
  });
  const marks: SpellingMark[] = [];
  let block = 0;
  for (const f of findings) {
    while (block + 1 < starts.length && (starts[block + 1] ?? 0) <= f.from) block += 1;
    const start = starts[block];
    if (start === undefined || f.from < start) continue;
    marks.push({ block, offset: f.from - start, length: f.to - f.from, word: f.word });
  }
  return marks;
}

/** Moves the marks with an edit and drops those whose text the edit changed. */
export function mapSpelling(tr: Transaction, decorations: DecorationSet): DecorationSet {
  let mapped = decorations.map(tr.mapping, tr.doc);
  const touched: Decoration[] = [];
  tr.mapping.maps.forEach((map, index) => {
    const rest = tr.mapping.slice(index + 1);
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      const from = rest.map(newStart, -1);
      const to = rest.map(newEnd, 1);
      touched.push(...mapped.find(Math.max(0, from - 1), to + 1));
    });
  });
  const stale = touched.filter((d) => {
    const word = markedWord(d);
    return d.to <= d.from || !word || !sameWord(tr.doc, d.from, d.to, word);
  });
  if (stale.length) mapped = mapped.remove(stale);
  return mapped;
}

function drawnOf(state: SpellCheckState | null): LayerState['drawn'] {
  return state ? { version: state._version, active: spellingActive(state) } : null;
}

function apply(tr: Transaction, value: LayerState): LayerState {
  const meta = tr.getMeta(layerKey) as LayerMeta | undefined;
  if (meta?.kind === 'draw') {
    return { ...value, decorations: buildSpelling(tr.doc, meta.state), drawn: drawnOf(meta.state) };
  }
  if (!tr.docChanged) return value;
  return { ...value, decorations: mapSpelling(tr, value.decorations) };
}

function needsRebuild(layer: LayerState, state: SpellCheckState | null): boolean {
  const next = drawnOf(state);
  if (!next || !layer.drawn) return next !== layer.drawn;
  return next.version !== layer.drawn.version || next.active !== layer.drawn.active;
}

class SpellingView {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private opened: object | null = null;
  private readonly stop: () => void;

  constructor(private readonly view: EditorView) {
    this.stop = useSpellingStore.subscribe((next, previous) => {
      this.redraw();
      const became = spellingActive(next.state) && !spellingActive(previous.state);
      if (became) this.schedule(0);
    });
    this.update(view, null);
  }

  update(view: EditorView, previous: EditorState | null): void {
    const layer = layerKey.getState(view.state);
    if (!layer) return;
    if (layer.opened !== this.opened) {
      // Another scene or section: nothing of the last one's findings applies.
      this.opened = layer.opened;
      if (!spellingActive(useSpellingStore.getState().state)) return;
      clearSpelling()
        .catch(reportFailure('[SpellCheck] Clearing the findings failed:'))
        .finally(() => {
          this.schedule(0);
        });
      return;
    }
    if (previous && view.state.doc !== previous.doc) this.schedule(CHECK_DELAY_MS);
    this.redraw();
  }

  destroy(): void {
    if (this.timer) clearTimeout(this.timer);
    this.stop();
  }

  private redraw(): void {
    const layer = layerKey.getState(this.view.state);
    const { state } = useSpellingStore.getState();
    if (!layer || !needsRebuild(layer, state)) return;
    // Drawing from inside an update would nest dispatches: wait for the current one to end.
    queueMicrotask(() => {
      const current = layerKey.getState(this.view.state);
      if (!current || this.view.isDestroyed || !needsRebuild(current, state)) return;
      this.view.dispatch(
        this.view.state.tr
          .setMeta(layerKey, { kind: 'draw', state })
          .setMeta('addToHistory', false),
      );
    });
  }

  private schedule(delay: number): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      if (this.view.isDestroyed || !spellingActive(useSpellingStore.getState().state)) return;
      checkParagraphs(spellParagraphs(this.view.state.doc)).catch(
        reportFailure('[SpellCheck] Checking failed:'),
      );
    }, delay);
  }
}

/**
 * The spelling layer: `spelling-marker` with `data-spelling-word` on each misspelled word of
 * the open scene or section. Rebuilt only when the checker's results, its switch or its
 * readiness change; in between the marks move with the author's edits.
 */
export const SpellingLayer = Extension.create({
  name: 'spellingLayer',
  addProseMirrorPlugins() {
    return [
      new Plugin<LayerState>({
        key: layerKey,
        state: {
          // A newly opened unit shows nothing of the last one's findings; its own come with the
          // next result.
          init: () => ({
            decorations: DecorationSet.empty,
            drawn: drawnOf(useSpellingStore.getState().state),
            opened: {},
          }),
          apply,
        },
        props: {
          decorations: (state) => layerKey.getState(state)?.decorations ?? DecorationSet.empty,
        },
        view: (view) => new SpellingView(view),
      }),
    ];
  },
});

/** The marked word at a document position, if a spelling mark covers it. */
export function spellingMarkAt(
  state: EditorState,
  pos: number,
): { from: number; to: number; word: string } | null {
  const layer = layerKey.getState(state);
  if (!layer) return null;
  for (const d of layer.decorations.find(pos, pos)) {
    const word = markedWord(d);
    if (word && d.from <= pos && pos <= d.to) return { from: d.from, to: d.to, word };
  }
  return null;
}

/** The marked word under the pointer (not at the caret), if any. */
export function spellingMarkAtPoint(
  editor: Editor,
  x: number,
  y: number,
): { from: number; to: number; word: string } | null {
  const at = editor.view.posAtCoords({ left: x, top: y });
  return at ? spellingMarkAt(editor.state, at.pos) : null;
}

/** Replaces the marked range with a suggestion: one undoable edit, and the editor has focus. */
export function replaceWord(editor: Editor, from: number, to: number, replacement: string): void {
  const { view } = editor;
  view.dispatch(view.state.tr.insertText(replacement, from, to));
  view.focus();
}
