import { useEffect, useState } from 'react';
import { getLabelPresets } from '../bridge/editor';
import type { LabelPreset } from '../bridge/types';
import { errorMessage } from '../bridge/errors';
import { Dialog } from '../components/Dialog';
import { createProject } from './projectActions';
import { ProjectLocationField, ProjectNameField } from './ProjectLocation';
import { checkErrors, useNewProjectCheck, useProjectContainer } from './projectChecks';
import { FormError } from '../components/FormError';

/** New Project: a title, a structure template and the folder the project goes into. */
export function NewProjectDialog({ onClose }: { onClose: () => void }) {
  const [title, setTitle] = useState('');
  const [template, setTemplate] = useState('default');
  const [container, setContainer] = useProjectContainer();
  const [presets, setPresets] = useState<LabelPreset[]>([]);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const { check, failure: checkFailure } = useNewProjectCheck(title, container);

  useEffect(() => {
    getLabelPresets()
      .then((labels) => {
        setPresets(labels.presets);
      })
      .catch(() => undefined);
  }, []);

  const preset = presets.find((p) => p.id === template) ?? null;
  const { titleError, pathError } = checkErrors(title, check);
  const canCreate = Boolean(check?.canCreate && container && !busy);
  const shownFailure = failure ?? checkFailure;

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
        <ProjectNameField
          label="Project title"
          value={title}
          error={titleError}
          onChange={setTitle}
        />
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
        <ProjectLocationField
          label="Location"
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
