import { useEffect, useState } from 'react';
import { setAddToNotebookText } from '../bridge/notebook';
import {
  getAISettings,
  resetRewrites,
  restoreChapterResults,
  restoreSceneResults,
  setRewriteMode,
  toggleRewriteDimension,
} from '../bridge/rewrite';
import type {
  DialogueResult,
  ExpansionResult,
  LineEditResult,
  RewriteDiff,
  RewriteOperation,
  RewriteOperationState,
  RewriteResult,
} from '../bridge/types';
import { useEditorHandle } from '../editor/handle';
import { useEditorStore } from '../stores/editorStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import {
  DIMENSIONS,
  MODES,
  OPERATION_LABELS,
  RUNNING_TEXT,
  USAGE_TEXT,
  acceptAllLineEdits,
  acceptLineEdit,
  applyResult,
  cancelCostConfirm,
  cancelRewrite,
  confirmCostAndProceed,
  dismissLineEdit,
  lineEditNote,
  installRewriteMirror,
  loadRewriteState,
  redoRewrite,
  requestOperation,
  simpleCall,
  undoRewrite,
  useRewriteStore,
} from './rewriteActions';
import './rewrite.css';

const OUTDATED_LABELS: Record<RewriteOperation, string> = {
  rewrite: 'Rewrite',
  lineEdit: 'Line Edit',
  expansion: 'Expansion',
  dialogue: 'Dialogue',
};

const ORDER: readonly RewriteOperation[] = ['rewrite', 'lineEdit', 'expansion', 'dialogue'];

/** Whether a key is stored for the chosen provider (a custom server may need none). */
function useKeyStored(): boolean | null {
  const [stored, setStored] = useState<boolean | null>(null);
  // Asked again whenever a dialog closes: the key is set in the settings dialog.
  const dialog = useWorkspaceStore((s) => s.dialog);
  useEffect(() => {
    if (dialog !== null) return;
    let live = true;
    getAISettings()
      .then((s) => {
        if (live) setStored(s.provider === 'custom' || s.keysStored[s.provider] === true);
      })
      .catch(() => {
        if (live) setStored(false);
      });
    return () => {
      live = false;
    };
  }, [dialog]);
  return stored;
}

function DiffView({ diff }: { diff: RewriteDiff }) {
  return (
    <div className="rewrite-diff" data-testid="rewrite-diff">
      {diff.entries.map((entry, i) =>
        entry.value === '\n\n' ? (
          <span
            key={i}
            className={`rewrite-diff__break rewrite-diff__break--${entry.type}`}
            aria-label={entry.type === 'equal' ? undefined : `${entry.type} paragraph break`}
          />
        ) : entry.type === 'delete' ? (
          <del key={i}>{entry.value} </del>
        ) : entry.type === 'insert' ? (
          <ins key={i}>{entry.value} </ins>
        ) : (
          <span key={i}>{entry.value} </span>
        ),
      )}
    </div>
  );
}

function Outdated({ op }: { op: RewriteOperation }) {
  const label = OUTDATED_LABELS[op];
  return (
    <div className="rewrite-outdated" role="note">
      <span className="rewrite-badge">Outdated</span>
      <p>
        Scene content has changed since this {label} analysis. Results may no longer match the text.
      </p>
      <p>Re-run {label} for updated results.</p>
    </div>
  );
}

function TextResult({
  op,
  state,
  sceneId,
}: {
  op: 'rewrite' | 'expansion';
  state: RewriteOperationState<RewriteResult> | RewriteOperationState<ExpansionResult>;
  sceneId: string;
}) {
  const [plain, setPlain] = useState(false);
  const result = state.result;
  if (!result) return null;
  const text = 'rewrittenText' in result ? result.rewrittenText : result.expandedText;
  const diff = state.diff;
  const applyLabel = result.isSelectionScoped
    ? 'Apply to Selection'
    : op === 'rewrite'
      ? 'Apply Rewrite'
      : 'Apply Expansion';
  return (
    <section className="rewrite-result" aria-label={`${OUTDATED_LABELS[op]} result`}>
      <div className="rewrite-result__head">
        {diff ? (
          <span className="rewrite-counts" data-testid={`${op}-counts`}>
            {op === 'rewrite'
              ? `+${diff.inserted} \u2212${diff.deleted}`
              : `+${diff.inserted} added`}
          </span>
        ) : null}
        <button
          type="button"
          className="rewrite-link"
          onClick={() => {
            setPlain(!plain);
          }}
        >
          {plain ? 'Show Changes' : 'Show Text'}
        </button>
      </div>
      {state.outdated ? <Outdated op={op} /> : null}
      {plain || !diff ? <p className="rewrite-plain">{text}</p> : <DiffView diff={diff} />}
      <div className="rewrite-footer">
        <button
          type="button"
          className="rewrite-primary"
          onClick={() => void applyResult(op, sceneId, text, result.isSelectionScoped)}
        >
          {applyLabel}
        </button>
      </div>
    </section>
  );
}

