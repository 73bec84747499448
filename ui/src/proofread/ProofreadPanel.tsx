import { useState } from 'react';
import { setAddToNotebookText } from '../bridge/notebook';
import type { ProofreadFinding } from '../bridge/types';
import { useEditorHandle } from '../editor/handle';
import { useEditorStore } from '../stores/editorStore';
import { categoryLabel, LAYER_NAMES, SEVERITY_GROUPS } from './categories';
import { applyFixes, revealFinding } from './proofreadLayer';
import { dismissFinding, ignoreRule, markFixesApplied, useProofreadStore } from './proofreadStore';
import { notebookText, plural, visibleFindings } from './panelModel';
import './proofread.css';

/** The number beside the panel's title. */
export function ProofreadCount() {
  const count = useProofreadStore((s) => s.allIssues.length);
  return (
    <span className="proofread-count" aria-label={plural(count, 'issue', 'issues')}>
      {count.toLocaleString()}
    </span>
  );
}

const SEVERITY_ICONS = { error: '●', warning: '▲', suggestion: '◆' } as const;

function FindingCard({ finding }: { finding: ProofreadFinding }) {
  const [open, setOpen] = useState(false);
  const group = SEVERITY_GROUPS.find((g) => g.severity === finding.severity);
  const replacement = finding.replacement ?? finding.replacements[0] ?? null;
  const note = notebookText(finding);
  return (
    <li
      className={`proofread-card proofread-card--${finding.severity}`}
      data-proofread-card={finding.id}
      onClick={() => {
        const editor = useEditorHandle.getState().editor;
        if (editor) revealFinding(editor, finding);
      }}
    >
      <div className="proofread-card__head">
        <span
          className={`proofread-card__icon proofread-card__icon--${finding.severity}`}
          title={group?.title}
          aria-label={group?.title}
        >
          {SEVERITY_ICONS[finding.severity]}
        </span>
        <span className="proofread-chip">{categoryLabel(finding.category)}</span>
        <span className="proofread-card__layer">{LAYER_NAMES[finding.layer]}</span>
      </div>
      <p className="proofread-card__message">{finding.message}</p>
      <p className="proofread-card__span">
        <span className="proofread-card__original">{finding.span}</span>
        {replacement !== null ? (
          <span className="proofread-card__replacement">{`→ ${replacement}`}</span>
        ) : null}
      </p>
      <div
        className="proofread-card__actions"
        onClick={(e) => {
          e.stopPropagation();
        }}
      >
        {replacement !== null ? (
          <button
            type="button"
            className="proofread-button proofread-button--primary"
            title="Apply fix"
            onClick={() => {
              const editor = useEditorHandle.getState().editor;
              if (!editor) return;
              const applied = applyFixes(editor, [finding]);
              if (applied.length > 0) void markFixesApplied(applied);
            }}
          >
            Fix
          </button>
        ) : null}
        <button
          type="button"
          className="proofread-button"
          title="Add to Notebook"
          onClick={() => {
            setAddToNotebookText(note).catch((error: unknown) => {
              console.error('[proofread] Add to Notebook failed:', error);
            });
          }}
        >
          {note}
        </button>
        <button
          type="button"
          className="proofread-button"
          onClick={() => {
            void ignoreRule(finding.rule);
          }}
        >
          Ignore this rule
        </button>
        <button
          type="button"
          className="proofread-button"
          onClick={() => {
            void dismissFinding(finding.id);
          }}
        >
          Dismiss
        </button>
      </div>
      {finding.details ? (
        <div className="proofread-card__details">
          <button
            type="button"
            className="proofread-link"
            aria-expanded={open}
            onClick={(e) => {
              e.stopPropagation();
              setOpen(!open);
            }}
          >
            Details
          </button>
          {open ? <p>{finding.details}</p> : null}
        </div>
      ) : null}
    </li>
  );
}

export function ProofreadPanel() {
  const sceneId = useEditorStore((s) =>
    s.state?.activeView === 'write' ? (s.state.activeSceneId ?? null) : null,
  );
  const all = useProofreadStore((s) => s.allIssues);
  const disabled = useProofreadStore((s) => s.disabledCategories.length);
  const selection = useEditorHandle((s) => s.activeSelection);
  if (!sceneId) {
    return <p className="proofread-empty">Select a scene to view proofread suggestions.</p>;
  }
  const selected =
    selection.sceneId === sceneId && selection.selectionText ? selection.selectionText : null;
  const shown = visibleFindings(all, selected);
  const status =
    all.length === 0 ? 'No issues found' : plural(all.length, 'issue found', 'issues found');
  return (
    <div className="proofread-panel">
      <p className="proofread-status" role="status">
        {status}
        {disabled > 0
          ? ` · ${plural(disabled, 'category', 'categories')} hidden in Settings › AI`
          : null}
      </p>
      {selected ? (
        <p className="proofread-selection">
          {plural(selection.wordCount, 'word', 'words')} selected — showing issues within selection
          only.
        </p>
      ) : null}
      {shown.length === 0 ? (
        <div className="proofread-clean">
          <h3>{selected ? 'Clean selection' : 'Clean copy'}</h3>
          <p>
            {selected
              ? 'No issues found in the selected passage.'
              : 'No grammar or style issues detected. Your prose is reading smoothly.'}
          </p>
        </div>
      ) : (
        SEVERITY_GROUPS.map(({ severity, title }) => {
          const group = shown.filter((f) => f.severity === severity);
          if (group.length === 0) return null;
          return (
            <section key={severity} className="proofread-group">
              <h3 className="proofread-group__title">
                {title} <span className="proofread-group__count">{group.length}</span>
              </h3>
              <ul className="proofread-list">
                {group.map((f) => (
                  <FindingCard key={f.id} finding={f} />
                ))}
              </ul>
            </section>
          );
        })
      )}
    </div>
  );
}
