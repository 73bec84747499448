import { useCallback, useEffect, useId, useRef, useState } from 'react';
import { listen } from '../bridge';
import {
  computeSnapshotDiff,
  createSnapshot,
  deleteSnapshot,
  loadSnapshots,
  renameSnapshot,
  restoreSnapshot,
  setSnapshotDiffMode,
  snapshotState,
} from '../bridge/snapshots';
import type { DiffMode, Snapshot, SnapshotDiff as Diff } from '../bridge/types';
import { errorMessage } from '../bridge/errors';
import { flushPendingEdits } from '../editor';
import { renamedLabel } from './snapshotLabels';
import { FormError } from '../components/FormError';

const DIFF_MODES: readonly { mode: DiffMode; label: string }[] = [
  { mode: 'word', label: 'Word' },
  { mode: 'paragraph', label: 'Paragraph' },
];

const formatTime = (iso: string): string => {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? iso : date.toLocaleString();
};

/** A snapshot's label, edited where it stands: Enter or leaving the field keeps it, Escape not. */
function LabelEditor({ label, onDone }: { label: string; onDone: (typed: string | null) => void }) {
  const [draft, setDraft] = useState(label);
  // Enter and Escape end the edit; the blur that follows must not end it a second time.
  const ended = useRef(false);
  const end = (typed: string | null) => {
    if (ended.current) return;
    ended.current = true;
    onDone(typed);
  };
  return (
    <input
      className="input snapshots__rename"
      aria-label="Snapshot label"
      value={draft}
      // The field appears because the author asked to rename; typing starts at once.
      autoFocus
      onFocus={(e) => {
        e.currentTarget.select();
      }}
      onChange={(e) => {
        setDraft(e.target.value);
      }}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          end(draft);
        } else if (e.key === 'Escape') {
          // Escape cancels the rename only; the window's own Escape handling stays out of it.
          e.preventDefault();
          e.stopPropagation();
          end(null);
        }
      }}
      onBlur={() => {
        end(draft);
      }}
    />
  );
}

function DiffModeSwitch({
  mode,
  onChange,
}: {
  mode: DiffMode;
  onChange: (mode: DiffMode) => void;
}) {
  const name = useId();
  return (
    <fieldset className="segmented segmented--inline snapshots__mode">
      <legend className="segmented__legend">Compare by</legend>
      <div className="segmented__options">
        {DIFF_MODES.map((option) => (
          <label
            key={option.mode}
            className={`segmented__option${mode === option.mode ? ' is-selected' : ''}`}
          >
            <input
              type="radio"
              name={name}
              value={option.mode}
              checked={mode === option.mode}
              onChange={() => {
                onChange(option.mode);
              }}
            />
            <span>{option.label}</span>
          </label>
        ))}
      </div>
    </fieldset>
  );
}

