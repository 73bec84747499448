import { useEffect, useMemo, useRef, useState } from 'react';
import { exportProjectArchive } from '../bridge/project';
import { exportDocument } from '../bridge/transfer';
import { Dialog } from '../components/Dialog';
import { flushPendingEdits } from '../editor/flush';
import { pickExportPath } from '../pickers';
import { useDialogStore } from '../stores/dialogStore';
import { useEditorStore } from '../stores/editorStore';
import type { EditorSnapshot } from '../stores/editorTypes';
import { useTreeLabels } from '../tree/useTreeLabels';
import {
  FORMATS,
  bookTitle,
  exportFileName,
  failureText,
  readSubstitutions,
  readWarnings,
  substitutionLine,
  type ExportFormat,
  type FormatInfo,
} from './formats';
import {
  NOTHING_EXCLUDED,
  groupState,
  isIncluded,
  pickerGroups,
  selectionArgument,
  setItems,
  summaryLine,
  tally,
  toggleGroup,
  toggleItem,
  type Exclusions,
  type PickerGroup,
} from './selection';
import './export.css';

/**
 * Lets the busy state reach the screen before a native dialog takes over the window. A page
 * that is not being painted gets no frame, so a short timer stands in.
 */
function nextFrame(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, 100);
    if (typeof requestAnimationFrame === 'function') {
      requestAnimationFrame(() => {
        clearTimeout(timer);
        resolve();
      });
    }
  });
}

interface Outcome {
  text: string;
  fonts: string | null;
  warnings: string[];
}

function Checkbox({
  checked,
  mixed = false,
  label,
  disabled,
  onChange,
}: {
  checked: boolean;
  mixed?: boolean;
  label: string;
  disabled: boolean;
  onChange: () => void;
}) {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (ref.current) ref.current.indeterminate = mixed;
  }, [mixed]);
  return (
    <input
      ref={ref}
      type="checkbox"
      className="export-picker__check"
      aria-label={label}
      checked={checked}
      disabled={disabled}
      onChange={onChange}
    />
  );
}

function ContentPicker({
  groups,
  exclusions,
  disabled,
  onChange,
}: {
  groups: PickerGroup[];
  exclusions: Exclusions;
  disabled: boolean;
  onChange: (next: Exclusions) => void;
}) {
  const { included, total } = tally(exclusions, groups);
  const everything = groups.flatMap((group) => group.items);
  return (
    <section className="export-picker" aria-label="Contents">
      <div className="export-picker__bar">
        <h3 className="export-picker__heading">Contents</h3>
        {total > 0 ? (
          <button
            type="button"
            className="link-button export-picker__all"
            disabled={disabled}
            onClick={() => {
              onChange(setItems(exclusions, everything, included === total));
            }}
          >
            {included === total ? 'Deselect All' : 'Select All'}
          </button>
        ) : null}
      </div>
      <div className="export-picker__list">
        {groups.map((group) => {
          const state = groupState(exclusions, group);
          return (
            <div key={group.key} className="export-picker__group">
              <label className="export-picker__row export-picker__row--group">
                <Checkbox
                  label={group.title}
                  checked={state === 'all'}
                  mixed={state === 'some'}
                  disabled={disabled}
                  onChange={() => {
                    onChange(toggleGroup(exclusions, group));
                  }}
                />
                <span className="export-picker__title">{group.title}</span>
                <span className="export-picker__count">{group.items.length}</span>
              </label>
              <ul className="export-picker__items">
                {group.items.map((item) => (
                  <li key={`${item.kind}:${item.id}`}>
                    <label className="export-picker__row">
                      <Checkbox
                        label={item.label}
                        checked={isIncluded(exclusions, item)}
                        disabled={disabled}
                        onChange={() => {
                          onChange(toggleItem(exclusions, item));
                        }}
                      />
                      <span className="export-picker__title">{item.label}</span>
                    </label>
                  </li>
                ))}
              </ul>
            </div>
          );
        })}
        {groups.length === 0 ? (
          <p className="export-picker__empty">This book has no chapters or sections yet.</p>
        ) : null}
      </div>
    </section>
  );
}

