import { useState } from 'react';
import { clearImportResult, createProjectFromImport } from '../bridge/project';
import { runImport } from '../bridge/transfer';
import type { ImportSource } from '../bridge/types';
import { errorMessage } from '../bridge/errors';
import { Dialog } from '../components/Dialog';
import { flushPendingEdits } from '../editor/flush';
import { pickImportFolder, pickManuscriptFiles } from '../pickers';
import { useTreeLabels } from '../tree/useTreeLabels';
import { ProjectLocationField, ProjectNameField } from '../workspace/ProjectLocation';
import { checkErrors, useNewProjectCheck, useProjectContainer } from '../workspace/projectChecks';
import {
  countRows,
  readImportResult,
  warningsHeading,
  wordsDetected,
  type ImportResult,
} from './summary';
import './import.css';
import { FormError } from '../components/FormError';

type Source = 'folder' | 'files';

/** "Import Manuscript": where the manuscript comes from. Stays open until an import succeeds. */
export function ImportChoiceDialog({
  onImported,
  onClose,
}: {
  onImported: (result: ImportResult) => void;
  onClose: () => void;
}) {
  const [busy, setBusy] = useState<Source | null>(null);
  const [importing, setImporting] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const start = async (source: Source) => {
    if (busy) return;
    setBusy(source);
    setError(null);
    try {
      let args: ImportSource | null = null;
      if (source === 'folder') {
        const folder = await pickImportFolder();
        if (folder) args = { folder };
      } else {
        const paths = await pickManuscriptFiles();
        if (paths && paths.length > 0) args = { paths };
      }
      if (!args) return;
      setImporting(true);
      const answer = await runImport(args);
      onImported(readImportResult(answer));
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setBusy(null);
      setImporting(false);
    }
  };

  return (
    <Dialog
      title="Import Manuscript"
      onClose={onClose}
      dismissible={!busy}
      className="import-dialog"
      footer={
        <button type="button" className="button" onClick={onClose} disabled={busy !== null}>
          Cancel
        </button>
      }
    >
      <div className="import-choice">
        <button
          type="button"
          className="choice-card import-choice__option"
          disabled={busy !== null}
          onClick={() => void start('folder')}
        >
          <span className="import-choice__title">Import Folder</span>
          <span className="import-choice__text">
            Automatically import all manuscript files from a folder.
          </span>
        </button>
        <div className="import-choice__or" aria-hidden="true">
          — OR —
        </div>
        <button
          type="button"
          className="choice-card import-choice__option"
          disabled={busy !== null}
          onClick={() => void start('files')}
        >
          <span className="import-choice__title">Select Files</span>
          <span className="import-choice__text">
            Choose specific files to import (.md, .docx, .epub).
          </span>
        </button>
      </div>
      {importing ? (
        <p className="import-progress" role="status">
          <span className="import-spinner" aria-hidden="true" />
          Reading the manuscript…
        </p>
      ) : null}
      <FormError message={error} />
    </Dialog>
  );
}

/** "Import Summary": what was found, and the new project's name and place. */
export function ImportSummaryDialog({
  result,
  onClose,
}: {
  result: ImportResult;
  onClose: () => void;
}) {
  const labels = useTreeLabels(null, null);
  const [title, setTitle] = useState(result.suggestedTitle);
  const [container, setContainer] = useProjectContainer();
  const [creating, setCreating] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const { check, failure: checkFailure } = useNewProjectCheck(title, container);
  const { titleError, pathError } = checkErrors(title, check);
  const canCreate = Boolean(check?.canCreate && check.projectPath && container && !creating);
  const rows = countRows(result, labels);
  const shownFailure = failure ?? checkFailure;

  const cancel = () => {
    if (creating) return;
    // The core keeps the import until a project is made of it or it is dropped.
    clearImportResult().catch((error: unknown) => {
      console.error('[import] The import result could not be cleared:', error);
    });
    onClose();
  };

  const create = async () => {
    if (!canCreate || !check?.projectPath) return;
    setCreating(true);
    setFailure(null);
    try {
      await flushPendingEdits();
      const created = await createProjectFromImport(title.trim(), check.projectPath);
      if (created) {
        onClose();
        return;
      }
      setFailure('The project could not be created.');
    } catch (error) {
      setFailure(errorMessage(error));
    }
    setCreating(false);
  };

  if (creating) {
    return (
      <Dialog title="Importing" onClose={() => undefined} dismissible={false}>
        <p className="import-progress" role="status">
          <span className="import-spinner" aria-hidden="true" />
          Creating project…
        </p>
      </Dialog>
    );
  }

  return (
    <Dialog
      title="Import Summary"
      onClose={cancel}
      width="wide"
      className="import-summary"
      footer={
        <>
          <button type="button" className="button" onClick={cancel}>
            Cancel
          </button>
          <button
            type="button"
            className="button button--primary"
            disabled={!canCreate}
            onClick={() => void create()}
          >
            Create Project
          </button>
        </>
      }
    >
      <p className="import-summary__words">{wordsDetected(result)}</p>
      {rows.length > 0 ? (
        <dl className="import-summary__counts">
          {rows.map((row) => (
            <div key={row.key} className="import-summary__count">
              <dt className="import-summary__label">{row.label}</dt>
              <dd className="import-summary__number">{row.count}</dd>
            </div>
          ))}
        </dl>
      ) : null}
      {result.warnings.length > 0 ? (
        <section className="import-summary__warnings" aria-label="Warnings">
          <h3 className="import-summary__heading">{warningsHeading(result.warnings.length)}</h3>
          <ul className="import-summary__list">
            {result.warnings.map((warning, index) => (
              <li key={index}>{warning}</li>
            ))}
          </ul>
        </section>
      ) : null}
      <form
        className="form import-summary__form"
        onSubmit={(event) => {
          event.preventDefault();
          void create();
        }}
      >
        <ProjectNameField
          label="Project Name"
          value={title}
          error={titleError}
          onChange={setTitle}
        />
        <ProjectLocationField
          label="Project Location"
          check={check}
          error={pathError}
          onChoose={setContainer}
        />
        <FormError message={shownFailure} />
        <button type="submit" hidden />
      </form>
    </Dialog>
  );
}

/** The whole import: the choice of files, then the summary that creates the project. */
export function ImportDialog({ onClose }: { onClose: () => void }) {
  const [result, setResult] = useState<ImportResult | null>(null);
  if (result) return <ImportSummaryDialog result={result} onClose={onClose} />;
  return <ImportChoiceDialog onImported={setResult} onClose={onClose} />;
}
