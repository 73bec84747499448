import { useState } from 'react';
import { openExternal } from '../bridge/commands';
import {
  acknowledgeInterruptedTransaction,
  dismissCloudWarning,
  snoozeCloudWarning,
} from '../bridge/project';
import { Dialog } from '../components/Dialog';
import { usePersistenceStore } from '../stores/persistenceStore';

const PERFORMANCE_GUIDE_URL = 'https://folioforge.app/docs/windows-performance';

/**
 * The files the last open could not read, once per open: the core keeps them out of every save,
 * so the author can repair them by hand.
 */
function UnreadableFiles({ warnings, onClose }: { warnings: string[]; onClose: () => void }) {
  return (
    <Dialog
      title="Some files could not be read"
      onClose={onClose}
      width="wide"
      footer={
        <button type="button" className="button button--primary" data-autofocus onClick={onClose}>
          OK
        </button>
      }
    >
      <p className="dialog__message">
        {warnings.length === 1
          ? 'The project opened without this file. It is left untouched: Folioforge does not change, replace or delete it.'
          : 'The project opened without these files. Each is left untouched: Folioforge does not change, replace or delete them.'}
      </p>
      <ul className="load-warnings">
        {warnings.map((warning) => (
          <li key={warning}>{warning}</li>
        ))}
      </ul>
    </Dialog>
  );
}

/**
 * The cloud-sync folder warning, the interrupted-operation notice, text recovered from the
 * typing journal and unreadable files.
 */
export function ProjectNotices() {
  const service = usePersistenceStore((s) => s.cloudWarningService);
  const interrupted = usePersistenceStore((s) => s.interruptedTransaction);
  const handle = usePersistenceStore((s) => s.projectHandle);
  const warnings = usePersistenceStore((s) => s.loadWarnings);
  const warningsKey = warnings.length ? `${handle ?? ''}\n${warnings.join('\n')}` : null;
  const [shownWarnings, setShownWarnings] = useState<string | null>(null);
  const recovery = usePersistenceStore((s) => s.recoveryNotice);
  const recoveryKey = recovery ? `${handle ?? ''}\n${recovery}` : null;
  const [shownRecovery, setShownRecovery] = useState<string | null>(null);
  if (recoveryKey === null && shownRecovery !== null) setShownRecovery(null);
  // Every open starts with an empty list (the project closes first), so the next open's list
  // is shown again even when it is the same.
  if (warningsKey === null && shownWarnings !== null) setShownWarnings(null);
  const call = (command: () => Promise<unknown>) => {
    command().catch((error: unknown) => {
      console.error(`[workspace] ${command.name} failed:`, error);
    });
  };

  if (service) {
    return (
      <Dialog
        title="Project stored in a cloud-sync folder"
        role="alertdialog"
        dismissible={false}
        onClose={() => {
          call(dismissCloudWarning);
        }}
        width="wide"
        footer={
          <>
            <button
              type="button"
              className="button button--quiet"
              onClick={() => {
                openExternal(PERFORMANCE_GUIDE_URL).catch(() => undefined);
              }}
            >
              Read the Windows performance guide →
            </button>
            <button
              type="button"
              className="button"
              onClick={() => {
                call(snoozeCloudWarning);
              }}
            >
              Don&apos;t warn again for this project
            </button>
            <button
              type="button"
              className="button button--primary"
              data-autofocus
              onClick={() => {
                call(dismissCloudWarning);
              }}
            >
              Continue anyway
            </button>
          </>
        }
      >
        <p className="dialog__message">
          This project is inside a folder synced by <strong>{service}</strong>. Cloud-sync services
          intercept every file Folioforge reads or writes, so project operations can become much
          slower (on Windows, 10× slower or worse is common.)
        </p>
        <p className="dialog__message">
          For the best experience, move the project to a local-only folder such as
          C:\Folioforge\projects\ on Windows. You can keep working on the open project meanwhile.
        </p>
        <p className="dialog__hint">
          This warning is shown once per session for each project; “Don’t warn again” silences it
          for good.
        </p>
      </Dialog>
    );
  }
  if (interrupted) {
    const operation = typeof interrupted.operation === 'string' ? interrupted.operation : 'unknown';
    return (
      <Dialog
        title="An operation was interrupted"
        role="alertdialog"
        onClose={() => {
          call(acknowledgeInterruptedTransaction);
        }}
        footer={
          <button
            type="button"
            className="button button--primary"
            data-autofocus
            onClick={() => {
              call(acknowledgeInterruptedTransaction);
            }}
          >
            OK
          </button>
        }
      >
        <p className="dialog__message">
          The last time this project was open, an operation (“{operation}”) did not finish. Check
          the manuscript for missing or duplicated parts, chapters or scenes; a backup or snapshot
          can bring back anything that went missing.
        </p>
      </Dialog>
    );
  }
  if (recovery && recoveryKey !== shownRecovery) {
    const close = () => {
      setShownRecovery(recoveryKey);
    };
    return (
      <Dialog
        title="Unsaved text recovered"
        onClose={close}
        footer={
          <button type="button" className="button button--primary" data-autofocus onClick={close}>
            OK
          </button>
        }
      >
        <p className="dialog__message">{recovery}</p>
      </Dialog>
    );
  }
  if (warningsKey !== null && warningsKey !== shownWarnings) {
    return (
      <UnreadableFiles
        warnings={warnings}
        onClose={() => {
          setShownWarnings(warningsKey);
        }}
      />
    );
  }
  return null;
}
