import { Extension, type Editor } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import type { ProofreadFinding } from '../bridge/types';
import { dispatchAsOwnStep, isCoreContentStep } from '../editor/coreContent';
import { blockRangeToPositions, textblockStarts } from '../editor/searchLayer';
import { categoryLabel } from './categories';

/** A hard break and an inline atom are one unit each, as in the core's block texts. */
const leafText = (leaf: PMNode): string => (leaf.type.name === 'hardBreak' ? '\n' : '\uFFFC');

/** Every textblock's text as the core reads it, in document order. */
export function blockTexts(doc: PMNode): string[] {
  const out: string[] = [];
  doc.descendants((node) => {
    if (node.isTextblock) {
      out.push(node.textBetween(0, node.content.size, '', leafText));
      return false;
    }
    return true;
  });
  return out;
}

/** Curly quotes, dashes and ellipses as their plain forms, lower-cased. */
export function typographicKey(text: string): string {
  return text
    .replace(/[\u2018\u2019\u201A\u2032]/g, "'")
    .replace(/[\u201C\u201D\u201E\u2033]/g, '"')
    .replace(/[\u2013\u2014]/g, '-')
    .replace(/\u2026/g, '...')
    .toLowerCase();
}

export interface DocRange {
  from: number;
  to: number;
}

const textAt = (doc: PMNode, range: DocRange): string =>
  doc.textBetween(range.from, range.to, '\n', leafText);

const WORD_CHAR = /[\p{L}\p{N}]/u;

/** Whether the match at `at` is a whole piece of text: "a" never matches inside "apple". */
function onBoundaries(text: string, at: number, span: string): boolean {
  const before = text.charAt(at - 1);
  const after = text.charAt(at + span.length);
  if (WORD_CHAR.test(span.charAt(0)) && before !== '' && WORD_CHAR.test(before)) return false;
  if (WORD_CHAR.test(span.charAt(span.length - 1)) && after !== '' && WORD_CHAR.test(after)) {
    return false;
  }
  return true;
}

/** The first whole occurrence of `span` inside one textblock, exactly or ignoring case. */
export function searchSpan(doc: PMNode, span: string, ignoreCase: boolean): DocRange | null {
  if (!span) return null;
  const needle = ignoreCase ? span.toLowerCase() : span;
  let found: DocRange | null = null;
  doc.descendants((node, pos) => {
    if (found) return false;
    if (!node.isTextblock) return true;
    const text = node.textBetween(0, node.content.size, '', leafText);
    const haystack = ignoreCase ? text.toLowerCase() : text;
    for (let at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + 1)) {
      if (onBoundaries(text, at, span)) {
        found = { from: pos + 1 + at, to: pos + 1 + at + span.length };
        break;
      }
    }
    return false;
  });
  return found;
}

/**
 * Where a finding stands in the document: spelling by its positions; grammar and style by their
 * offsets when the text there still reads as the span (model offsets are often wrong); else the
 * first exact occurrence of the span; else one ignoring case.
 */
export function resolveFinding(doc: PMNode, finding: ProofreadFinding): DocRange | null {
  if (finding.blockRange) {
    const at = blockRangeToPositions(doc, textblockStarts(doc), finding.blockRange);
    if (at && at.to > at.from) {
      if (finding.layer === 'spelling') return at;
      if (typographicKey(textAt(doc, at)) === typographicKey(finding.span)) return at;
    }
  }
  return searchSpan(doc, finding.span, false) ?? searchSpan(doc, finding.span, true);
}

interface LayerState {
  decorations: DecorationSet;
}

const layerKey = new PluginKey<LayerState>('proofreadLayer');

type LayerMeta = { findings: readonly ProofreadFinding[] };

let source: () => readonly ProofreadFinding[] = () => [];
let onEdit: () => void = () => undefined;

/** What a fresh editor state draws: the panel's findings while it is open, else none. */
export function setProofreadLayerSource(read: () => readonly ProofreadFinding[]): void {
  source = read;
}

/** Called after every transaction in which the author changed the document. */
export function setProofreadEditListener(listener: () => void): void {
  onEdit = listener;
}

