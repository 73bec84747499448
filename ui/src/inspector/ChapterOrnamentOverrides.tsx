import { useEffect, useRef, useState } from 'react';
import { errorMessage } from '../bridge';
import { ensureOrnamentCatalogue, OrnamentPicker, useOrnamentCatalogue } from '../ornaments';
import type { Ornamentation, OrnamentPosition } from '../ornaments';
import { clearChapterOrnamentOverrides, setChapterOrnamentOverride } from '../bridge/editor';
import type { Chapter } from '../stores/editorTypes';
import { useBookOrnamentation } from './bookOrnamentation';
import {
  bookPlaceholder,
  clampSize,
  formatSize,
  hasOverrides,
  readOverrides,
  sceneBreakKeys,
  sceneBreakSizeDefault,
  showsTitleSize,
  SIZE_LIMITS,
  TITLE_POSITIONS,
  titleKeys,
  titleSizeDefault,
  type OverrideGroup,
} from './overridesModel';

type SetOverride = (group: OverrideGroup, key: string, value: unknown) => void;

interface FieldKeys {
  ornament: string;
  flipH: string;
  flipV: string;
  size: string;
}

const SIZE_COMMIT_DELAY = 150;

function SizeSlider({
  label,
  value,
  overridden,
  onCommit,
  onReset,
}: {
  label: string;
  value: number;
  overridden: boolean;
  onCommit: (value: number) => void;
  onReset: () => void;
}) {
  // While the slider moves it shows where it is, until the core answers with a new value.
  const [draft, setDraft] = useState<{ value: number; from: number } | null>(null);
  const timer = useRef<number | undefined>(undefined);
  useEffect(
    () => () => {
      window.clearTimeout(timer.current);
    },
    [],
  );
  const shown = draft && draft.from === value ? draft.value : value;
  return (
    <div className="inspector-size">
      <input
        type="range"
        aria-label={label}
        min={SIZE_LIMITS.min}
        max={SIZE_LIMITS.max}
        step={SIZE_LIMITS.step}
        value={shown}
        onChange={(event) => {
          const next = clampSize(Number(event.target.value));
          setDraft({ value: next, from: value });
          // One change goes to the core when the slider rests, not one per pixel dragged.
          window.clearTimeout(timer.current);
          timer.current = window.setTimeout(() => {
            onCommit(next);
          }, SIZE_COMMIT_DELAY);
        }}
      />
      <span className="inspector-size__value">{formatSize(shown)}</span>
      {overridden ? (
        <button
          type="button"
          className="inspector-link"
          title="Use the book's size"
          onClick={onReset}
        >
          Reset to book default
        </button>
      ) : null}
    </div>
  );
}

function OrnamentField({
  label,
  name,
  group,
  keys,
  own,
  book,
  showSize,
  sizeDefault,
  set,
}: {
  label: string;
  /** How the picker and the slider are named to assistive technology. */
  name: string;
  group: OverrideGroup;
  keys: FieldKeys;
  own: Record<string, unknown>;
  book: Ornamentation;
  showSize: boolean;
  sizeDefault: number;
  set: SetOverride;
}) {
  const byId = useOrnamentCatalogue((s) => s.byId);
  const value = typeof own[keys.ornament] === 'string' ? (own[keys.ornament] as string) : null;
  const ownSize = typeof own[keys.size] === 'number' ? (own[keys.size] as number) : null;
  return (
    <div className="inspector-field">
      <div className="inspector-field__row">
        <span className="inspector-field__label">{label}</span>
        <OrnamentPicker
          value={value}
          label={`${name} ornament`}
          placeholder={bookPlaceholder(book[keys.ornament], byId)}
          override={value !== null}
          importGlobalFirst
          onChange={(id) => {
            set(group, keys.ornament, id);
          }}
        />
      </div>
      {value !== null ? (
        <div className="inspector-field__row inspector-field__row--indent">
          <label className="inspector-check">
            <input
              type="checkbox"
              checked={own[keys.flipH] === true}
              onChange={(event) => {
                set(group, keys.flipH, event.target.checked);
              }}
            />
            Flip horizontal
          </label>
          <label className="inspector-check">
            <input
              type="checkbox"
              checked={own[keys.flipV] === true}
              onChange={(event) => {
                set(group, keys.flipV, event.target.checked);
              }}
            />
            Flip vertical
          </label>
          <button
            type="button"
            className="inspector-link"
            onClick={() => {
              set(group, keys.ornament, null);
            }}
          >
            Reset to book default
          </button>
        </div>
      ) : null}
      {showSize ? (
        <SizeSlider
          label={`${name} size`}
          value={ownSize ?? sizeDefault}
          overridden={ownSize !== null}
          onCommit={(size) => {
            set(group, keys.size, size);
          }}
          onReset={() => {
            set(group, keys.size, null);
          }}
        />
      ) : null}
    </div>
  );
}

/** The chapter's own ornaments laid over the book's: the "Chapter Ornaments" section. */
export function ChapterOrnamentOverrides({ chapter }: { chapter: Chapter }) {
  const title = useBookOrnamentation('chapter_title');
  const sceneBreak = useBookOrnamentation('scene_break');
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    void ensureOrnamentCatalogue();
  }, []);

  const overrides = readOverrides(chapter.ornamentOverrides);
  const ownTitle = overrides.chapter_title ?? {};
  const ownBreak = overrides.scene_break ?? {};
  const set: SetOverride = (group, key, value) => {
    setError(null);
    setChapterOrnamentOverride(chapter.id, group, key, value).catch((e: unknown) => {
      setError(errorMessage(e));
    });
  };
  const reset = () => {
    setError(null);
    clearChapterOrnamentOverrides(chapter.id).catch((e: unknown) => {
      setError(errorMessage(e));
    });
  };
  const readError = title.error ?? sceneBreak.error;

  return (
    <div className="chapter-ornaments">
      <div className="chapter-ornaments__status">
        {hasOverrides(chapter.ornamentOverrides) ? (
          <>
            <span className="chapter-ornaments__badge">Custom ornaments</span>
            <button type="button" className="inspector-link" onClick={reset}>
              Reset to defaults
            </button>
          </>
        ) : (
          <span className="chapter-ornaments__muted">Using book defaults</span>
        )}
      </div>
      {error ? (
        <p className="inspector-error" role="alert">
          {error}
        </p>
      ) : null}
      {readError ? <p className="inspector-error">{readError}</p> : null}
      <h4 className="inspector-group">Chapter Title</h4>
      {TITLE_POSITIONS.map((position: OrnamentPosition) => (
        <OrnamentField
          key={position}
          label={position}
          name={position}
          group="chapter_title"
          keys={titleKeys(position)}
          own={ownTitle}
          book={title.ornamentation}
          showSize={showsTitleSize(ownTitle, title.ornamentation, position)}
          sizeDefault={titleSizeDefault(title.ornamentation, position)}
          set={set}
        />
      ))}
      <h4 className="inspector-group">Scene Break</h4>
      <OrnamentField
        label="Ornament"
        name="Scene break"
        group="scene_break"
        keys={sceneBreakKeys}
        own={ownBreak}
        book={sceneBreak.ornamentation}
        showSize
        sizeDefault={sceneBreakSizeDefault(sceneBreak.ornamentation)}
        set={set}
      />
    </div>
  );
}
