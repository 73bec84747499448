import type { Node as PMNode } from '@tiptap/pm/model';

/**
 * The editor's word count: the document's text with one space between blocks and one for
 * every atom, split at white space, non-empty pieces counted.
 */
export function editorWordCount(doc: PMNode): number {
  return countWords(doc.textBetween(0, doc.content.size, ' ', ' '));
}

/** Plain text split at runs of white space, empty pieces dropped. */
export function countWords(text: string): number {
  let count = 0;
  let inWord = false;
  for (let i = 0; i < text.length; i++) {
    const space = /\s/.test(text.charAt(i));
    if (!space && !inWord) count++;
    inWord = !space;
  }
  return count;
}
