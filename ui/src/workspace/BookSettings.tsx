import { useEffect, useId, useState } from 'react';
import {
  getBookOptions,
  updateFacingPages,
  updateProjectGenre,
  updateTrimSize,
} from '../bridge/editor';
import type { EditorSnapshot } from '../stores/editorTypes';
import { withStoredValue } from './settingsModel';

interface BookOptions {
  genres: { key: string; label: string }[];
  trimSizes: { id: string; label: string }[];
}

const report = (error: unknown) => {
  console.error('[settings]', error);
};

function isBookOptions(value: unknown): value is BookOptions {
  if (typeof value !== 'object' || value === null) return false;
  const v = value as Record<string, unknown>;
  return Array.isArray(v.genres) && Array.isArray(v.trimSizes);
}

/** The genres and trim sizes as the core lists them; empty until they arrive. */
function useBookOptions(): BookOptions {
  const [options, setOptions] = useState<BookOptions>({ genres: [], trimSizes: [] });
  useEffect(() => {
    let live = true;
    getBookOptions()
      .then((answer) => {
        if (live && isBookOptions(answer)) setOptions(answer);
      })
      .catch(report);
    return () => {
      live = false;
    };
  }, []);
  return options;
}

function Select({
  label,
  hint,
  value,
  choices,
  onChange,
}: {
  label: string;
  hint: string;
  value: string;
  choices: { value: string; label: string }[];
  onChange: (value: string) => void;
}) {
  const id = useId();
  return (
    <div className="form__field">
      <label className="form__label" htmlFor={id}>
        {label}
      </label>
      <select
        id={id}
        className="input"
        value={value}
        aria-describedby={`${id}-hint`}
        onChange={(e) => {
          onChange(e.target.value);
        }}
      >
        {choices.map((c) => (
          <option key={c.value} value={c.value}>
            {c.label}
          </option>
        ))}
      </select>
      <span className="form__hint" id={`${id}-hint`}>
        {hint}
      </span>
    </div>
  );
}

/** Genre, trim size and facing pages: each choice is written as soon as it is made. */
export function BookLayoutFields({ state }: { state: EditorSnapshot }) {
  const options = useBookOptions();
  const descriptionId = useId();
  const genres = withStoredValue(
    [
      { value: '', label: 'No genre selected' },
      ...options.genres.map((g) => ({ value: g.key, label: g.label })),
    ],
    state.projectGenre,
  );
  const trims = withStoredValue(
    options.trimSizes.map((t) => ({ value: t.id, label: t.label })),
    state.trimSize,
  );
  return (
    <>
      <Select
        label="Genre"
        hint="Used to provide genre-specific benchmarks in analysis dashboards."
        value={state.projectGenre ?? ''}
        choices={genres}
        onChange={(genre) => {
          void updateProjectGenre(genre || null).catch(report);
        }}
      />
      <Select
        label="Trim Size"
        hint="Page dimensions for PDF export."
        value={state.trimSize}
        choices={trims}
        onChange={(trimSize) => {
          void updateTrimSize(trimSize).catch(report);
        }}
      />
      <label className="form__check">
        <input
          type="checkbox"
          checked={state.facingPages}
          aria-describedby={descriptionId}
          onChange={(e) => {
            void updateFacingPages(e.target.checked).catch(report);
          }}
        />
        <span className="form__check-text">
          <span className="form__check-label">Facing pages</span>
          <span className="form__hint" id={descriptionId}>
            Mirrored margins and recto chapter starts for print-ready layout. Affects PDF and DOCX
            export.
          </span>
        </span>
      </label>
    </>
  );
}
