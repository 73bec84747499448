import { useEffect, useState } from 'react';
import { getLabelPresets } from '../bridge/editor';
import type { LabelPreset } from '../bridge/types';
import { Dialog } from '../components/Dialog';
import { DialogActions, useDialogAction } from '../components/dialogAction';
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
  const { busy, failure, run } = useDialogAction(onClose);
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
    const path = check.projectPath;
    await run(() => createProject(title.trim(), path, preset ? preset.labels : null));
  };

  return (
    <Dialog
      title="New Project"
      onClose={onClose}
      dismissible={!busy}
      footer={
        <DialogActions
          busy={busy}
          confirm="Create"
          canConfirm={canCreate}
          onCancel={onClose}
          onConfirm={() => void create()}
        />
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