/** The scene's saved versions: take one, rename one, compare one with the text now, restore one. */
export function SnapshotPanel({ sceneId }: { sceneId: string | null }) {
  const [snapshots, setSnapshots] = useState<Snapshot[]>([]);
  const [active, setActive] = useState<string | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [newLabel, setNewLabel] = useState('');
  const [mode, setMode] = useState<DiffMode>('word');
  const [diff, setDiff] = useState<Diff | null>(null);
  const [error, setError] = useState<string | null>(null);
  const fail = (e: unknown) => {
    setError(errorMessage(e));
  };

  const reload = useCallback(() => {
    if (!sceneId) return;
    loadSnapshots(sceneId)
      .then(setSnapshots)
      .catch((e: unknown) => {
        setError(errorMessage(e));
      });
  }, [sceneId]);

  useEffect(reload, [reload]);
  useEffect(() => {
    snapshotState()
      .then((state) => {
        const mode: unknown = state.diffMode;
        if (mode === 'word' || mode === 'paragraph') setMode(mode);
      })
      .catch(() => undefined);
  }, []);
  useEffect(
    () =>
      listen('snapshotStore.changed', (payload) => {
        if (!payload.sceneId || payload.sceneId === sceneId) reload();
      }),
    [reload, sceneId],
  );

  const compare = async (id: string) => {
    setActive(id);
    try {
      await flushPendingEdits();
      setDiff(await computeSnapshotDiff(id));
    } catch (e) {
      fail(e);
    }
  };

  const changeMode = async (next: DiffMode) => {
    setMode(next);
    try {
      await setSnapshotDiffMode(next);
      if (active) await compare(active);
    } catch (e) {
      fail(e);
    }
  };

  const rename = (snapshot: Snapshot, typed: string | null) => {
    setRenaming(null);
    const label = typed === null ? null : renamedLabel(snapshot.label, typed);
    if (!label || !sceneId) return;
    renameSnapshot(sceneId, snapshot.id, label).catch(fail);
  };

  const take = () => {
    if (!sceneId) return;
    const label = newLabel.trim();
    void flushPendingEdits()
      .then(() => createSnapshot(sceneId, label))
      .then(() => {
        setNewLabel('');
      })
      .catch(fail);
  };

  if (!sceneId) {
    return <p className="panel__empty">Open a scene to see its snapshots.</p>;
  }
  return (
    <div className="snapshots">
      <form
        className="snapshots__new"
        onSubmit={(e) => {
          e.preventDefault();
          take();
        }}
      >
        <input
          className="input"
          aria-label="Snapshot label (optional)"
          placeholder="Label (optional)"
          value={newLabel}
          onChange={(e) => {
            setNewLabel(e.target.value);
          }}
        />
        <button type="submit" className="button button--primary snapshots__take">
          Take Snapshot
        </button>
      </form>
      <FormError message={error} />
      {snapshots.length === 0 ? (
        <p className="panel__empty">No snapshots of this scene yet.</p>
      ) : (
        <ul className="snapshots__list">
          {snapshots.map((s) => (
            <li key={s.id} className={`snapshots__item${active === s.id ? ' is-active' : ''}`}>
              {renaming === s.id ? (
                <div className="snapshots__open">
                  <LabelEditor
                    label={s.label}
                    onDone={(typed) => {
                      rename(s, typed);
                    }}
                  />
                </div>
              ) : (
                <button
                  type="button"
                  className="snapshots__open"
                  title="Compare with the text now; double-click to rename"
                  onClick={() => void compare(s.id)}
                  onDoubleClick={() => {
                    setRenaming(s.id);
                  }}
                >
                  <span className="snapshots__label">{s.label}</span>
                  <span className="snapshots__meta">
                    {formatTime(s.createdAt)} · {s.wordCount.toLocaleString()} words
                  </span>
                </button>
              )}
              {active === s.id ? (
                <div className="snapshots__actions">
                  <button
                    type="button"
                    className="button"
                    onClick={() => {
                      void flushPendingEdits()
                        .then(() => restoreSnapshot(s.id))
                        .then(() => compare(s.id))
                        .catch(fail);
                    }}
                  >
                    Restore
                  </button>
                  <button
                    type="button"
                    className="button button--quiet"
                    onClick={() => {
                      setRenaming(s.id);
                    }}
                  >
                    Rename
                  </button>
                  <button
                    type="button"
                    className="button button--quiet"
                    onClick={() => {
                      deleteSnapshot(sceneId, s.id).catch(fail);
                      setActive(null);
                      setDiff(null);
                    }}
                  >
                    Delete
                  </button>
                </div>
              ) : null}
            </li>
          ))}
        </ul>
      )}
      {active && diff ? (
        <>
          <DiffModeSwitch mode={mode} onChange={(next) => void changeMode(next)} />
          <DiffView diff={diff} />
        </>
      ) : null}
    </div>
  );
}

export function DiffView({ diff }: { diff: Diff }) {
  if (diff.unchanged) return <p className="diff__none">No changes since this snapshot</p>;
  return (
    <div className="diff" aria-label="Changes since this snapshot">
      <p className="diff__summary">
        {diff.insertedWords ? (
          <span className="diff__plus">+{diff.insertedWords} words</span>
        ) : null}
        {diff.deletedWords ? <span className="diff__minus">-{diff.deletedWords} words</span> : null}
      </p>
      <div className="diff__text">
        {diff.segments.map((segment, index) => (
          <span key={index} className={`diff__seg diff__seg--${segment.kind}`}>
            {segment.shown}{' '}
          </span>
        ))}
      </div>
    </div>
  );
}
