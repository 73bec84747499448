import type { Notice } from '../stores/dialogStore';
import { Dialog } from './Dialog';

export function NoticeDialog({ notice, onClose }: { notice: Notice; onClose: () => void }) {
  return (
    <Dialog
      title={notice.title}
      role="alertdialog"
      onClose={onClose}
      footer={
        <button type="button" className="button button--primary" onClick={onClose} data-autofocus>
          OK
        </button>
      }
    >
      <p className="dialog__message">{notice.message}</p>
    </Dialog>
  );
}
