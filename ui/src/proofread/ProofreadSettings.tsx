import { useEffect } from 'react';
import './proofread.css';
import {
  CATEGORY_NOTE,
  GRAMMAR_CATEGORIES,
  SPELLING_CATEGORIES,
  type ProofreadCategory,
} from './categories';
import {
  loadProofreadState,
  setProofreadDisabledCategories,
  useProofreadStore,
} from './proofreadStore';

function CategoryGroup({
  title,
  categories,
}: {
  title: string;
  categories: readonly ProofreadCategory[];
}) {
  const disabled = useProofreadStore((s) => s.disabledCategories);
  return (
    <fieldset className="proofread-settings__group">
      <legend className="proofread-settings__legend">{title}</legend>
      {categories.map((c) => (
        <label key={c.key} className="switch proofread-settings__row">
          <input
            type="checkbox"
            aria-label={c.label}
            checked={!disabled.includes(c.key)}
            onChange={(e) => {
              const next = e.target.checked
                ? disabled.filter((k) => k !== c.key)
                : [...disabled, c.key];
              void setProofreadDisabledCategories(next);
            }}
          />
          <span className="switch__track" aria-hidden="true" />
          <span className="switch__label">
            {c.label}
            <span className="settings__hint proofread-settings__description">{c.description}</span>
          </span>
        </label>
      ))}
    </fieldset>
  );
}

/** The project's proofreading categories, under Settings › AI. */
export function ProofreadSettings() {
  useEffect(() => {
    void loadProofreadState();
  }, []);
  return (
    <>
      <p className="settings__hint">{CATEGORY_NOTE}</p>
      <CategoryGroup title="Spelling" categories={SPELLING_CATEGORIES} />
      <CategoryGroup title="Grammar" categories={GRAMMAR_CATEGORIES} />
    </>
  );
}
