import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { errorMessage } from '../bridge';
import {
  displayCache,
  importCustomOrnament,
  importGlobalOrnament,
  removeCustomOrnament,
  saveOrnamentToGlobal,
  searchOrnamentIds,
} from './api';
import { loadOrnamentCatalogue, useOrnamentCatalogue } from './catalogue';
import { OrnamentThumb } from './OrnamentThumb';
import {
  GRID_LIMIT,
  ORNAMENT_IMAGE_EXTENSIONS,
  POPUP_WIDTH,
  categorySections,
  globalCandidates,
  initialSection,
  isOrnamentImageFile,
  orderMatches,
  splitBySource,
  stripExtension,
  type Placement,
} from './pickerModel';
import type { OrnamentRecord } from './types';
import './ornaments.css';

const SEARCH_DELAY_MS = 200;
const TILE_SIZE = 32;
const PREVIEW_SIZE = 96;
const CUSTOM = 'custom';
const GLOBAL = 'global';

export interface OrnamentPickerPanelProps {
  value: string | null;
  /** Called with the id to store; the popup is closed by the caller. */
  onChoose: (id: string) => void;
  onClose: () => void;
  placement: Placement;
  /** A heading for the popup (the editor's "Select ornament to insert..."). */
  title?: string;
  /** Offer removal of the project's own ornaments; called after one was removed. */
  onDeleted?: (id: string) => void;
  /** Offer copying the project's own ornaments into the global library. */
  allowSaveToGlobal?: boolean;
  /** A global entry is first copied into the project and its local id chosen. */
  importGlobalFirst?: boolean;
}

interface DeleteState {
  id: string;
  usedIn: string[] | null;
}

function useTwoFrames(): boolean {
  const [ready, setReady] = useState(false);
  useEffect(() => {
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => {
        setReady(true);
      });
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, []);
  return ready;
}

