import { useEffect, useRef, useState } from 'react';
import type { SavedSearch } from '../bridge/types';
import * as actions from './findActions';
import { LABELS } from './labels';

function SavedEntry({ search, onLoad }: { search: SavedSearch; onLoad: () => void }) {
  const [renaming, setRenaming] = useState(false);
  const [name, setName] = useState(search.name);
  if (renaming) {
    const finish = (keep: boolean) => {
      setRenaming(false);
      const trimmed = name.trim();
      if (keep && trimmed !== '' && trimmed !== search.name) {
        void actions.renameSavedSearch(search.id, trimmed);
      } else {
        setName(search.name);
      }
    };
    return (
      <li className="saved-searches__entry">
        <input
          className="saved-searches__name"
          aria-label="Name of the saved search"
          value={name}
          autoFocus
          onChange={(event) => {
            setName(event.target.value);
          }}
          onKeyDown={(event) => {
            if (event.key === 'Enter') finish(true);
            if (event.key === 'Escape') {
              event.preventDefault();
              event.stopPropagation();
              finish(false);
            }
          }}
          onBlur={() => {
            finish(true);
          }}
        />
      </li>
    );
  }
  return (
    <li className="saved-searches__entry">
      <button
        type="button"
        className="saved-searches__load"
        title={search.searchTerm}
        onClick={() => {
          onLoad();
          void actions.loadSavedSearch(search.id);
        }}
      >
        {search.name}
      </button>
      <button
        type="button"
        className="find-bar__button"
        aria-label={`Rename ${search.name}`}
        title="Rename"
        onClick={() => {
          setName(search.name);
          setRenaming(true);
        }}
      >
        {'\u270e'}
      </button>
      <button
        type="button"
        className="find-bar__button"
        aria-label={`Delete ${search.name}`}
        title="Delete"
        onClick={() => void actions.deleteSavedSearch(search.id)}
      >
        {'\u00d7'}
      </button>
    </li>
  );
}

/** The session's saved searches: save the current one, load, rename or delete an entry. */
export function SavedSearches({ saved, canSave }: { saved: SavedSearch[]; canSave: boolean }) {
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  const toggleRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!open) return;
    const onPointer = (event: MouseEvent) => {
      if (!ref.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onPointer);
    return () => {
      document.removeEventListener('mousedown', onPointer);
    };
  }, [open]);

  const label =
    saved.length > 0 ? `${LABELS.savedSearches} (${saved.length})` : LABELS.savedSearches;
  return (
    <div className="saved-searches" ref={ref}>
      <button
        ref={toggleRef}
        type="button"
        className="find-bar__text-button"
        aria-expanded={open}
        onClick={() => {
          setOpen(!open);
        }}
      >
        {label}
      </button>
      {open ? (
        <div
          className="saved-searches__popup"
          role="dialog"
          aria-label={LABELS.savedSearches}
          onKeyDown={(event) => {
            // Escape here is the popup's own: the bar (and the window's Escape, which closes
            // the bar) must not see it.
            if (event.key !== 'Escape' || event.nativeEvent.isComposing) return;
            event.preventDefault();
            event.stopPropagation();
            setOpen(false);
            toggleRef.current?.focus();
          }}
        >
          <button
            type="button"
            className="find-bar__text-button"
            disabled={!canSave}
            onClick={() => void actions.saveSearch()}
          >
            Save current search
          </button>
          {saved.length > 0 ? (
            <ul className="saved-searches__list">
              {saved.map((search) => (
                <SavedEntry
                  key={search.id}
                  search={search}
                  onLoad={() => {
                    setOpen(false);
                  }}
                />
              ))}
            </ul>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