function LineEdits({
  state,
  sceneId,
}: {
  state: RewriteOperationState<LineEditResult>;
  sceneId: string;
}) {
  const result = state.result;
  if (!result) return null;
  if (result.status === 'clean' || result.microEdits.length === 0)
    return <p className="rewrite-clean">No edits needed — the text is clean.</p>;
  return (
    <section className="rewrite-result" aria-label="Line Edit result">
      {state.outdated ? <Outdated op="lineEdit" /> : null}
      <ul className="rewrite-cards">
        {result.microEdits.map((edit, i) => (
          <li key={`${i}:${edit.originalSentence}`} className="rewrite-card">
            <div className="rewrite-card__type">{edit.type}</div>
            {edit.rationale ? <p className="rewrite-card__why">{edit.rationale}</p> : null}
            <p>
              <del>{edit.originalSentence}</del>
            </p>
            <p>
              <ins>{edit.editedSentence}</ins>
            </p>
            <div className="rewrite-card__actions">
              <button type="button" onClick={() => void acceptLineEdit(sceneId, i)}>
                Accept
              </button>
              <button type="button" onClick={() => void dismissLineEdit(sceneId, i)}>
                Dismiss
              </button>
              <button
                type="button"
                onClick={() => {
                  setAddToNotebookText(lineEditNote(edit)).catch((error: unknown) => {
                    console.error('[rewrite] Save to Notebook failed:', error);
                  });
                }}
              >
                Save to Notebook
              </button>
            </div>
          </li>
        ))}
      </ul>
      <div className="rewrite-footer">
        <button
          type="button"
          className="rewrite-primary"
          onClick={() => void acceptAllLineEdits(sceneId)}
        >
          Accept All
        </button>
      </div>
    </section>
  );
}

const SEVERITIES = ['high', 'medium', 'low'];

function DialogueIssues({ state }: { state: RewriteOperationState<DialogueResult> }) {
  const result = state.result;
  if (!result) return null;
  if (result.issues.length === 0) return <p className="rewrite-clean">No dialogue issues found.</p>;
  const sorted = [...result.issues].sort(
    (a, b) => SEVERITIES.indexOf(a.severity) - SEVERITIES.indexOf(b.severity),
  );
  return (
    <section className="rewrite-result" aria-label="Dialogue result">
      {state.outdated ? <Outdated op="dialogue" /> : null}
      <ul className="rewrite-cards">
        {sorted.map((issue, i) => (
          <li key={i} className={`rewrite-card rewrite-card--${issue.severity}`}>
            <div className="rewrite-card__type">
              {issue.character} · {issue.severity}
            </div>
            <p>{issue.issue}</p>
            {issue.excerpt ? <blockquote>{issue.excerpt}</blockquote> : null}
            <p className="rewrite-card__why">{issue.suggestion}</p>
          </li>
        ))}
      </ul>
    </section>
  );
}

function Confirmation() {
  const confirm = useRewriteStore((s) => s.confirm);
  const [skip, setSkip] = useState(false);
  if (!confirm) return null;
  const estimate = confirm.estimate;
  return (
    <div
      className="rewrite-confirm"
      role="dialog"
      aria-modal="true"
      aria-label={OPERATION_LABELS[confirm.operation]}
    >
      <h3>{OPERATION_LABELS[confirm.operation]}</h3>
      <p>{USAGE_TEXT}</p>
      {estimate ? (
        <p className="rewrite-estimate">
          About {estimate.inputTokens.toLocaleString()} tokens in, at most{' '}
          {estimate.maxOutputTokens.toLocaleString()} out
          {estimate.worstCaseUsd !== null ? ` (at most $${estimate.worstCaseUsd.toFixed(4)})` : ''}
          {estimate.cached ? '; answered from earlier results at no cost' : ''}.
        </p>
      ) : null}
      {estimate?.likelyTruncated ? (
        <p className="rewrite-warning">
          This text is long: the answer may be cut off. Select a shorter passage to be safe.
        </p>
      ) : null}
      {estimate?.refusal ? <p className="rewrite-error">{estimate.refusal}</p> : null}
      <label className="rewrite-check">
        <input
          type="checkbox"
          checked={skip}
          onChange={(e) => {
            setSkip(e.target.checked);
          }}
        />
        Don&apos;t show this again for this project
      </label>
      <div className="rewrite-footer">
        <button type="button" onClick={cancelCostConfirm}>
          Cancel
        </button>
        <button
          type="button"
          className="rewrite-primary"
          disabled={!!estimate?.refusal}
          onClick={() => void confirmCostAndProceed(skip)}
        >
          Continue
        </button>
      </div>
    </div>
  );
}

