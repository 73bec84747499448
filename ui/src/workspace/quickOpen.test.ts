import { describe, expect, it } from 'vitest';
import type { EditorSnapshot } from '../stores/editorTypes';
import { filterQuickItems, quickItems } from './quickOpenItems';
import { shortenPath } from './paths';

const state = {
  parts: [{ id: 'p', title: 'Book One' }],
  chapters: [{ id: 'c', title: 'The Dark Forest', partId: 'p' }],
  scenes: [{ id: 's', title: 'Morning', chapterId: 'c' }],
  frontMatter: [{ id: 'f', type: 'dedication', category: 'front' }],
  backMatter: [{ id: 'b', type: 'acknowledgments', category: 'back' }],
} as unknown as EditorSnapshot;

describe('quick open', () => {
  it('matches every word against label, detail and type', () => {
    const labels = (query: string) =>
      filterQuickItems(quickItems(state), query).map((i) => i.label);
    expect(labels('ch dark')).toEqual(['The Dark Forest']);
    expect(labels('morn')).toEqual(['Morning']);
    expect(labels('dark scene')).toEqual(['Morning']);
    expect(labels('')).toEqual(['The Dark Forest', 'Morning', 'dedication', 'acknowledgments']);
    expect(labels('back matter')).toEqual(['acknowledgments']);
    expect(labels('front')).toEqual(['dedication']);
    expect(labels('nonsense')).toEqual([]);
  });

  it('lists sections by their type, with their matter as detail', () => {
    expect(
      quickItems(state)
        .slice(2)
        .map((i) => [i.label, i.detail, i.key]),
    ).toEqual([
      ['dedication', 'Front Matter', 'section:f'],
      ['acknowledgments', 'Back Matter', 'section:b'],
    ]);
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
