import { useState } from 'react';
import { errorMessage } from '../bridge/errors';
import { Dialog } from '../components/Dialog';
import { FormError } from '../components/FormError';
import { addAndOpenBook } from './seriesActions';

/** "Add Book…": a title; the new book joins the series at its end and opens. */
export function AddBookDialog({ onClose }: { onClose: () => void }) {
  const [title, setTitle] = useState('');
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const canAdd = title.trim() !== '' && !busy;

  const add = async () => {
    if (!canAdd) return;
    setBusy(true);
    setFailure(null);
    try {
      await addAndOpenBook(title.trim());
      onClose();
    } catch (error) {
      setFailure(errorMessage(error));
      setBusy(false);
    }
  };

  return (
    <Dialog
      title="Add Book"
      onClose={onClose}
      dismissible={!busy}
      footer={
        <>
          <button type="button" className="button" onClick={onClose} disabled={busy}>
            Cancel
          </button>
          <button
            type="button"
            className="button button--primary"
            disabled={!canAdd}
            onClick={() => void add()}
          >
            Add Book
          </button>
        </>
      }
    >
      <form
        className="form"
        onSubmit={(event) => {
          event.preventDefault();
          void add();
        }}
      >
        <label className="form__field">
          <span className="form__label">Book title</span>
          <input
            className="input"
            data-autofocus
            placeholder="My Book Title"
            value={title}
            onChange={(event) => {
              setTitle(event.target.value);
            }}
          />
        </label>
        <FormError message={failure} />
        <button type="submit" hidden />
      </form>
    </Dialog>
  );
}