export function RewritePanel() {
  const editorState = useEditorStore((s) => s.state);
  const selection = useEditorHandle((s) => s.activeSelection);
  const store = useRewriteStore();
  const keyStored = useKeyStored();
  const sceneId = editorState?.activeSceneId ?? null;
  const chapterId = editorState?.activeChapterId ?? null;
  const state = store.state;

  useEffect(() => {
    const off = installRewriteMirror();
    void loadRewriteState().catch(() => undefined);
    return off;
  }, []);

  // Results of the scene (chapter) come back from the caches when it becomes the active one.
  useEffect(() => {
    if (!sceneId) return;
    void simpleCall(() => restoreSceneResults(sceneId));
  }, [sceneId]);
  useEffect(() => {
    if (!chapterId) return;
    void simpleCall(() => restoreChapterResults(chapterId));
  }, [chapterId]);

  if (!state) return <div className="rewrite-panel" />;
  const ops = state.operations;
  const scoped =
    selection.sceneId === sceneId && selection.selectionText !== null ? selection : null;
  const running = ORDER.filter((op) => ops[op].running);
  const noKey = keyStored === false;

  const start = (op: RewriteOperation) => {
    const targetId = op === 'dialogue' ? chapterId : sceneId;
    if (!targetId) return;
    void requestOperation(
      op,
      op !== 'dialogue' && scoped?.selectionText && scoped.selectionRange
        ? {
            targetId,
            selectionText: scoped.selectionText,
            selectionFrom: scoped.selectionRange.from,
            selectionTo: scoped.selectionRange.to,
          }
        : { targetId },
    );
  };
  const disabled = (op: RewriteOperation) =>
    noKey || ops[op].running || !(op === 'dialogue' ? chapterId : sceneId);
  const belongs = (op: RewriteOperation) =>
    ops[op].targetId !== null && ops[op].targetId === (op === 'dialogue' ? chapterId : sceneId);

  return (
    <div className="rewrite-panel">
      <label className="rewrite-field">
        <span>Mode</span>
        <select
          value={state.mode}
          onChange={(e) => {
            void simpleCall(() => setRewriteMode(e.target.value));
          }}
        >
          {MODES.map((m) => (
            <option key={m.value} value={m.value}>
              {m.label}
            </option>
          ))}
        </select>
      </label>
      <div className="rewrite-dimensions" role="group" aria-label="Dimensions">
        {DIMENSIONS.map((d) => {
          const on = state.dimensions.includes(d.value);
          return (
            <button
              key={d.value}
              type="button"
              className={`rewrite-chip${on ? ' is-on' : ''}`}
              aria-pressed={on}
              onClick={() => {
                void simpleCall(() => toggleRewriteDimension(d.value));
              }}
            >
              {d.label}
            </button>
          );
        })}
      </div>
      <p className="rewrite-hint">
        {scoped
          ? `${scoped.wordCount} ${scoped.wordCount === 1 ? 'word' : 'words'} selected — actions will run on the selection only.`
          : 'Select text in the editor to scope an action to a passage, or run on the full scene.'}
      </p>
      <div className="rewrite-actions">
        {ORDER.map((op) => (
          <button
            key={op}
            type="button"
            disabled={disabled(op)}
            title={noKey ? 'Set your API key in Settings → AI' : undefined}
            onClick={() => {
              start(op);
            }}
          >
            {OPERATION_LABELS[op]}
          </button>
        ))}
      </div>
      {noKey ? <p className="rewrite-hint">Set your API key in Settings → AI</p> : null}
      <Confirmation />
      {running.map((op) => (
        <div key={op} className="rewrite-running" role="status">
          <span>{RUNNING_TEXT[op]}</span>
          <button type="button" onClick={() => void cancelRewrite()}>
            Cancel
          </button>
          {store.streamed[op] ? <p className="rewrite-stream">{store.streamed[op]}</p> : null}
        </div>
      ))}
      {ORDER.map((op) =>
        !ops[op].running && ops[op].error && belongs(op) ? (
          <p key={op} className="rewrite-error" role="alert">
            {ops[op].error}
          </p>
        ) : null,
      )}
      {store.error ? (
        <p className="rewrite-error" role="alert">
          {store.error}
        </p>
      ) : null}
      {store.warning ? <p className="rewrite-warning">{store.warning}</p> : null}
      {sceneId && belongs('rewrite') ? (
        <TextResult op="rewrite" state={ops.rewrite} sceneId={sceneId} />
      ) : null}
      {sceneId && belongs('lineEdit') ? <LineEdits state={ops.lineEdit} sceneId={sceneId} /> : null}
      {sceneId && belongs('expansion') ? (
        <TextResult op="expansion" state={ops.expansion} sceneId={sceneId} />
      ) : null}
      {belongs('dialogue') ? <DialogueIssues state={ops.dialogue} /> : null}
      <div className="rewrite-footer rewrite-footer--history">
        <button type="button" disabled={!state.canUndo} onClick={() => void undoRewrite(sceneId)}>
          Undo
        </button>
        <button type="button" disabled={!state.canRedo} onClick={() => void redoRewrite(sceneId)}>
          Redo
        </button>
        <button
          type="button"
          onClick={() => {
            useRewriteStore.setState({ error: null, warning: null });
            void simpleCall(() => resetRewrites());
          }}
        >
          Dismiss
        </button>
      </div>
    </div>
  );
}
