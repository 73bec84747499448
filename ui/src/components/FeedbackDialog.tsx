import { useId, useState } from 'react';
import type { AppInfo } from '../bridge/commands';
import { errorMessage } from '../bridge/errors';
import { SUPPORT_EMAIL } from '../shell/menuActions';
import { Dialog } from './Dialog';
import { appInfoLine, composeFeedbackMail } from './feedback';
import { FormError } from './FormError';

interface FeedbackDialogProps {
  info: AppInfo | null;
  onClose: () => void;
  openExternal: (url: string) => Promise<void>;
}

/** Composes an e-mail in the author's own mail program; nothing is sent from here. */
export function FeedbackDialog({ info, onClose, openExternal }: FeedbackDialogProps) {
  const [subject, setSubject] = useState('');
  const [body, setBody] = useState('');
  const [includeAppInfo, setIncludeAppInfo] = useState(true);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const subjectId = useId();
  const bodyId = useId();
  const infoId = useId();

  const canSend = body.trim() !== '' && !busy;

  const send = async (): Promise<void> => {
    if (!canSend) return;
    setBusy(true);
    setError(null);
    try {
      await openExternal(composeFeedbackMail({ subject, body, includeAppInfo }, info));
      onClose();
    } catch (failure) {
      setError(`Your mail program could not be opened. ${errorMessage(failure)}`);
      setBusy(false);
    }
  };

  return (
    <Dialog
      title="Send Feedback"
      onClose={onClose}
      dismissible={!busy}
      footer={
        <>
          <button type="button" className="button" onClick={onClose} disabled={busy}>
            Cancel
          </button>
          <button
            type="submit"
            form={`${bodyId}-form`}
            className="button button--primary"
            disabled={!canSend}
          >
            Compose E-mail
          </button>
        </>
      }
    >
      <form
        id={`${bodyId}-form`}
        className="form"
        onSubmit={(event) => {
          event.preventDefault();
          void send();
        }}
      >
        <p className="form__hint">
          Your message opens in your mail program, addressed to {SUPPORT_EMAIL}. You can read it
          there before you send it.
        </p>
        <label className="field" htmlFor={subjectId}>
          <span className="field__label">Subject</span>
          <input
            id={subjectId}
            className="input"
            type="text"
            value={subject}
            maxLength={200}
            onChange={(event) => {
              setSubject(event.target.value);
            }}
            data-autofocus
          />
        </label>
        <label className="field" htmlFor={bodyId}>
          <span className="field__label">Message</span>
          <textarea
            id={bodyId}
            className="input input--multiline"
            rows={7}
            value={body}
            onChange={(event) => {
              setBody(event.target.value);
            }}
          />
        </label>
        <label className="check" htmlFor={infoId}>
          <input
            id={infoId}
            type="checkbox"
            checked={includeAppInfo}
            onChange={(event) => {
              setIncludeAppInfo(event.target.checked);
            }}
          />
          <span>
            Include app version and platform
            {info ? <span className="check__detail"> ({appInfoLine(info)})</span> : null}
          </span>
        </label>
        <FormError message={error} />
      </form>
    </Dialog>
  );
}
