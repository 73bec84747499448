import { pickContainerDirectory } from '../pickers';
import type { NewProjectCheck } from './projectChecks';
import { FormError } from '../components/FormError';

/** The folder a new project goes into, the sentence that says why it cannot be used, and the
 * warning for a folder that a sync service watches. */
export function ProjectLocationField({
  label,
  check,
  error,
  onChoose,
}: {
  label: string;
  check: NewProjectCheck | null;
  error: string | null;
  onChoose: (container: string) => void;
}) {
  return (
    <>
      <div className="form__field">
        <span className="form__label">{label}</span>
        <div className="form__row">
          <span
            className="form__path"
            title={check?.projectPath ?? undefined}
            data-testid="project-location"
          >
            {check?.projectPath ? check.displayPath : 'Set project name to see path'}
          </span>
          <button
            type="button"
            className="button"
            title="Browse for folder"
            onClick={() => {
              void pickContainerDirectory().then((dir) => {
                if (dir) onChoose(dir);
              });
            }}
          >
            Browse…
          </button>
        </div>
      </div>
      <FormError message={error} />
      <CloudSyncWarning service={check?.cloudService} />
    </>
  );
}

/** The cloud-sync warning: shown, never blocking. */
export function CloudSyncWarning({ service }: { service: string | null | undefined }) {
  if (!service) return null;
  return (
    <div className="callout callout--warning" role="note">
      <strong>This location is inside {service}.</strong> Cloud-sync services intercept every file
      read and write and can make project operations much slower. Consider a local-only folder.
    </div>
  );
}

/** The name of a new project, with the sentence that says why it cannot be used. */
export function ProjectNameField({
  label,
  value,
  error,
  onChange,
}: {
  label: string;
  value: string;
  error: string | null;
  onChange: (title: string) => void;
}) {
  return (
    <>
      <label className="form__field">
        <span className="form__label">{label}</span>
        <input
          className="input"
          data-autofocus
          placeholder="My Book Title"
          value={value}
          onChange={(event) => {
            onChange(event.target.value);
          }}
        />
      </label>
      <FormError message={error} />
    </>
  );
}
