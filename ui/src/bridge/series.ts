import { invoke } from './index';

export type { SeriesBook, SeriesState } from './types';

export const getSeriesState = () => invoke('seriesStore.getState', {});

/**
 * A new series named `title` in `container`. With `fromOpenProject` the open project is copied
 * in as its first book; the series opens afterwards.
 */
export const createSeries = (title: string, container: string, fromOpenProject: boolean) =>
  invoke('persistenceStore.createSeries', { title, container, fromOpenProject });

/** A new empty book at the end of the open series; it is not opened. */
export const addBookToSeries = (title: string) =>
  invoke('persistenceStore.addBookToSeries', { title });

/** Saves the open book and opens another of the series. */
export const switchBook = (bookId: string) => invoke('persistenceStore.switchBook', { bookId });

/** Forgets a book (its folder stays on disk); the open one is switched away from first. */
export const removeBookFromSeries = (bookId: string) =>
  invoke('persistenceStore.removeBookFromSeries', { bookId });

/** The books in this order; books not named follow them. */
export const reorderBooks = (ids: string[]) => invoke('persistenceStore.reorderBooks', { ids });
