import { create } from 'zustand';
import { listen } from '../bridge';
import { getSeriesState, type SeriesBook, type SeriesState } from '../bridge/series';

const initial: SeriesState = {
  seriesHandle: null,
  seriesId: null,
  seriesTitle: null,
  books: [],
  activeBookId: null,
  problems: [],
};

/** The core's series state as the page mirrors it. */
export const useSeriesStore = create<SeriesState>()(() => ({ ...initial }));

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);

function readBook(value: unknown): SeriesBook | null {
  if (!isObject(value) || typeof value.id !== 'string') return null;
  return {
    id: value.id,
    title: typeof value.title === 'string' ? value.title : '',
    dirname: typeof value.dirname === 'string' ? value.dirname : '',
    order: typeof value.order === 'number' ? value.order : 0,
    problem: textOrNull(value.problem),
  };
}

/** Reads the event's payload field by field: it comes over the bridge and is checked. */
export function readSeriesPayload(payload: unknown): SeriesState | null {
  if (!isObject(payload)) return null;
  const books = Array.isArray(payload.books)
    ? payload.books.map(readBook).filter((b): b is SeriesBook => b !== null)
    : [];
  return {
    seriesHandle: textOrNull(payload.seriesHandle),
    seriesId: textOrNull(payload.seriesId),
    seriesTitle: textOrNull(payload.seriesTitle),
    books,
    activeBookId: textOrNull(payload.activeBookId),
    problems: Array.isArray(payload.problems)
      ? payload.problems.filter((p): p is string => typeof p === 'string')
      : [],
  };
}

export function receiveSeriesState(payload: unknown): void {
  const next = readSeriesPayload(payload);
  if (next) useSeriesStore.setState(next);
}

export function installSeriesMirror(): () => void {
  return listen('seriesStore.changed', receiveSeriesState);
}

/** The first snapshot after connecting; later changes arrive as events. */
export async function loadSeriesState(): Promise<void> {
  receiveSeriesState(await getSeriesState());
}

/** The switcher's entries: the books by `order`, offered only when there is a choice. */
export function switcherBooks(state: Pick<SeriesState, 'books'>): SeriesBook[] {
  if (state.books.length < 2) return [];
  return [...state.books].sort((a, b) => a.order - b.order);
}

/** Every book by `order`. */
export function booksByOrder(state: Pick<SeriesState, 'books'>): SeriesBook[] {
  return [...state.books].sort((a, b) => a.order - b.order);
}

/**
 * The ids by order with `bookId` one place earlier (-1) or later (+1); null when it is already
 * first or last, or not in the series.
 */
export function movedOrder(
  state: Pick<SeriesState, 'books'>,
  bookId: string,
  step: -1 | 1,
): string[] | null {
  const ids = booksByOrder(state).map((b) => b.id);
  const at = ids.indexOf(bookId);
  const to = at + step;
  if (at < 0 || to < 0 || to >= ids.length) return null;
  [ids[at], ids[to]] = [ids[to] as string, ids[at] as string];
  return ids;
}
