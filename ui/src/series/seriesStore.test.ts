import { describe, expect, it } from 'vitest';
import { readSeriesPayload, switcherBooks } from './seriesStore';

const book = (id: string, order: number) => ({ id, title: id, dirname: id, order, problem: null });

describe('the series mirror', () => {
  it('reads a payload field by field and drops what is not a book', () => {
    const state = readSeriesPayload({
      seriesHandle: '/s',
      seriesId: 'x',
      seriesTitle: 'Saga',
      books: [book('a', 0), 7, { title: 'no id' }, { id: 'b', problem: 'Bad folder.' }],
      activeBookId: 'a',
      problems: ['Bad folder.', 3],
    });
    expect(state?.books.map((b) => b.id)).toEqual(['a', 'b']);
    expect(state?.books[1]).toMatchObject({ title: '', order: 0, problem: 'Bad folder.' });
    expect(state?.problems).toEqual(['Bad folder.']);
    expect(readSeriesPayload('series')).toBeNull();
    expect(readSeriesPayload({})).toMatchObject({ seriesHandle: null, books: [] });
  });

  it('offers the switcher only with two or more books, by order', () => {
    expect(switcherBooks({ books: [] })).toEqual([]);
    expect(switcherBooks({ books: [book('only', 0)] })).toEqual([]);
    expect(
      switcherBooks({ books: [book('c', 2), book('a', 0), book('b', 1)] }).map((b) => b.id),
    ).toEqual(['a', 'b', 'c']);
  });
});
