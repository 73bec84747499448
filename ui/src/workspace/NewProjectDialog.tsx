import { useEffect, useState } from 'react';
import { invoke } from '../bridge';
import { errorMessage } from '../bridge/errors';
import { Dialog } from '../components/Dialog';
import { pickContainerDirectory } from '../pickers';
import { shortenPath } from './paths';
import { createProject } from './projectActions';

interface Preset {
  id: string;
  name: string;
  labels: { part: string; chapter: string; scene: string };
}

interface Check {
  projectPath: string | null;
  displayPath: string;
  error: string | null;
  cloudService: string | null;
  canCreate: boolean;
}

/** New Project: a title, a structure template and the folder the project goes into. */
export function NewProjectDialog({ onClose }: { onClose: () => void }) {
  const [title, setTitle] = useState('');
  const [template, setTemplate] = useState('default');
  const [container, setContainer] = useState<string | null>(null);
  const [presets, setPresets] = useState<Preset[]>([]);
  const [check, setCheck] = useState<Check | null>(null);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    invoke<string | null>('fileSystem.getLastProjectDirectory', {})
      .then((dir) => {
        if (dir) setContainer((current) => current ?? dir);
      })
      .catch(() => undefined);
    invoke<{ presets: Preset[] }>('editorStore.getLabels', {})
      .then((labels) => {
        setPresets(labels.presets);
      })
      .catch(() => undefined);
  }, []);

  // The checks follow the title and folder; an answer for an older input is dropped.
  useEffect(() => {
    let current = true;
    invoke<Check>('persistenceStore.checkNewProject', { title, container: container ?? '' })
      .then((answer) => {
        if (current) setCheck(answer);
      })
      .catch((error: unknown) => {
        if (current) setFailure(errorMessage(error));
      });
    return () => {
      current = false;
    };
  }, [title, container]);

  const preset = presets.find((p) => p.id === template) ?? null;
  const titleError =
    title.trim() && check?.error === 'Project name must contain at least one letter or number.'
      ? check.error
      : null;
  const pathError = check?.error && !titleError && title.trim() ? check.error : null;
  const canCreate = Boolean(check?.canCreate && container && !busy);

  const create = async () => {
    if (!canCreate || !check?.projectPath) return;
    setBusy(true);
    setFailure(null);
    try {
      await createProject(title.trim(), check.projectPath, preset ? preset.labels : null);
      onClose();
    } catch (error) {
      setFailure(errorMessage(error));
      setBusy(false);
    }
  };

  return (
    <Dialog
      title="New Project"
      onClose={onClose}
      dismissible={!busy}
      footer={
        <>
          <button type="button" className="button" onClick={onClose} disabled={busy}>
            Cancel
          </button>
          <button
            type="button"
            className="button button--primary"
            disabled={!canCreate}
            onClick={() => void create()}
          >
            Create
          </button>
        </>
      }
    >
      <form
        className="form"
        onSubmit={(event) => {
          event.preventDefault();
          void create();
        }}
      >
        <label className="form__field">
          <span className="form__label">Project title</span>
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
        {titleError ? (
          <p className="form__error" role="alert">
            {titleError}
          </p>
        ) : null}
        <label className="form__field">
          <span className="form__label">Structure template</span>
          <select
            className="input"
            value={template}
            onChange={(event) => {
              setTemplate(event.target.value);
            }}
          >
            <option value="default">Default</option>
            {presets.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name} ({p.labels.part} / {p.labels.chapter} / {p.labels.scene})
              </option>
            ))}
          </select>
        </label>
        <div className="form__field">
          <span className="form__label">Location</span>
          <div className="form__row">
            <span className="form__path" title={check?.projectPath ?? undefined}>
              {check?.projectPath
                ? `${shortenPath(check.projectPath, 3)}/`
                : 'Set project name to see path'}
            </span>
            <button
              type="button"
              className="button"
              title="Browse for folder"
              onClick={() => {
                void pickContainerDirectory().then((dir) => {
                  if (dir) setContainer(dir);
                });
              }}
            >
              Browse…
            </button>
          </div>
        </div>
        {pathError ? (
          <p className="form__error" role="alert">
            {pathError}
          </p>
        ) : null}
        {check?.cloudService ? (
          <div className="callout callout--warning" role="note">
            <strong>This location is inside {check.cloudService}.</strong> Cloud-sync services
            intercept every file read and write and can make project operations much slower.
            Consider a local-only folder.
          </div>
        ) : null}
        {failure ? (
          <p className="form__error" role="alert">
            {failure}
          </p>
        ) : null}
        <button type="submit" hidden />
      </form>
    </Dialog>
  );
}
