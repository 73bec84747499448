import type { Editor } from '@tiptap/core';
import { create } from 'zustand';
import { countWords } from './wordCount';

export interface ActiveSelection {
  selectionText: string | null;
  selectionRange: { from: number; to: number } | null;
  wordCount: number;
  sceneId: string | null;
}

export const EMPTY_SELECTION: ActiveSelection = {
  selectionText: null,
  selectionRange: null,
  wordCount: 0,
  sceneId: null,
};

export interface EditorHandle {
  /** The main editor while a scene or section is open. */
  editor: Editor | null;
  activeSelection: ActiveSelection;
}

/** The window's one handle on the main editor, read by find, proofreading and rewriting. */
export const useEditorHandle = create<EditorHandle>()(() => ({
  editor: null,
  activeSelection: EMPTY_SELECTION,
}));

/** The selection's text with a blank line between blocks, trimmed. */
export function captureSelection(editor: Editor, sceneId: string | null): ActiveSelection | null {
  const { from, to, empty } = editor.state.selection;
  if (empty) return null;
  const text = editor.state.doc.textBetween(from, to, '\n\n', ' ').trim();
  return {
    selectionText: text === '' ? null : text,
    selectionRange: text === '' ? null : { from, to },
    wordCount: countWords(text),
    sceneId,
  };
}

export function clearActiveSelection(): void {
  useEditorHandle.setState({ activeSelection: EMPTY_SELECTION });
}

const CLEARING_KEYS = new Set([
  'ArrowLeft',
  'ArrowRight',
  'ArrowUp',
  'ArrowDown',
  'Home',
  'End',
  'PageUp',
  'PageDown',
  'Escape',
]);

export function keyClearsSelection(event: KeyboardEvent): boolean {
  return !event.shiftKey && CLEARING_KEYS.has(event.key);
}
