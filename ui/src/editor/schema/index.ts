import type { AnyExtension } from '@tiptap/core';
import { Dropcursor, Gapcursor, UndoRedo } from '@tiptap/extensions';
import { contentMarks } from './marks';
import { contentNodes } from './nodes';

export { writeContentHtml } from './writeHtml';
export type { Align } from './attrs';

/** The content schema with the ordinary editing behaviour (history, drop and gap cursors). */
export function contentExtensions(): AnyExtension[] {
  return [...contentNodes, ...contentMarks, UndoRedo, Dropcursor, Gapcursor];
}
