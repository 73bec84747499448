import { useCallback, useEffect, useId, useRef, useState } from 'react';
import { errorMessage } from '../bridge/errors';
import { Dialog } from '../components/Dialog';
import {
  acceptsFile,
  browseFolder,
  fileNameProblem,
  savedName,
  joinPath,
  rootLabel,
  type BrowseEntry,
  type FolderListing,
} from './browse';
import './pickers.css';
import { FormError } from '../components/FormError';

/** One folder, one existing file, several files of one folder, or the place of a new file. */
export type BrowseMode = 'directory' | 'file' | 'files' | 'save';

export interface FolderBrowserProps {
  title: string;
  mode: BrowseMode;
  /** Lower-case extensions without the dot; empty accepts every file. */
  extensions?: readonly string[];
  /** Where to start; the home folder when absent or not browsable. */
  startPath?: string | null;
  /** The name a new file is suggested under ("save" mode). */
  defaultName?: string;
  /**
   * Takes the chosen path. A rejection keeps the browser open with its message, so the author
   * can choose again.
   */
  onChoose: (path: string) => Promise<void> | void;
  /** Takes the chosen paths in "files" mode, like `onChoose`. */
  onChooseFiles?: (paths: string[]) => Promise<void> | void;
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
  defaultName = '',
  onChoose,
  onChooseFiles,
  onCancel,
}: FolderBrowserProps) {
  const [listing, setListing] = useState<FolderListing | null>(null);
  const [selected, setSelected] = useState<string[]>([]);
  const [location, setLocation] = useState('');
  const [fileName, setFileName] = useState(defaultName);
  const [replacing, setReplacing] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [busy, setBusy] = useState(false);
  const request = useRef(0);
  const nameId = useId();

  const open = useCallback((path: string | null, fallBackHome: boolean) => {
    const id = ++request.current;
    fetchListing(path, fallBackHome).then(
      (next) => {
        if (id !== request.current) return;
        setListing(next);
        setLocation(next.path);
        setSelected([]);
        setReplacing(null);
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
    (entry) => entry.kind === 'dir' || mode !== 'directory',
  );

  const choose = async (paths: string[]) => {
    setBusy(true);
    setError(null);
    try {
      if (mode === 'files') await onChooseFiles?.(paths);
      else if (paths[0] !== undefined) await onChoose(paths[0]);
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  const nameProblem = mode === 'save' ? fileNameProblem(fileName) : null;
  const newName = mode === 'save' ? savedName(fileName, extensions) : '';

  const chosenPaths = (): string[] => {
    if (!listing) return [];
    const here = (name: string) => joinPath(listing.path, name);
    switch (mode) {
      case 'directory':
        return [selected[0] ? here(selected[0]) : listing.path];
      case 'save':
        return newName && !nameProblem ? [here(newName)] : [];
      default:
        // In the folder's order, whatever order they were picked in.
        return listing.entries
          .filter((entry) => entry.kind === 'file' && selected.includes(entry.name))
          .map((entry) => here(entry.name));
    }
  };

  const activate = (entry: BrowseEntry) => {
    if (!listing) return;
    if (entry.kind === 'dir') {
      navigate(joinPath(listing.path, entry.name));
    } else if (!acceptsFile(entry.name, extensions)) {
      return;
    } else if (mode === 'save') {
      setFileName(entry.name);
      setReplacing(null);
    } else {
      setSelected((current) =>
        mode === 'files'
          ? current.includes(entry.name)
            ? current.filter((name) => name !== entry.name)
            : [...current, entry.name]
          : [entry.name],
      );
    }
  };

  const targets = chosenPaths();
  const submit = () => {
    if (targets.length === 0) return;
    // A native save dialog asks before an existing file is replaced; so does this one.
    const taken =
      mode === 'save' &&
      listing?.entries.some((entry) => entry.kind === 'file' && entry.name === newName);
    if (taken && replacing !== newName) {
      setReplacing(newName);
      return;
    }
    void choose(targets);
  };
  const chooseLabel =
    mode === 'directory'
      ? 'Choose Folder'
      : mode === 'save'
        ? replacing
          ? 'Replace'
          : 'Save'
        : mode === 'files'
          ? selected.length > 1
            ? `Choose ${selected.length} Files`
            : 'Choose Files'
          : 'Choose File';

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
            disabled={targets.length === 0 || busy || loading}
            onClick={submit}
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
          const isSelected =
            entry.kind === 'file' &&
            (mode === 'save' ? entry.name === newName : selected.includes(entry.name));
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
                  if (entry.kind === 'file' && usable && listing && mode !== 'save') {
                    void choose([joinPath(listing.path, entry.name)]);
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
      {mode === 'save' ? (
        <form
          className="picker__name"
          onSubmit={(event) => {
            event.preventDefault();
            submit();
          }}
        >
          <label className="picker__name-label" htmlFor={nameId}>
            File name
          </label>
          <input
            id={nameId}
            className="picker__path"
            data-autofocus
            value={fileName}
            spellCheck={false}
            onChange={(event) => {
              setFileName(event.target.value);
              setReplacing(null);
            }}
          />
        </form>
      ) : null}
      <FormError message={nameProblem} className="picker__error" />
      {replacing ? (
        <p className="picker__replace" role="alert">
          "{replacing}" already exists in this folder. Replacing it overwrites its contents.
        </p>
      ) : null}
      <FormError message={error} className="picker__error" />
    </Dialog>
  );
}
