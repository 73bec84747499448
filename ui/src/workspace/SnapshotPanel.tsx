import { useCallback, useEffect, useState } from 'react';
import { invoke, listen } from '../bridge';
import { errorMessage } from '../bridge/errors';
import { flushPendingEdits } from '../editor';

interface Snapshot {
  id: string;
  sceneId: string;
  label: string;
  wordCount: number;
  createdAt: string;
  trigger: string;
}

interface DiffSegment {
  kind: 'equal' | 'insert' | 'delete';
  text: string;
  shown: string;
}

interface Diff {
  segments: DiffSegment[];
  insertedWords: number;
  deletedWords: number;
  unchanged: boolean;
}

const formatTime = (iso: string): string => {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? iso : date.toLocaleString();
};

/** The scene's saved versions: take one, compare one with the text now, restore one. */
export function SnapshotPanel({ sceneId }: { sceneId: string | null }) {
  const [snapshots, setSnapshots] = useState<Snapshot[]>([]);
  const [active, setActive] = useState<string | null>(null);
  const [diff, setDiff] = useState<Diff | null>(null);
  const [error, setError] = useState<string | null>(null);

  const reload = useCallback(() => {
    if (!sceneId) return;
    invoke<Snapshot[]>('snapshotStore.loadSnapshots', { sceneId })
      .then(setSnapshots)
      .catch((e: unknown) => {
        setError(errorMessage(e));
      });
  }, [sceneId]);

  useEffect(reload, [reload]);
  useEffect(
    () =>
      listen<{ sceneId?: string }>('snapshotStore.changed', (payload) => {
        if (!payload.sceneId || payload.sceneId === sceneId) reload();
      }),
    [reload, sceneId],
  );

  const compare = async (id: string) => {
    setActive(id);
    try {
      await flushPendingEdits();
      setDiff(await invoke<Diff | null>('snapshotStore.computeDiff', { snapshotId: id }));
    } catch (e) {
      setError(errorMessage(e));
    }
  };

  if (!sceneId) {
    return <p className="panel__empty">Open a scene to see its snapshots.</p>;
  }
  return (
    <div className="snapshots">
      <button
        type="button"
        className="button button--primary snapshots__take"
        onClick={() => {
          void flushPendingEdits()
            .then(() => invoke('snapshotStore.createSnapshot', { sceneId }))
            .catch((e: unknown) => {
              setError(errorMessage(e));
            });
        }}
      >
        Take Snapshot
      </button>
      {error ? (
        <p className="form__error" role="alert">
          {error}
        </p>
      ) : null}
      {snapshots.length === 0 ? (
        <p className="panel__empty">No snapshots of this scene yet.</p>
      ) : (
        <ul className="snapshots__list">
          {snapshots.map((s) => (
            <li key={s.id} className={`snapshots__item${active === s.id ? ' is-active' : ''}`}>
              <button type="button" className="snapshots__open" onClick={() => void compare(s.id)}>
                <span className="snapshots__label">{s.label}</span>
                <span className="snapshots__meta">
                  {formatTime(s.createdAt)} · {s.wordCount.toLocaleString()} words
                </span>
              </button>
              {active === s.id ? (
                <div className="snapshots__actions">
                  <button
                    type="button"
                    className="button"
                    onClick={() => {
                      void flushPendingEdits()
                        .then(() => invoke('snapshotStore.restoreSnapshot', { snapshotId: s.id }))
                        .then(() => compare(s.id))
                        .catch((e: unknown) => {
                          setError(errorMessage(e));
                        });
                    }}
                  >
                    Restore
                  </button>
                  <button
                    type="button"
                    className="button button--quiet"
                    onClick={() => {
                      invoke('snapshotStore.deleteSnapshot', { sceneId, snapshotId: s.id }).catch(
                        (e: unknown) => {
                          setError(errorMessage(e));
                        },
                      );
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
      {active && diff ? <DiffView diff={diff} /> : null}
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
