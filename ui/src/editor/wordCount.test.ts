import { describe, expect, it } from 'vitest';
import table from '../../../tests/fixtures/word_counts.json';
import { countWords } from './wordCount';

// The core reads the same table, so the status bar, the session and the saved counts agree.
describe('countWords', () => {
  it.each(table.map((c) => [c.name, c.text, c.words] as const))('%s', (_name, text, words) => {
    expect(countWords(text)).toBe(words);
  });
});
