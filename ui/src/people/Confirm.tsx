import { Dialog } from '../components/Dialog';

interface ConfirmProps {
  title: string;
  question: string;
  confirm: string;
  cancel?: string;
  onConfirm: () => void;
  onCancel: () => void;
}

/** A question with two answers; the safe one has the focus. */
export function Confirm({
  title,
  question,
  confirm,
  cancel = 'Cancel',
  onConfirm,
  onCancel,
}: ConfirmProps) {
  return (
    <Dialog
      title={title}
      role="alertdialog"
      onClose={onCancel}
      footer={
        <>
          <button type="button" className="button" onClick={onCancel} data-autofocus>
            {cancel}
          </button>
          <button type="button" className="button button--primary" onClick={onConfirm}>
            {confirm}
          </button>
        </>
      }
    >
      <p>{question}</p>
    </Dialog>
  );
}
