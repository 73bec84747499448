import { Dialog } from './Dialog';
import { FormError } from './FormError';

interface UnsavedChangesDialogProps {
  saving: boolean;
  error: string | null;
  onQuit: () => void;
  onCancel: () => void;
}

export function UnsavedChangesDialog({
  saving,
  error,
  onQuit,
  onCancel,
}: UnsavedChangesDialogProps) {
  return (
    <Dialog
      title="Unsaved Changes"
      role="alertdialog"
      onClose={onCancel}
      dismissible={!saving}
      footer={
        <>
          <button
            type="button"
            className="button"
            onClick={onCancel}
            disabled={saving}
            data-autofocus
          >
            Cancel
          </button>
          <button
            type="button"
            className="button button--primary"
            onClick={onQuit}
            disabled={saving}
          >
            Quit
          </button>
        </>
      }
    >
      <p className="dialog__message">You have unsaved changes. Are you sure you want to quit?</p>
      {saving ? <p className="dialog__status">Saving…</p> : null}
      <FormError message={error} />
    </Dialog>
  );
}
