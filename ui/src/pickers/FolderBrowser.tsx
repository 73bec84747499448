import { useCallback, useEffect, useRef, useState } from 'react';
import { errorMessage } from '../bridge/errors';
import { Dialog } from '../components/Dialog';
import {
  acceptsFile,
  browseFolder,
  joinPath,
  rootLabel,
  type BrowseEntry,
  type FolderListing,
} from './browse';
import './pickers.css';

export type BrowseMode = 'directory' | 'file';

export interface FolderBrowserProps {
  title: string;
  mode: BrowseMode;
  /** Lower-case extensions without the dot; empty accepts every file. */
  extensions?: readonly string[];
  /** Where to start; the home folder when absent or not browsable. */
  startPath?: string | null;
  /**
   * Takes the chosen path. A rejection keeps the browser open with its message, so the author
   * can choose again.
   */
  onChoose: (path: string) => Promise<void> | void;
  onCancel: () => void;
}

async function fetchListing(path: string | null, fallBackHome: boolean): Promise<FolderListing> {
  try {
    return await browseFolder(path);
  } catch (failure) {
    // A remembered start folder may be gone or outside the browsable places.
    if (!fallBackHome || !path) throw failure;
    return browseFolder(null);
  }
}

/** The in-page stand-in for the native file and folder dialogs of the desktop window. */
export function FolderBrowser({
  title,
  mode,
  extensions = [],
  startPath,
  onChoose,
  onCancel,
}: FolderBrowserProps) {
  const [listing, setListing] = useState<FolderListing | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const [location, setLocation] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [busy, setBusy] = useState(false);
  const request = useRef(0);

  const open = useCallback((path: string | null, fallBackHome: boolean) => {
    const id = ++request.current;
    fetchListing(path, fallBackHome).then(
      (next) => {
        if (id !== request.current) return;
        setListing(next);
        setLocation(next.path);
        setSelected(null);
        setError(null);
        setLoading(false);
      },
      (failure: unknown) => {
        if (id !== request.current) return;
        setError(errorMessage(failure));
        setLoading(false);
      },
    );
  }, []);

  useEffect(() => {
    open(startPath ?? null, true);
  }, [open, startPath]);

  const navigate = (path: string) => {
    setLoading(true);
    open(path, false);
  };

  const visible: BrowseEntry[] = (listing?.entries ?? []).filter(
    (entry) => entry.kind === 'dir' || mode === 'file',
  );

  const choose = async (path: string) => {
    setBusy(true);
    setError(null);
    try {
      await onChoose(path);
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  const chosenPath = (): string | null => {
    if (!listing) return null;
    if (mode === 'directory') return selected ? joinPath(listing.path, selected) : listing.path;
    return selected ? joinPath(listing.path, selected) : null;
  };

  const activate = (entry: BrowseEntry) => {
    if (!listing) return;
    if (entry.kind === 'dir') {
      navigate(joinPath(listing.path, entry.name));
    } else if (acceptsFile(entry.name, extensions)) {
      setSelected(entry.name);
    }
  };

  const target = chosenPath();
  const chooseLabel = mode === 'directory' ? 'Choose Folder' : 'Choose File';

  return (
    <Dialog
      title={title}
      onClose={onCancel}
      dismissible={!busy}
      width="wide"
      className="picker"
      footer={
        <>
          <button type="button" className="button" onClick={onCancel} disabled={busy}>
            Cancel
          </button>
          <button
            type="button"
            className="button button--primary"
            disabled={target === null || busy || loading}
            onClick={() => {
              if (target) void choose(target);
            }}
          >
            {chooseLabel}
          </button>
        </>
      }
    >
      <div className="picker__bar">
        <button
          type="button"
          className="button picker__up"
          aria-label="Enclosing folder"
          disabled={!listing?.parent || loading}
          onClick={() => {
            if (listing?.parent) navigate(listing.parent);
          }}
        >
          Up
        </button>
        <form
          className="picker__location"
          onSubmit={(event) => {
            event.preventDefault();
            if (location.trim()) navigate(location.trim());
          }}
        >
          <input
            className="picker__path"
            aria-label="Folder"
            value={location}
            spellCheck={false}
            onChange={(event) => {
              setLocation(event.target.value);
            }}
          />
        </form>
      </div>
      {listing && listing.roots.length > 0 ? (
        <div className="picker__roots" aria-label="Places">
          {listing.roots.map((root, index) => (
            <button
              key={root}
              type="button"
              className="link-button picker__root"
              title={root}
              onClick={() => {
                navigate(root);
              }}
            >
              {rootLabel(root, index)}
            </button>
          ))}
        </div>
      ) : null}
      <ul className="picker__list" aria-label="Contents" aria-busy={loading}>
        {visible.map((entry) => {
          const usable = entry.kind === 'dir' || acceptsFile(entry.name, extensions);
          const isSelected = selected === entry.name;
          return (
            <li key={`${entry.kind}:${entry.name}`}>
              <button
                type="button"
                className={`picker__entry picker__entry--${entry.kind}${isSelected ? ' picker__entry--selected' : ''}`}
                aria-pressed={entry.kind === 'file' ? isSelected : undefined}
                disabled={!usable || busy}
                onClick={() => {
                  activate(entry);
                }}
                onDoubleClick={() => {
                  if (entry.kind === 'file' && usable && listing) {
                    void choose(joinPath(listing.path, entry.name));
                  }
                }}
              >
                <span className="picker__icon" aria-hidden="true">
                  {entry.kind === 'dir' ? '▸' : '·'}
                </span>
                {entry.name}
              </button>
            </li>
          );
        })}
        {!loading && listing && visible.length === 0 ? (
          <li className="picker__empty">
            {mode === 'directory' ? 'No folders here.' : 'This folder is empty.'}
          </li>
        ) : null}
      </ul>
      {error ? (
        <p className="form__error picker__error" role="alert">
          {error}
        </p>
      ) : null}
    </Dialog>
  );
}
