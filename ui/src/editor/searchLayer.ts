import { Extension, type Editor } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Mapping } from '@tiptap/pm/transform';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { isCoreContentStep } from './coreContent';

/** A range as the core names it: a textblock's index and UTF-16 offsets in that block. */
export interface BlockRange {
  block: number;
  start: number;
  end: number;
}

/** What the layer draws: every match of the open unit, and the current one if it is here. */
export interface SearchLayerInput {
  matches: readonly BlockRange[];
  active: BlockRange | null;
}

export const NO_MATCHES: SearchLayerInput = { matches: [], active: null };

interface LayerState {
  /** The unit (scene or section) this editor state was opened with. */
  unit: string | null;
  decorations: DecorationSet;
  /** The document the core's ranges describe: the text it was last sent. */
  base: PMNode;
  /** From `base` to the current document, so ranges stay on their text while the author types. */
  mapping: Mapping;
  /** Whether the last transaction changed the document. */
  edited: boolean;
}

type LayerMeta = { kind: 'checkpoint' } | { kind: 'input'; input: SearchLayerInput };

const layerKey = new PluginKey<LayerState>('searchLayer');

export interface SearchLayerSource {
  unit: string | null;
  input: SearchLayerInput;
}

// A fresh editor state (a unit was opened) asks here for what to draw; the find store answers.
let source: () => SearchLayerSource = () => ({ unit: null, input: NO_MATCHES });
let onAuthorEdit: () => void = () => undefined;

/** Who supplies the layer's input when an editor state starts. */
export function setSearchLayerSource(read: () => SearchLayerSource): void {
  source = read;
}

let tracking: () => boolean = () => true;

/**
 * Whether ranges from the core may still arrive. While not (the find bar is closed), the
 * current text is the base and no mapping piles up over a long writing session.
 */
export function setSearchLayerTracking(isTracking: () => boolean): void {
  tracking = isTracking;
}

/** Called after every transaction that changed the document. */
export function setSearchLayerEditListener(listener: () => void): void {
  onAuthorEdit = listener;
}

/** The start position of every textblock, in document order (the core's block numbering). */
export function textblockStarts(doc: PMNode): number[] {
  const starts: number[] = [];
  doc.descendants((node, pos) => {
    if (node.isTextblock) {
      starts.push(pos);
      return false;
    }
    return true;
  });
  return starts;
}

/**
 * The document positions of a block range, or null when the block does not exist or the
 * offsets fall outside it. A hard break or an inline atom is one unit, as in the document.
 */
export function blockRangeToPositions(
  doc: PMNode,
  starts: readonly number[],
  range: BlockRange,
): { from: number; to: number } | null {
  const { block, start, end } = range;
  if (!Number.isInteger(block) || !Number.isInteger(start) || !Number.isInteger(end)) return null;
  const pos = starts[block];
  if (pos === undefined || start < 0 || end < start) return null;
  const node = doc.nodeAt(pos);
  if (!node?.isTextblock || end > node.content.size) return null;
  return { from: pos + 1 + start, to: pos + 1 + end };
}

const sameRange = (a: BlockRange, b: BlockRange) =>
  a.block === b.block && a.start === b.start && a.end === b.end;

function build(doc: PMNode, input: SearchLayerInput): DecorationSet {
  const starts = textblockStarts(doc);
  const found: Decoration[] = [];
  for (const range of input.matches) {
    if (input.active && sameRange(range, input.active)) continue;
    const at = blockRangeToPositions(doc, starts, range);
    // An empty match is never drawn.
    if (at && at.to > at.from) {
      found.push(Decoration.inline(at.from, at.to, { class: 'search-match' }));
    }
  }
  if (input.active) {
    const at = blockRangeToPositions(doc, starts, input.active);
    if (at && at.to > at.from) {
      found.push(Decoration.inline(at.from, at.to, { class: 'search-match search-match-active' }));
    }
  }
  return DecorationSet.create(doc, found);
}

function fresh(state: EditorState): LayerState {
  const { unit, input } = source();
  return {
    unit,
    decorations: build(state.doc, input),
    base: state.doc,
    mapping: new Mapping(),
    edited: false,
  };
}

