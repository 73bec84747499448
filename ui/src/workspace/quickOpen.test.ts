import { describe, expect, it } from 'vitest';
import type { EditorSnapshot } from '../stores/editorTypes';
import { filterQuickItems, quickItems } from './quickOpenItems';
import { shortenPath } from './paths';

const state = {
  parts: [{ id: 'p', title: 'Book One' }],
  chapters: [{ id: 'c', title: 'The Dark Forest', partId: 'p' }],
  scenes: [{ id: 's', title: 'Morning', chapterId: 'c' }],
} as unknown as EditorSnapshot;

describe('quick open', () => {
  it('matches every word against label, detail and type', () => {
    const labels = (query: string) =>
      filterQuickItems(quickItems(state), query).map((i) => i.label);
    expect(labels('ch dark')).toEqual(['The Dark Forest']);
    expect(labels('morn')).toEqual(['Morning']);
    expect(labels('dark scene')).toEqual(['Morning']);
    expect(labels('')).toEqual(['The Dark Forest', 'Morning']);
  });

  it('names the part before the chapter', () => {
    expect(quickItems(state)[0]?.detail).toBe('Book One → Chapter');
  });
});

describe('shortenPath', () => {
  it.each([
    ['/home/a/b', 3, '/home/a/b'],
    ['/home/a/b/c', 3, '~/a/b/c'],
    ['/home/a/b', 2, '~/home/a/b'],
  ])('%s with at most %i segments', (path, limit, expected) => {
    expect(shortenPath(path, limit)).toBe(expected);
  });
});
