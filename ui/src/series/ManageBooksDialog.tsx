import { useState } from 'react';
import { errorMessage } from '../bridge/errors';
import { Dialog } from '../components/Dialog';
import { FormError } from '../components/FormError';
import { ONLY_BOOK, removeQuestion } from './labels';
import { moveSeriesBook, removeSeriesBook } from './seriesActions';
import { booksByOrder, useSeriesStore } from './seriesStore';

/**
 * "Manage Books…": the books by order, each moved up or down or taken out of the series (after
 * a question). The list follows the core's series state as it changes.
 */
export function ManageBooksDialog({ onClose }: { onClose: () => void }) {
  const books = booksByOrder({ books: useSeriesStore((s) => s.books) });
  const activeBookId = useSeriesStore((s) => s.activeBookId);
  const [asking, setAsking] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  const act = async (action: () => Promise<void>) => {
    setBusy(true);
    setFailure(null);
    try {
      await action();
      setAsking(null);
    } catch (error) {
      setFailure(errorMessage(error));
    } finally {
      setBusy(false);
    }
  };

  const asked = books.find((b) => b.id === asking) ?? null;
  const nameOf = (book: { title: string; dirname: string }) => book.title || book.dirname;

  return (
    <Dialog
      title="Manage Books"
      onClose={onClose}
      dismissible={!busy}
      footer={
        <button type="button" className="button" onClick={onClose} disabled={busy}>
          Done
        </button>
      }
    >
      <ol className="series-books" aria-label="Books of the series">
        {books.map((book, index) => (
          <li key={book.id} className="series-books__row">
            <span className="series-books__title" title={book.problem ?? nameOf(book)}>
              {nameOf(book)}
              {book.id === activeBookId ? (
                <span className="series-books__open"> (open)</span>
              ) : null}
            </span>
            <button
              type="button"
              className="button"
              aria-label={`Move "${nameOf(book)}" up`}
              disabled={busy || index === 0}
              onClick={() => void act(() => moveSeriesBook(book.id, -1))}
            >
              Move Up
            </button>
            <button
              type="button"
              className="button"
              aria-label={`Move "${nameOf(book)}" down`}
              disabled={busy || index === books.length - 1}
              onClick={() => void act(() => moveSeriesBook(book.id, 1))}
            >
              Move Down
            </button>
            <button
              type="button"
              className="button"
              aria-label={`Remove "${nameOf(book)}"`}
              title={books.length < 2 ? ONLY_BOOK : undefined}
              disabled={busy || books.length < 2}
              onClick={() => {
                setFailure(null);
                setAsking(book.id);
              }}
            >
              Remove
            </button>
          </li>
        ))}
      </ol>
      {asked ? (
        <div className="series-books__question" role="alertdialog" aria-label="Remove book">
          <p>{removeQuestion(nameOf(asked))}</p>
          <button
            type="button"
            className="button"
            disabled={busy}
            onClick={() => {
              setAsking(null);
            }}
          >
            Cancel
          </button>
          <button
            type="button"
            className="button button--primary"
            disabled={busy}
            onClick={() => void act(() => removeSeriesBook(asked.id))}
          >
            Remove from Series
          </button>
        </div>
      ) : null}
      <FormError message={failure} />
    </Dialog>
  );
}