/** The popup of the ornament picker: search, genres, categories, the project's and global ones. */
export function OrnamentPickerPanel({
  value,
  onChoose,
  onClose,
  placement,
  title,
  onDeleted,
  allowSaveToGlobal = false,
  importGlobalFirst = false,
}: OrnamentPickerPanelProps) {
  const ref = useRef<HTMLDivElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const fileRef = useRef<HTMLInputElement>(null);
  const ready = useTwoFrames();
  const catalogue = useOrnamentCatalogue((s) => s.catalogue);
  const byId = useOrnamentCatalogue((s) => s.byId);
  const loadError = useOrnamentCatalogue((s) => s.error);

  const [query, setQuery] = useState('');
  const [genre, setGenre] = useState('');
  const [search, setSearch] = useState<{ key: string; ids: string[] } | null>(null);
  const [searchError, setSearchError] = useState<{ key: string; text: string } | null>(null);
  const [openSection, setOpenSection] = useState<string | null | undefined>(undefined);
  const [expanded, setExpanded] = useState<string | null>(null);
  const [hover, setHover] = useState<{ record: OrnamentRecord; left: number; top: number } | null>(
    null,
  );
  const [draft, setDraft] = useState<{ file: File; name: string } | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [deleting, setDeleting] = useState<DeleteState | null>(null);

  useEffect(() => {
    void loadOrnamentCatalogue();
  }, []);

  // The search box takes the focus once the grid is drawn, unless the author is already
  // working inside the picker (a name typed for an import must keep its keys).
  useEffect(() => {
    if (!ready) return;
    if (ref.current?.contains(document.activeElement)) return;
    searchRef.current?.focus();
  }, [ready]);

  useEffect(() => {
    const onPointer = (event: MouseEvent) => {
      if (!ref.current?.contains(event.target as Node)) onClose();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        onClose();
      }
    };
    document.addEventListener('mousedown', onPointer);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPointer);
      document.removeEventListener('keydown', onKey);
    };
  }, [onClose]);

  const trimmed = query.trim();
  const filtering = trimmed !== '' || genre !== '';
  const searchKey = `${trimmed.toLowerCase()}\u0000${genre}`;
  useEffect(() => {
    if (!filtering) return;
    const timer = setTimeout(() => {
      searchOrnamentIds(trimmed, genre === '' ? null : genre)
        .then((ids) => {
          setSearch({ key: searchKey, ids });
        })
        .catch((error: unknown) => {
          setSearchError({
            key: searchKey,
            text: `The search failed: ${errorMessage(error)}`,
          });
        });
    }, SEARCH_DELAY_MS);
    return () => {
      clearTimeout(timer);
    };
  }, [filtering, trimmed, genre, searchKey]);

  const sources = useMemo(() => {
    const split = splitBySource(catalogue?.ornaments ?? []);
    return importGlobalFirst ? { ...split, global: globalCandidates(split) } : split;
  }, [catalogue, importGlobalFirst]);
  const sections = useMemo(
    () => categorySections(sources.builtin, catalogue?.categories ?? []),
    [sources, catalogue],
  );
  const open = openSection === undefined ? initialSection(value, byId, sections) : openSection;

  const choose = async (record: OrnamentRecord) => {
    if (record.source === 'global' && importGlobalFirst) {
      try {
        setBusy(true);
        const local = await importGlobalOrnament(record.id);
        await loadOrnamentCatalogue();
        onChoose(local);
      } catch (error) {
        setNotice(`The ornament could not be added to this project: ${errorMessage(error)}`);
      } finally {
        setBusy(false);
      }
      return;
    }
    onChoose(record.id);
  };

  const tile = (record: OrnamentRecord) => (
    <button
      key={record.id}
      type="button"
      className={`ornament-tile${record.id === value ? ' is-chosen' : ''}`}
      aria-label={record.name}
      data-ornament-id={record.id}
      disabled={busy}
      onClick={() => void choose(record)}
      onMouseEnter={(event) => {
        const box = event.currentTarget.getBoundingClientRect();
        const panel = ref.current?.getBoundingClientRect();
        setHover({
          record,
          left: box.left - (panel?.left ?? 0) + box.width / 2,
          top: box.top - (panel?.top ?? 0),
        });
      }}
      onMouseLeave={() => {
        setHover(null);
      }}
    >
      <OrnamentThumb record={record} size={TILE_SIZE} />
    </button>
  );

  const grid = (key: string, records: OrnamentRecord[]) => {
    const all = expanded === `${key}:${records.length}`;
    const shown = all ? records : records.slice(0, GRID_LIMIT);
    return (
      <div className="ornament-grid-wrap">
        <div className="ornament-grid">{shown.map(tile)}</div>
        {!all && records.length > GRID_LIMIT && (
          <button
            type="button"
            className="ornament-show-all"
            onClick={() => {
              setExpanded(`${key}:${records.length}`);
            }}
          >
            Show all {records.length} ornaments
          </button>
        )}
      </div>
    );
  };

  const remove = async (id: string, confirmed: boolean) => {
    setBusy(true);
    try {
      const answer = await removeCustomOrnament(id, confirmed);
      if (!answer.removed) {
        setDeleting({ id, usedIn: answer.usedIn ?? [] });
        return;
      }
      setDeleting(null);
      displayCache.forget(id);
      await loadOrnamentCatalogue();
      onDeleted?.(id);
    } catch (error) {
      setDeleting(null);
      setNotice(`The ornament could not be deleted: ${errorMessage(error)}`);
    } finally {
      setBusy(false);
    }
  };

  const saveToGlobal = async (record: OrnamentRecord) => {
    setBusy(true);
    try {
      await saveOrnamentToGlobal(record.id);
      await loadOrnamentCatalogue();
      setNotice(`"${record.name}" is now in the global library.`);
    } catch (error) {
      setNotice(`The ornament could not be saved to the global library: ${errorMessage(error)}`);
    } finally {
      setBusy(false);
    }
  };

  const deleteQuestion = (record: OrnamentRecord) => {
    if (deleting?.id !== record.id) return null;
    const used = deleting.usedIn;
    return (
      <div className="ornament-confirm" role="alertdialog" aria-label="Delete this ornament?">
        <span>
          {used === null
            ? 'Delete this ornament?'
            : used.length > 0
              ? `This ornament is still used in ${used.join(', ')}. Delete it anyway?`
              : 'Delete this ornament?'}
        </span>
        <button
          type="button"
          className="danger"
          disabled={busy}
          onClick={() => void remove(record.id, used !== null)}
        >
          Delete
        </button>
        <button
          type="button"
          onClick={() => {
            setDeleting(null);
          }}
        >
          Cancel
        </button>
      </div>
    );
  };

  const customList = (records: OrnamentRecord[]) => (
    <ul className="ornament-custom-list">
      {records.map((record) => (
        <li key={record.id}>
          <div className="ornament-custom-row">
            <button
              type="button"
              className={`ornament-custom-choose${record.id === value ? ' is-chosen' : ''}`}
              data-ornament-id={record.id}
              disabled={busy}
              onClick={() => void choose(record)}
            >
              <OrnamentThumb record={record} size={TILE_SIZE} />
              <span>{record.name}</span>
            </button>
            {allowSaveToGlobal && (
              <button
                type="button"
                className="ornament-icon-button"
                aria-label="Save to global library"
                title="Save to global library"
                disabled={busy}
                onClick={() => void saveToGlobal(record)}
              >
                {'\u2606'}
              </button>
            )}
            {onDeleted && (
              <button
                type="button"
                className="ornament-icon-button"
                aria-label="Delete custom ornament"
                title="Delete custom ornament"
                disabled={busy}
                onClick={() => {
                  setDeleting({ id: record.id, usedIn: null });
                }}
              >
                {'\u00d7'}
              </button>
            )}
          </div>
          {deleteQuestion(record)}
        </li>
      ))}
    </ul>
  );

  const section = (id: string, label: string, count: number, body: () => ReactNode) => (
    <section className="ornament-section" key={id}>
      <button
        type="button"
        className="ornament-section-header"
        aria-expanded={open === id}
        onClick={() => {
          setOpenSection(open === id ? null : id);
          setExpanded(null);
        }}
      >
        <span>{open === id ? '\u25be' : '\u25b8'}</span>
        <span className="ornament-section-label">{label}</span>
        <span className="ornament-section-count">{count}</span>
      </button>
      {open === id && body()}
    </section>
  );

  const body = () => {
    if (loadError && !catalogue) return <p className="ornament-empty">{loadError}</p>;
    if (!ready || !catalogue) return <p className="ornament-empty">Loading ornaments…</p>;
    if (filtering) {
      if (searchError?.key === searchKey) {
        return (
          <p className="ornament-empty" role="alert">
            {searchError.text}
          </p>
        );
      }
      if (search?.key !== searchKey) return <p className="ornament-empty">Searching…</p>;
      const matches = orderMatches(search.ids, sources);
      if (matches.length === 0) {
        return <p className="ornament-empty">No ornaments match your search.</p>;
      }
      return grid(`search:${searchKey}`, matches);
    }
    const withList = onDeleted !== undefined || allowSaveToGlobal;
    return (
      <>
        {sections.map((s) =>
          section(s.id, s.label, s.items.length, () => grid(`category:${s.id}`, s.items)),
        )}
        {sources.custom.length > 0 &&
          section(CUSTOM, 'Custom', sources.custom.length, () =>
            withList ? customList(sources.custom) : grid(CUSTOM, sources.custom),
          )}
        {sources.global.length > 0 &&
          section(GLOBAL, 'Global Library', sources.global.length, () =>
            grid(GLOBAL, sources.global),
          )}
      </>
    );
  };

  const runImport = async () => {
    if (!draft) return;
    setBusy(true);
    try {
      const record = await importCustomOrnament(draft.file, draft.name);
      await loadOrnamentCatalogue();
      setDraft(null);
      setQuery('');
      setGenre('');
      setOpenSection(CUSTOM);
      setNotice(`Imported "${record.name}".`);
    } catch (error) {
      setNotice(`The ornament could not be imported: ${errorMessage(error)}`);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div
      ref={ref}
      className="ornament-picker-popup"
      role="dialog"
      aria-label={title ?? 'Ornaments'}
      style={{
        width: POPUP_WIDTH,
        maxHeight: placement.maxHeight,
        left: placement.left,
        top: placement.top,
        bottom: placement.bottom,
      }}
    >
      {title && <div className="ornament-picker-title">{title}</div>}
      <div className="ornament-picker-header">
        <input
          ref={searchRef}
          type="search"
          placeholder="Search ornaments..."
          aria-label="Search ornaments"
          value={query}
          onChange={(event) => {
            setQuery(event.target.value);
            setExpanded(null);
          }}
        />
        <select
          aria-label="Genre"
          value={genre}
          onChange={(event) => {
            setGenre(event.target.value);
            setExpanded(null);
          }}
        >
          <option value="">All Genres</option>
          {(catalogue?.genres ?? []).map((g) => (
            <option key={g.id} value={g.id}>
              {g.label}
            </option>
          ))}
        </select>
      </div>
      <div className="ornament-picker-body">{body()}</div>
      {hover && (
        <div
          className="ornament-hover-preview"
          style={{ left: hover.left, top: hover.top }}
          aria-hidden="true"
        >
          <div className="ornament-hover-name">{hover.record.name}</div>
          <OrnamentThumb record={hover.record} size={PREVIEW_SIZE} />
        </div>
      )}
      {notice && (
        <div className="ornament-notice" role="status">
          {notice}
          <button
            type="button"
            aria-label="Dismiss"
            onClick={() => {
              setNotice(null);
            }}
          >
            {'\u00d7'}
          </button>
        </div>
      )}
      <div className="ornament-picker-footer">
        {draft ? (
          <span className="ornament-import-form">
            <input
              type="text"
              placeholder="Ornament name..."
              aria-label="Ornament name"
              value={draft.name}
              autoFocus
              onChange={(event) => {
                setDraft({ ...draft, name: event.target.value });
              }}
              onKeyDown={(event) => {
                if (event.key === 'Enter') {
                  event.preventDefault();
                  void runImport();
                } else if (event.key === 'Escape') {
                  event.preventDefault();
                  event.stopPropagation();
                  setDraft(null);
                }
              }}
            />
            <button type="button" disabled={busy} onClick={() => void runImport()}>
              Import
            </button>
            <button
              type="button"
              onClick={() => {
                setDraft(null);
              }}
            >
              Cancel
            </button>
          </span>
        ) : (
          <button type="button" disabled={busy} onClick={() => fileRef.current?.click()}>
            Import Ornament...
          </button>
        )}
        <input
          ref={fileRef}
          type="file"
          hidden
          accept={ORNAMENT_IMAGE_EXTENSIONS.map((ext) => `.${ext}`).join(',')}
          aria-label="Ornament image file"
          onChange={(event) => {
            const file = event.target.files?.[0];
            event.target.value = '';
            if (!file) return;
            if (!isOrnamentImageFile(file.name)) {
              setNotice('Only SVG, PNG, JPEG and WebP images can be imported.');
              return;
            }
            setDraft({ file, name: stripExtension(file.name) });
          }}
        />
      </div>
    </div>
  );
}
