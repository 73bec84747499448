import { errorMessage } from '../bridge/errors';
import {
  addBookToSeries,
  createSeries,
  removeBookFromSeries,
  reorderBooks,
  switchBook,
} from '../bridge/series';
import { flushPendingEdits } from '../editor';
import { useDialogStore } from '../stores/dialogStore';
import { movedOrder, useSeriesStore } from './seriesStore';

/** Opens another book of the series; what the editor holds is pushed to the core first. */
export async function openSeriesBook(bookId: string): Promise<boolean> {
  try {
    await flushPendingEdits();
    return await switchBook(bookId);
  } catch (error) {
    useDialogStore
      .getState()
      .showNotice({ title: 'The book could not be opened', message: errorMessage(error) });
    return false;
  }
}

/** A new book at the end of the series, then opened. Throws the core's sentence on failure. */
export async function addAndOpenBook(title: string): Promise<void> {
  const book = await addBookToSeries(title);
  await openSeriesBook(book.id);
}

/** The open project copied into a new series, which then opens. */
export async function makeSeriesFromProject(title: string, container: string): Promise<void> {
  await flushPendingEdits();
  await createSeries(title, container, true);
}

/**
 * Takes a book out of the series (its folder stays). When it is the open one, the core opens
 * another first, so what the editor holds is pushed to the core before. Throws the core's
 * sentence on failure.
 */
export async function removeSeriesBook(bookId: string): Promise<void> {
  await flushPendingEdits();
  await removeBookFromSeries(bookId);
}

/** Moves a book one place earlier or later; nothing at either end. */
export async function moveSeriesBook(bookId: string, step: -1 | 1): Promise<void> {
  const ids = movedOrder(useSeriesStore.getState(), bookId, step);
  if (ids) await reorderBooks(ids);
}
