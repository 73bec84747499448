import { useEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';
import type { FindScope, FormattingFilter } from '../bridge/types';
import { shownReplace, shownTerm, useFindStore } from '../stores/findStore';
import * as actions from './findActions';
import { FindResults } from './FindResults';
import { counterText, FILTER_LABELS, LABELS, SCOPE_LABELS, showsResults } from './labels';
import { SavedSearches } from './SavedSearches';
import './find.css';

const isUndoKey = (event: KeyboardEvent) =>
  (event.metaKey || event.ctrlKey) &&
  !event.shiftKey &&
  !event.altKey &&
  event.key.toLowerCase() === 'z';

function Toggle({
  label,
  title,
  on,
  onClick,
  disabled,
  children,
}: {
  label: string;
  title?: string;
  on: boolean;
  onClick: () => void;
  disabled?: boolean;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      className={`find-bar__toggle${on ? ' is-on' : ''}`}
      aria-label={label}
      title={title ?? label}
      aria-pressed={on}
      disabled={disabled}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

const FILTER_GLYPHS: Record<FormattingFilter, ReactNode> = {
  bold: <b>B</b>,
  italic: <i>I</i>,
  underline: <u>U</u>,
};

/**
 * The find bar above the editor. It shows the core's find state and sends every change there;
 * the query and replacement fields show what the author typed until the core has it.
 */
export function FindBar() {
  const state = useFindStore((s) => s.state);
  const term = useFindStore(shownTerm);
  const replace = useFindStore(shownReplace);
  const focusRequest = useFindStore((s) => s.focusRequest);
  const busy = useFindStore((s) => s.busy);
  const error = useFindStore((s) => s.error);
  const queryRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    const input = queryRef.current;
    if (!input || focusRequest === 0) return;
    input.focus();
    input.select();
  }, [focusRequest]);

  if (!state.isOpen) return null;

  // Keys both fields share: Escape closes, the undo key undoes a replace-all while it can.
  const commonKeys = (event: KeyboardEvent<HTMLInputElement>): boolean => {
    if (event.key === 'Escape') {
      event.preventDefault();
      void actions.closeFindBar();
      return true;
    }
    if (isUndoKey(event) && state.canUndoReplace) {
      event.preventDefault();
      void actions.undoReplaceAll();
      return true;
    }
    return false;
  };

  const onQueryKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing || commonKeys(event)) return;
    if (event.key === 'Enter') {
      event.preventDefault();
      void actions.step(event.shiftKey ? 'prev' : 'next');
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      void actions.historyStep('prev');
    } else if (event.key === 'ArrowDown') {
      event.preventDefault();
      void actions.historyStep('next');
    }
  };

  const onReplaceKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing || commonKeys(event)) return;
    if (event.key === 'Enter') {
      event.preventDefault();
      if (!busy) void actions.replaceCurrent();
    }
  };

  const counter = counterText(state);
  const metadataActive = state.activeMatch?.kind === 'metadata';
  const hasMatches = state.totalMatches > 0 && state.regexError === null;

  return (
    <section className="find-bar" aria-label="Find and replace">
      <div className="find-bar__row">
        <input
          ref={queryRef}
          className="find-bar__input"
          type="text"
          spellCheck={false}
          placeholder={LABELS.query}
          aria-label={LABELS.query}
          value={term}
          onChange={(event) => {
            actions.typeTerm(event.target.value);
          }}
          onKeyDown={onQueryKey}
        />
        {counter !== null ? (
          <span
            className={`find-bar__counter${state.regexError !== null || state.searchError !== null ? ' is-error' : ''}`}
            data-testid="find-counter"
            title={state.regexError ?? undefined}
          >
            {counter}
          </span>
        ) : null}
        <Toggle
          label={LABELS.matchCase}
          on={state.caseSensitive}
          onClick={() => void actions.toggleCaseSensitive()}
        >
          Aa
        </Toggle>
        <Toggle
          label={LABELS.wholeWord}
          on={state.wholeWord}
          onClick={() => void actions.toggleWholeWord()}
        >
          ab
        </Toggle>
        <Toggle
          label={LABELS.pattern}
          on={state.useRegex}
          onClick={() => void actions.toggleUseRegex()}
        >
          .*
        </Toggle>
        <button
          type="button"
          className="find-bar__button"
          aria-label={LABELS.previous}
          title={LABELS.previous}
          disabled={!hasMatches}
          onClick={() => void actions.step('prev')}
        >
          {'\u2191'}
        </button>
        <button
          type="button"
          className="find-bar__button"
          aria-label={LABELS.next}
          title={LABELS.next}
          disabled={!hasMatches}
          onClick={() => void actions.step('next')}
        >
          {'\u2193'}
        </button>
        <select
          className="find-bar__scope"
          aria-label="Scope"
          value={state.scope}
          onChange={(event) => void actions.setScope(event.target.value as FindScope)}
        >
          {(Object.keys(SCOPE_LABELS) as FindScope[]).map((scope) => (
            <option key={scope} value={scope}>
              {SCOPE_LABELS[scope]}
            </option>
          ))}
        </select>
        <Toggle
          label={LABELS.metadata}
          title={LABELS.metadataTitle}
          on={state.includeMetadata}
          onClick={() => void actions.toggleIncludeMetadata()}
        >
          {LABELS.metadata}
        </Toggle>
        <Toggle
          label={LABELS.selection}
          title={LABELS.selectionTitle}
          on={state.findInSelection}
          onClick={() => void actions.toggleFindInSelection()}
        >
          {LABELS.selection}
        </Toggle>
        {(Object.keys(FILTER_LABELS) as FormattingFilter[]).map((filter) => (
          <Toggle
            key={filter}
            label={FILTER_LABELS[filter]}
            on={state.formattingFilter === filter}
            onClick={() =>
              void actions.setFormattingFilter(state.formattingFilter === filter ? null : filter)
            }
          >
            {FILTER_GLYPHS[filter]}
          </Toggle>
        ))}
        <SavedSearches saved={state.savedSearches} canSave={term.trim() !== ''} />
        <button
          type="button"
          className="find-bar__button"
          aria-label={state.showReplace ? LABELS.hideReplace : LABELS.showReplace}
          title={state.showReplace ? LABELS.hideReplace : LABELS.showReplace}
          aria-expanded={state.showReplace}
          onClick={() => void actions.showReplaceRow(!state.showReplace)}
        >
          {state.showReplace ? '\u25be' : '\u25b8'}
        </button>
        <button
          type="button"
          className="find-bar__button"
          aria-label={LABELS.close}
          title={LABELS.close}
          onClick={() => void actions.closeFindBar()}
        >
          {'\u00d7'}
        </button>
      </div>
      {state.showReplace ? (
        <div className="find-bar__row">
          <input
            className="find-bar__input"
            type="text"
            spellCheck={false}
            placeholder={LABELS.replace}
            aria-label={LABELS.replace}
            value={replace}
            onChange={(event) => {
              actions.typeReplace(event.target.value);
            }}
            onKeyDown={onReplaceKey}
          />
          <Toggle
            label={LABELS.preserveCase}
            on={state.preserveCase}
            onClick={() => void actions.togglePreserveCase()}
          >
            AB
          </Toggle>
          <button
            type="button"
            className="find-bar__text-button"
            aria-label={metadataActive ? LABELS.replaceMetadata : LABELS.replaceOne}
            title={metadataActive ? LABELS.replaceMetadata : LABELS.replaceOne}
            disabled={busy || !hasMatches}
            onClick={() => void actions.replaceCurrent()}
          >
            {metadataActive ? LABELS.replaceMetadata : LABELS.replace}
          </button>
          <button
            type="button"
            className="find-bar__text-button"
            disabled={busy || !hasMatches || state.searchError !== null}
            onClick={() => void actions.replaceAll()}
          >
            {LABELS.replaceAll}
          </button>
          {state.canUndoReplace ? (
            <button
              type="button"
              className="find-bar__text-button"
              title={state.undoDescription ?? undefined}
              disabled={busy}
              onClick={() => void actions.undoReplaceAll()}
            >
              {LABELS.undoReplaceAll}
            </button>
          ) : null}
        </div>
      ) : null}
      {error !== null ? (
        <p className="find-bar__error" role="alert">
          {error}
        </p>
      ) : null}
      {showsResults(state, term) ? <FindResults state={state} /> : null}
    </section>
  );
}
