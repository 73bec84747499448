import { describe, expect, it } from 'vitest';
import { DEFAULT_LABELS } from '../tree/model';
import { countRows, readImportResult, warningsHeading, wordsDetected } from './summary';

describe('import summary', () => {
  it('reads the core answer and shows what was found under the structural labels', () => {
    const result = readImportResult({
      wordCount: 123456,
      parts: 1,
      chapters: 12,
      scenes: 0,
      frontMatter: 2,
      backMatter: 0,
      warnings: ['Content before the first chapter heading was placed in an untitled chapter.', 7],
      suggestedTitle: 'The Storm',
    });
    expect(wordsDetected(result)).toBe('123,456 words detected');
    expect(result.warnings).toHaveLength(1);
    expect(result.suggestedTitle).toBe('The Storm');
    const labels = { ...DEFAULT_LABELS, part: 'Book', parts: 'Books' };
    expect(countRows(result, labels).map((row) => `${row.count} ${row.label}`)).toEqual([
      '1 Book',
      '12 Chapters',
      '2 Front Matter Artifacts',
    ]);
  });

  it('counts anything malformed as nothing', () => {
    const result = readImportResult({ wordCount: 'many', chapters: -3, warnings: 'x' });
    expect(result).toEqual({
      wordCount: 0,
      parts: 0,
      chapters: 0,
      scenes: 0,
      frontMatter: 0,
      backMatter: 0,
      warnings: [],
      suggestedTitle: '',
    });
    expect(countRows(result, DEFAULT_LABELS)).toEqual([]);
    expect(readImportResult(null).wordCount).toBe(0);
  });

  it.each([
    [1, '1 Warning'],
    [2, '2 Warnings'],
    [0, '0 Warnings'],
  ])('%i warnings are headed %s', (n, heading) => {
    expect(warningsHeading(n)).toBe(heading);
  });
});
