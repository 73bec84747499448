import { useState } from 'react';
import { Dialog } from '../components/Dialog';
import { DialogActions, useDialogAction } from '../components/dialogAction';
import { FormError } from '../components/FormError';
import { addAndOpenBook } from './seriesActions';

/** "Add Book…": a title; the new book joins the series at its end and opens. */
export function AddBookDialog({ onClose }: { onClose: () => void }) {
  const [title, setTitle] = useState('');
  const { busy, failure, run } = useDialogAction(onClose);
  const canAdd = title.trim() !== '' && !busy;

  const add = async () => {
    if (!canAdd) return;
    await run(() => addAndOpenBook(title.trim()));
  };

  return (
    <Dialog
      title="Add Book"
      onClose={onClose}
      dismissible={!busy}
      footer={
        <DialogActions
          busy={busy}
          confirm="Add Book"
          canConfirm={canAdd}
          onCancel={onClose}
          onConfirm={() => void add()}
        />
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
