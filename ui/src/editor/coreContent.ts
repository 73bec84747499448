import type { Editor } from '@tiptap/core';
import { closeHistory } from '@tiptap/pm/history';
import type { Transaction } from '@tiptap/pm/state';
import { parseContent } from './schema/load';

/**
 * Content the core rewrote itself (a replace across the book, or its undo) reaches the open
 * editor as one history step rather than as a reload, so the author's undo history survives.
 * The core already holds that text, so the step is not sent back, and the mirror's echo of it
 * must not reload the editor either.
 */
const CORE_CONTENT = 'folioCoreContent';

const holds = new Map<string, number>();
/** The core's echo comes right after its answer; an older entry is a coincidence. */
const EXPECT_MS = 2000;
let expected: { html: string; until: number }[] = [];

/** While held, a change of this unit's stored content does not reload the main editor. */
export function holdContentReloads(unitId: string): () => void {
  holds.set(unitId, (holds.get(unitId) ?? 0) + 1);
  let released = false;
  return () => {
    if (released) return;
    released = true;
    const left = (holds.get(unitId) ?? 1) - 1;
    if (left > 0) holds.set(unitId, left);
    else holds.delete(unitId);
  };
}

/** Whether the stored content that just arrived should leave the main editor as it is. */
export function keepsEditorContent(unitId: string | undefined, content: string): boolean {
  if (unitId === undefined) return false;
  if (holds.has(unitId)) return true;
  const now = Date.now();
  expected = expected.filter((entry) => entry.until > now);
  const at = expected.findIndex((entry) => entry.html === content);
  if (at < 0) return false;
  expected.splice(0, at + 1);
  return true;
}

export function isCoreContentStep(transaction: Transaction): boolean {
  return transaction.getMeta(CORE_CONTENT) === true;
}

/**
 * Makes the editor show `html` in one undoable step that replaces only the part that differs,
 * so the caret and the text around the change stay where they were. False when nothing changed.
 */
export function applyCoreContent(editor: Editor, html: string): boolean {
  if (editor.isDestroyed) return false;
  expected.push({ html, until: Date.now() + EXPECT_MS });
  if (expected.length > 10) expected.shift();
  const current = editor.state.doc;
  const next = parseContent(html, editor.schema);
  const start = current.content.findDiffStart(next.content);
  if (start === null) return false;
  const ends = current.content.findDiffEnd(next.content);
  let endA = ends?.a ?? current.content.size;
  let endB = ends?.b ?? next.content.size;
  // Repeated text at the edge of the change lets the two ends overlap the start.
  const overlap = start - Math.min(endA, endB);
  if (overlap > 0) {
    endA += overlap;
    endB += overlap;
  }
  const tr = editor.state.tr.replace(start, endA, next.slice(start, endB));
  dispatchAsOwnStep(editor, tr.setMeta(CORE_CONTENT, true));
  return true;
}

/**
 * Dispatches an edit that one undo takes back on its own: it joins neither the typing just
 * before it nor the typing just after.
 */
export function dispatchAsOwnStep(editor: Editor, tr: Transaction): void {
  editor.view.dispatch(closeHistory(tr));
  editor.view.dispatch(closeHistory(editor.state.tr));
}