function apply(tr: Transaction, value: LayerState): LayerState {
  const meta = tr.getMeta(layerKey) as LayerMeta | undefined;
  let next = value;
  if (tr.docChanged) {
    const track = tracking();
    next = {
      unit: value.unit,
      decorations: value.decorations.map(tr.mapping, tr.doc),
      base: track ? value.base : tr.doc,
      mapping: track ? new Mapping([...value.mapping.maps, ...tr.mapping.maps]) : new Mapping(),
      // Text the core wrote itself needs no recount; the author's typing does.
      edited: !isCoreContentStep(tr),
    };
  } else if (value.edited) {
    next = { ...value, edited: false };
  }
  if (meta?.kind === 'checkpoint') {
    next = { ...next, base: tr.doc, mapping: new Mapping() };
  } else if (meta?.kind === 'input') {
    const decorations = build(next.base, meta.input).map(next.mapping, tr.doc);
    next = { ...next, decorations };
  }
  return next;
}

/**
 * The search layer: `search-match` on every match of the open unit and `search-match-active`
 * on the current one. The ranges come from the core and describe the text it was last sent;
 * until the next answer they are mapped through the author's typing.
 */
export const SearchLayer = Extension.create({
  name: 'searchLayer',
  addProseMirrorPlugins() {
    return [
      new Plugin<LayerState>({
        key: layerKey,
        state: { init: (_config, state) => fresh(state), apply },
        props: {
          decorations: (state) => layerKey.getState(state)?.decorations ?? DecorationSet.empty,
        },
        view: () => ({
          update: (view, previous) => {
            if (view.state.doc !== previous.doc && layerKey.getState(view.state)?.edited) {
              onAuthorEdit();
            }
          },
        }),
      }),
    ];
  },
});

function dispatchMeta(editor: Editor, meta: LayerMeta): void {
  if (editor.isDestroyed || !layerKey.getState(editor.state)) return;
  editor.view.dispatch(editor.state.tr.setMeta(layerKey, meta).setMeta('addToHistory', false));
}

/** The editor's text was just sent to the core: ranges in the next answers describe this text. */
export function markSearchBase(editor: Editor): void {
  dispatchMeta(editor, { kind: 'checkpoint' });
}

/** Draws the matches of `unit`; an editor that shows another unit is left as it is. */
export function drawSearchMatches(editor: Editor, unit: string | null, input: SearchLayerInput) {
  if (editor.isDestroyed || layerKey.getState(editor.state)?.unit !== unit) return;
  dispatchMeta(editor, { kind: 'input', input });
}

/** The unit the editor's search layer belongs to. */
export function searchLayerUnit(editor: Editor): string | null {
  return editor.isDestroyed ? null : (layerKey.getState(editor.state)?.unit ?? null);
}

/**
 * Where a range the core named lies in the current document: found in the text the core saw
 * and carried through the edits since. Null when the block is gone or the range was deleted.
 */
export function currentPositions(
  editor: Editor,
  range: BlockRange,
  { strict = true }: { strict?: boolean } = {},
): { from: number; to: number } | null {
  const layer = layerKey.getState(editor.state);
  if (!layer) return null;
  const at = blockRangeToPositions(layer.base, textblockStarts(layer.base), range);
  if (!at) return null;
  const from = layer.mapping.mapResult(at.from, 1);
  const to = layer.mapping.mapResult(at.to, -1);
  if (strict && (from.deleted || to.deleted)) return null;
  if (to.pos < from.pos) return null;
  return { from: from.pos, to: to.pos };
}

/**
 * The block range of the text between two positions, cut at the end of the block `from` lies
 * in (a range is one block's); null when nothing of it is text of one block.
 */
export function blockRangeAt(doc: PMNode, from: number, to: number): BlockRange | null {
  const $from = doc.resolve(from);
  if (!$from.parent.isTextblock) return null;
  const block = textblockStarts(doc).indexOf($from.before());
  if (block < 0) return null;
  const start = $from.parentOffset;
  const end = Math.min(to - $from.start(), $from.parent.content.size);
  return end > start ? { block, start, end } : null;
}

/** The block range of a selection that starts and ends in one textblock, in the current text. */
export function selectionBlockRange(state: EditorState): BlockRange | null {
  const { $from, $to, empty } = state.selection;
  if (empty || $from.parent !== $to.parent) return null;
  return blockRangeAt(state.doc, $from.pos, $to.pos);
}

/**
 * A range the core holds (the captured selection) carried through the author's edits since
 * the core last saw the text, as a range of the current text; what of it was deleted is gone.
 */
export function mapBlockRange(editor: Editor, range: BlockRange): BlockRange | null {
  const at = currentPositions(editor, range, { strict: false });
  return at ? blockRangeAt(editor.state.doc, at.from, at.to) : null;
}
