import { useState } from 'react';
import { errorMessage } from '../bridge/errors';

/**
 * What a dialog with one action needs: whether the action runs, and its failure as a sentence.
 * A finished action closes the dialog; a failed one leaves it open with the reason.
 */
export function useDialogAction(onClose: () => void) {
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const run = async (action: () => Promise<unknown>): Promise<void> => {
    setBusy(true);
    setFailure(null);
    try {
      await action();
      onClose();
    } catch (error) {
      setFailure(errorMessage(error));
      setBusy(false);
    }
  };
  return { busy, failure, run };
}

interface FooterProps {
  busy: boolean;
  confirm: string;
  canConfirm: boolean;
  onCancel: () => void;
  onConfirm: () => void;
}

/** "Cancel" and the dialog's action, which waits while the action runs. */
export function DialogActions({ busy, confirm, canConfirm, onCancel, onConfirm }: FooterProps) {
  return (
    <>
      <button type="button" className="button" onClick={onCancel} disabled={busy}>
        Cancel
      </button>
      <button
        type="button"
        className="button button--primary"
        disabled={!canConfirm}
        onClick={onConfirm}
      >
        {confirm}
      </button>
    </>
  );
}