function build(doc: PMNode, findings: readonly ProofreadFinding[]): DecorationSet {
  const seen = new Set<string>();
  const decorations: Decoration[] = [];
  for (const finding of findings) {
    const at = resolveFinding(doc, finding);
    if (!at) continue;
    // The author may have fixed it since: a range that no longer reads as the span is skipped.
    if (typographicKey(textAt(doc, at)) !== typographicKey(finding.span)) continue;
    const key = `${String(at.from)}:${String(at.to)}`;
    if (seen.has(key)) continue;
    seen.add(key);
    decorations.push(
      Decoration.inline(
        at.from,
        at.to,
        {
          class: `proofread-marker proofread-marker-${finding.severity}`,
          title: `${categoryLabel(finding.category)}: ${finding.message}`,
        },
        { id: finding.id },
      ),
    );
  }
  return DecorationSet.create(doc, decorations);
}

function apply(tr: Transaction, value: LayerState, state: EditorState): LayerState {
  const meta = tr.getMeta(layerKey) as LayerMeta | undefined;
  if (meta) return { decorations: build(state.doc, meta.findings) };
  if (!tr.docChanged) return value;
  return { decorations: value.decorations.map(tr.mapping, tr.doc) };
}

export const ProofreadLayer = Extension.create({
  name: 'proofreadLayer',
  addProseMirrorPlugins() {
    return [
      new Plugin<LayerState>({
        key: layerKey,
        state: {
          init: (_config, state) => ({ decorations: build(state.doc, source()) }),
          apply: (tr, value, _old, state) => apply(tr, value, state),
        },
        appendTransaction: (transactions) => {
          if (transactions.some((tr) => tr.docChanged && !isCoreContentStep(tr))) onEdit();
          return null;
        },
        props: {
          decorations: (state) => layerKey.getState(state)?.decorations ?? DecorationSet.empty,
        },
      }),
    ];
  },
});

/** Redraws the markers from `findings` (none while the panel is closed). */
export function showProofreadMarkers(editor: Editor, findings: readonly ProofreadFinding[]): void {
  if (editor.isDestroyed) return;
  editor.view.dispatch(editor.state.tr.setMeta(layerKey, { findings }));
}

/** The marked range of a finding, moved along with the author's edits since it was drawn. */
function markedRange(state: EditorState, id: string): DocRange | null {
  const set = layerKey.getState(state)?.decorations;
  const found = set?.find(undefined, undefined, (data) => (data as { id?: string }).id === id);
  const first = found?.[0];
  return first ? { from: first.from, to: first.to } : null;
}

/** Where a fix goes: where the span still stands, else its first exact occurrence. */
function fixRange(editor: Editor, finding: ProofreadFinding): DocRange | null {
  const { doc } = editor.state;
  const candidate = markedRange(editor.state, finding.id) ?? resolveFinding(doc, finding);
  if (candidate && textAt(doc, candidate) === finding.span) return candidate;
  return searchSpan(doc, finding.span, false);
}

/**
 * Applies the fixes that still match as one undoable edit, last position first; answers the
 * ids of those applied. A finding without a replacement, or whose span is gone, is left.
 */
export function applyFixes(editor: Editor, findings: readonly ProofreadFinding[]): string[] {
  const planned: { range: DocRange; finding: ProofreadFinding; text: string }[] = [];
  for (const finding of findings) {
    const text = finding.replacement ?? finding.replacements[0];
    if (text === undefined) continue;
    const range = fixRange(editor, finding);
    if (!range) continue;
    if (planned.some((p) => p.range.from < range.to && range.from < p.range.to)) continue;
    planned.push({ range, finding, text });
  }
  if (planned.length === 0) return [];
  planned.sort((a, b) => b.range.from - a.range.from);
  let tr = editor.state.tr;
  for (const { range, text } of planned) tr = tr.insertText(text, range.from, range.to);
  dispatchAsOwnStep(editor, tr);
  return planned.map((p) => p.finding.id);
}

/** Selects the finding's text without the editor's own scrolling, then centres it smoothly. */
export function revealFinding(editor: Editor, finding: ProofreadFinding): boolean {
  const range = markedRange(editor.state, finding.id) ?? resolveFinding(editor.state.doc, finding);
  if (!range) return false;
  editor.commands.setTextSelection(range);
  const dom = editor.view.domAtPos(range.from);
  const element = dom.node instanceof Element ? dom.node : dom.node.parentElement;
  element?.scrollIntoView({ behavior: 'smooth', block: 'center' });
  return true;
}
