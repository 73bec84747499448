import { dismissToast, useToastStore } from '../stores/toastStore';
import './toasts.css';

export function Toasts() {
  const toasts = useToastStore((s) => s.toasts);
  if (toasts.length === 0) return null;
  return (
    <div className="toasts" role="status" aria-live="polite">
      {toasts.map((toast) => (
        <div key={toast.id} className="toast">
          <div className="toast__text">
            <span>{toast.message}</span>
            {toast.detail ? <span className="toast__detail">{toast.detail}</span> : null}
          </div>
          {toast.action ? (
            <button
              type="button"
              className="toast__action"
              onClick={() => {
                dismissToast(toast.id);
                toast.action?.run();
              }}
            >
              {toast.action.label}
            </button>
          ) : null}
          <button
            type="button"
            className="toast__close"
            aria-label="Dismiss"
            onClick={() => {
              dismissToast(toast.id);
            }}
          >
            {'\u00d7'}
          </button>
        </div>
      ))}
    </div>
  );
}