function FormatButton({
  info,
  busy,
  disabled,
  onExport,
}: {
  info: FormatInfo;
  busy: boolean;
  disabled: boolean;
  onExport: () => void;
}) {
  return (
    <button
      type="button"
      className={`choice-card export-format${busy ? ' is-busy' : ''}`}
      disabled={disabled}
      aria-busy={busy}
      onClick={onExport}
    >
      <span className="export-format__label">{info.label}</span>
      <span className="export-format__description">{info.description}</span>
      {busy ? <span className="export-format__spinner" aria-hidden="true" /> : null}
    </button>
  );
}

/** Export Book: the format, and which parts of the book go into it. */
export function ExportDialog({ onClose }: { onClose: () => void }) {
  const state = useEditorStore((s) => s.state);
  if (!state) return null;
  return <ExportDialogBody state={state} onClose={onClose} />;
}

function ExportDialogBody({ state, onClose }: { state: EditorSnapshot; onClose: () => void }) {
  const labels = useTreeLabels(state.projectId, state.projectLabels);
  const [exclusions, setExclusions] = useState<Exclusions>(NOTHING_EXCLUDED);
  const [busy, setBusy] = useState<ExportFormat | null>(null);
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const running = useRef(false);

  const { chapters, parts, frontMatter, backMatter } = state;
  const manuscript = useMemo(
    () => ({ chapters, parts, frontMatter, backMatter }),
    [chapters, parts, frontMatter, backMatter],
  );
  const groups = useMemo(() => pickerGroups(manuscript, labels), [manuscript, labels]);
  const { included } = tally(exclusions, groups);
  const title = bookTitle(state.projectTitle);

  const run = async (info: FormatInfo) => {
    if (running.current) return;
    running.current = true;
    setBusy(info.format);
    setOutcome(null);
    try {
      await nextFrame();
      await flushPendingEdits();
      const path = await pickExportPath(info.extension, exportFileName(title, info.extension));
      if (!path) return;
      let fonts: string | null = null;
      let warnings: string[] = [];
      if (info.format === 'archive') {
        await exportProjectArchive(path);
      } else {
        const answer = await exportDocument(
          info.format,
          path,
          selectionArgument(exclusions, manuscript),
        );
        const substitutions = readSubstitutions(answer);
        if (substitutions.length > 0) fonts = substitutionLine(substitutions);
        warnings = readWarnings(answer);
      }
      setOutcome({ text: `Successfully exported "${title}.${info.extension}"`, fonts, warnings });
    } catch (error) {
      useDialogStore
        .getState()
        .showNotice({ title: 'Export Failed', message: failureText(info.format, error) });
    } finally {
      running.current = false;
      setBusy(null);
    }
  };

  return (
    <Dialog
      title="Export Book"
      onClose={onClose}
      dismissible={busy === null}
      width="wide"
      className="export-dialog"
      footer={
        <button
          type="button"
          className={`button${outcome ? ' button--primary' : ''}`}
          disabled={busy !== null}
          onClick={onClose}
        >
          {outcome ? 'Done' : 'Cancel'}
        </button>
      }
    >
      <header className="export-dialog__header">
        <h3 className="export-dialog__book" title={title}>
          {title}
        </h3>
        <p className="export-dialog__summary" data-testid="export-summary">
          {summaryLine(exclusions, groups, state.chapters.length, labels.chapter)}
        </p>
      </header>
      <div className="export-formats" role="group" aria-label="Format">
        {FORMATS.map((info) => (
          <FormatButton
            key={info.format}
            info={info}
            busy={busy === info.format}
            disabled={busy !== null || (info.needsContent && included === 0)}
            onExport={() => void run(info)}
          />
        ))}
      </div>
      {included === 0 ? (
        <p className="export-dialog__hint" role="note">
          Select at least one section to export.
        </p>
      ) : null}
      {outcome ? (
        <div className="export-dialog__outcome" role="status">
          <p className="export-dialog__success">{outcome.text}</p>
          {outcome.fonts ? <p className="export-dialog__fonts">{outcome.fonts}</p> : null}
          {outcome.warnings.length > 0 ? (
            <ul className="export-dialog__warnings">
              {outcome.warnings.map((warning, index) => (
                <li key={index}>{warning}</li>
              ))}
            </ul>
          ) : null}
        </div>
      ) : null}
      <ContentPicker
        groups={groups}
        exclusions={exclusions}
        disabled={busy !== null}
        onChange={setExclusions}
      />
    </Dialog>
  );
}
