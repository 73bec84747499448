import type { Node as PMNode } from '@tiptap/pm/model';

/**
 * The editor's word count: the document's text with one space between blocks and one for
 * every atom, split at white space, non-empty pieces counted.
 */
export function editorWordCount(doc: PMNode): number {
  return countWords(doc.textBetween(0, doc.content.size, ' ', ' '));
}

/**
 * White space that separates words: Unicode White_Space without the no-break spaces (U+00A0,
 * U+2007, U+202F), which join "Mr. Smith" into one unit of layout but keep both words. The
 * core counts with the same rule, and both pass tests/fixtures/word_counts.json.
 */
const SEPARATOR = /[\t\n\v\f\r \u0085\u1680\u2000-\u2006\u2008-\u200a\u2028\u2029\u205f\u3000]/;
const NO_BREAK = /[\u00a0\u2007\u202f]/;

/** Plain text split at runs of white space; a piece of no-break spaces only is no word. */
export function countWords(text: string): number {
  let count = 0;
  let inWord = false;
  let wordHasText = false;
  for (let i = 0; i < text.length; i++) {
    const ch = text.charAt(i);
    if (SEPARATOR.test(ch)) {
      if (inWord && wordHasText) count++;
      inWord = false;
      wordHasText = false;
      continue;
    }
    inWord = true;
    if (!NO_BREAK.test(ch)) wordHasText = true;
  }
  if (inWord && wordHasText) count++;
  return count;
}
