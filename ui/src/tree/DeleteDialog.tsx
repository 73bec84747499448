import { useState } from 'react';
import { errorMessage } from '../bridge';
import { Dialog } from '../components/Dialog';
import type { DeleteTexts } from './model';
import { FormError } from '../components/FormError';

interface DeleteDialogProps {
  texts: DeleteTexts;
  /** Runs the delete; a rejection keeps the dialog open with the reason. */
  onConfirm: () => Promise<void>;
  onClose: () => void;
}

/** Asks before anything is removed; the switch, when there is one, starts off every time. */
export function DeleteDialog({ texts, onConfirm, onClose }: DeleteDialogProps) {
  const [understood, setUnderstood] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const blocked = texts.confirmation !== null && !understood;

  const confirm = (): void => {
    if (blocked || busy) return;
    setBusy(true);
    setError(null);
    onConfirm().then(
      () => {
        onClose();
      },
      (failure: unknown) => {
        setBusy(false);
        setError(errorMessage(failure));
      },
    );
  };

  return (
    <Dialog
      title={texts.title}
      role="alertdialog"
      onClose={onClose}
      dismissible={!busy}
      className="tree-delete"
      footer={
        <>
          <button type="button" className="button" onClick={onClose} disabled={busy} data-autofocus>
            Cancel
          </button>
          <button
            type="button"
            className="button button--primary tree-delete__confirm"
            onClick={confirm}
            disabled={blocked || busy}
          >
            Delete
          </button>
        </>
      }
    >
      <p className="dialog__message">{texts.message}</p>
      {texts.confirmation !== null ? (
        <label className="tree-switch">
          <input
            type="checkbox"
            role="switch"
            className="tree-switch__input"
            checked={understood}
            disabled={busy}
            onChange={(event) => {
              setUnderstood(event.target.checked);
            }}
          />
          <span className="tree-switch__track" aria-hidden="true" />
          <span className="tree-switch__text">{texts.confirmation}</span>
        </label>
      ) : null}
      {busy ? <p className="dialog__status">Deleting…</p> : null}
      <FormError message={error} />
    </Dialog>
  );
}
