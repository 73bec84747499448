import { useState } from 'react';
import { Dialog } from '../components/Dialog';
import { DialogActions, useDialogAction } from '../components/dialogAction';
import { FormError } from '../components/FormError';
import { ProjectLocationField, ProjectNameField } from '../workspace/ProjectLocation';
import { checkErrors, useNewProjectCheck, useProjectContainer } from '../workspace/projectChecks';
import { makeSeriesFromProject } from './seriesActions';

/**
 * "Make Series from This Project…": a series title and the folder the series goes into, checked
 * like a new project's; the open project is copied in as the first book and the series opens.
 */
export function MakeSeriesDialog({ onClose }: { onClose: () => void }) {
  const [title, setTitle] = useState('');
  const [container, setContainer] = useProjectContainer();
  const { busy, failure, run } = useDialogAction(onClose);
  const { check, failure: checkFailure } = useNewProjectCheck(title, container);
  const { titleError, pathError } = checkErrors(title, check);
  const canCreate = Boolean(check?.canCreate && container && !busy);

  const create = async () => {
    if (!canCreate || !container) return;
    await run(() => makeSeriesFromProject(title.trim(), container));
  };

  return (
    <Dialog
      title="Make Series from This Project"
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
        <p className="form__hint">
          The project is copied into the new series as its first book; this folder stays as it is.
        </p>
        <ProjectNameField
          label="Series title"
          value={title}
          error={titleError}
          onChange={setTitle}
        />
        <ProjectLocationField
          label="Location"
          check={check}
          error={pathError}
          onChoose={setContainer}
        />
        <FormError message={failure ?? checkFailure} />
        <button type="submit" hidden />
      </form>
    </Dialog>
  );
}
