import { useState } from 'react';
import { errorMessage } from '../bridge';
import { setActiveScene } from '../bridge/editor';
import {
  addFolder,
  addNote,
  attachResearchFile,
  deleteFolder,
  deleteNote,
  moveNote,
  renameFolder,
  setActiveFolder,
  setActiveNote,
  setSearchQuery,
  toggleFilterTag,
  updateNote,
  type NotebookItem,
} from '../bridge/notebook';
import { Dialog } from '../components/Dialog';
import { pickResearchFile } from '../pickers';
import { useEditorStore } from '../stores/editorStore';
import { noteTitle, useNotebookStore } from '../stores/notebookStore';
import { AttachmentView } from './AttachmentView';
import { NoteEditor } from './NoteEditor';
import { deleteQuestion, folderRows } from './notebookModel';
import './notebook.css';

function useFailure() {
  const [failure, setFailure] = useState<string | null>(null);
  const run = (work: Promise<unknown>) => {
    work
      .then(() => {
        setFailure(null);
      })
      .catch((error: unknown) => {
        setFailure(errorMessage(error));
      });
  };
  return { failure, run };
}

function Folders({ run }: { run: (work: Promise<unknown>) => void }) {
  const folders = useNotebookStore((s) => s.folders);
  const activeFolderId = useNotebookStore((s) => s.activeFolderId);
  const [renaming, setRenaming] = useState<string | null>(null);
  return (
    <nav className="notebook-folders" aria-label="Notebook folders">
      <button
        type="button"
        className={`notebook-folder${activeFolderId === null ? ' is-active' : ''}`}
        onClick={() => {
          run(setActiveFolder(null));
        }}
      >
        All Notes
      </button>
      {folderRows(folders).map(({ folder, depth }) =>
        renaming === folder.id ? (
          <input
            key={folder.id}
            className="notebook-folder__rename"
            aria-label="Folder name"
            defaultValue={folder.name}
            autoFocus
            style={{ marginLeft: depth * 12 }}
            onBlur={(event) => {
              setRenaming(null);
              const name = event.currentTarget.value.trim();
              if (name && name !== folder.name) run(renameFolder(folder.id, name));
            }}
            onKeyDown={(event) => {
              if (event.key === 'Enter') event.currentTarget.blur();
              if (event.key === 'Escape') setRenaming(null);
            }}
          />
        ) : (
          <div key={folder.id} className="notebook-folder__row" style={{ paddingLeft: depth * 12 }}>
            <button
              type="button"
              className={`notebook-folder${activeFolderId === folder.id ? ' is-active' : ''}`}
              onClick={() => {
                run(setActiveFolder(folder.id));
              }}
              onDoubleClick={() => {
                setRenaming(folder.id);
              }}
            >
              {folder.name}
            </button>
            <button
              type="button"
              className="icon-button"
              aria-label={`Delete folder ${folder.name}`}
              title="Delete folder"
              onClick={() => {
                run(deleteFolder(folder.id));
              }}
            >
              ×
            </button>
          </div>
        ),
      )}
      <button
        type="button"
        className="button notebook-folders__new"
        onClick={() => {
          run(addFolder(activeFolderId));
        }}
      >
        New Folder
      </button>
    </nav>
  );
}

function NoteList({ run }: { run: (work: Promise<unknown>) => void }) {
  const items = useNotebookStore((s) => s.items);
  const filtered = useNotebookStore((s) => s.filteredItemIds);
  const activeItemId = useNotebookStore((s) => s.activeItemId);
  const activeFolderId = useNotebookStore((s) => s.activeFolderId);
  const query = useNotebookStore((s) => s.searchQuery);
  const allTags = useNotebookStore((s) => s.allTags);
  const filterTags = useNotebookStore((s) => s.filterTags);
  const byId = new Map(items.map((item) => [item.id, item]));
  const [search, setSearch] = useState(query);
  return (
    <div className="notebook-list">
      <div className="notebook-list__actions">
        <button
          type="button"
          className="button"
          onClick={() => {
            run(addNote(activeFolderId));
          }}
        >
          New Note
        </button>
        <button
          type="button"
          className="button"
          onClick={() => {
            run(
              pickResearchFile().then((path) =>
                path ? attachResearchFile(path, activeFolderId) : null,
              ),
            );
          }}
        >
          Attach Research File
        </button>
      </div>
      <input
        type="search"
        className="input notebook-list__search"
        placeholder="Search notes..."
        aria-label="Search notes"
        value={search}
        onChange={(event) => {
          setSearch(event.target.value);
          run(setSearchQuery(event.target.value));
        }}
      />
      {allTags.length > 0 ? (
        <div className="notebook-tags" aria-label="Filter by tag">
          {allTags.map((tag) => (
            <button
              key={tag}
              type="button"
              className={`notebook-tag${filterTags.includes(tag) ? ' is-on' : ''}`}
              aria-pressed={filterTags.includes(tag)}
              onClick={() => {
                run(toggleFilterTag(tag));
              }}
            >
              {tag}
            </button>
          ))}
        </div>
      ) : null}
      <ul className="notebook-list__items">
        {filtered.map((id) => {
          const item = byId.get(id);
          if (!item) return null;
          return (
            <li key={id}>
              <button
                type="button"
                className={`notebook-note${activeItemId === id ? ' is-active' : ''}`}
                onClick={() => {
                  run(setActiveNote(id));
                }}
              >
                <span className="notebook-note__title">{noteTitle(item)}</span>
                {item.itemType === 'attachment' ? (
                  <span className="notebook-note__kind">{item.attachment?.mimeType}</span>
                ) : null}
              </button>
            </li>
          );
        })}
      </ul>
    </div>
  );
}

function Tags({ item, run }: { item: NotebookItem; run: (work: Promise<unknown>) => void }) {
  return (
    <div className="note-tags">
      {item.tags.map((tag) => (
        <span key={tag} className="note-tag">
          {tag}
          <button
            type="button"
            className="button"
            aria-label={`Remove tag ${tag}`}
            onClick={() => {
              run(updateNote(item.id, { tags: item.tags.filter((t) => t !== tag) }));
            }}
          >
            ×
          </button>
        </span>
      ))}
      <input
        className="input note-tags__input"
        placeholder="Add tag..."
        aria-label="Add tag"
        onKeyDown={(event) => {
          if (event.key !== 'Enter') return;
          const tag = event.currentTarget.value.trim();
          event.currentTarget.value = '';
          if (tag && !item.tags.includes(tag))
            run(updateNote(item.id, { tags: [...item.tags, tag] }));
        }}
      />
    </div>
  );
}

function SceneLinks({ item, run }: { item: NotebookItem; run: (work: Promise<unknown>) => void }) {
  const chapters = useEditorStore((s) => s.state?.chapters ?? []);
  const scenes = useEditorStore((s) => s.state?.scenes ?? []);
  return (
    <div className="note-links">
      {item.linkedSceneIds.map((id) => {
        const scene = scenes.find((s) => s.id === id);
        return (
          <span key={id} className="note-link">
            <span>{scene ? scene.title || 'Untitled Scene' : 'Unknown scene'}</span>
            {scene ? (
              <button
                type="button"
                className="button"
                onClick={() => {
                  run(setActiveScene(id));
                }}
              >
                Go to scene
              </button>
            ) : null}
            <button
              type="button"
              className="button"
              aria-label="Remove link"
              onClick={() => {
                run(
                  updateNote(item.id, {
                    linkedSceneIds: item.linkedSceneIds.filter((s) => s !== id),
                  }),
                );
              }}
            >
              ×
            </button>
          </span>
        );
      })}
      <select
        className="input"
        aria-label="Link to scene"
        value=""
        onChange={(event) => {
          const id = event.target.value;
          if (id && !item.linkedSceneIds.includes(id))
            run(updateNote(item.id, { linkedSceneIds: [...item.linkedSceneIds, id] }));
        }}
      >
        <option value="">Link to scene…</option>
        {chapters.map((chapter) => (
          <optgroup key={chapter.id} label={chapter.title || 'Untitled chapter'}>
            {scenes
              .filter((s) => s.chapterId === chapter.id)
              .map((s) => (
                <option key={s.id} value={s.id} disabled={item.linkedSceneIds.includes(s.id)}>
                  {s.title || 'Untitled Scene'}
                </option>
              ))}
          </optgroup>
        ))}
      </select>
    </div>
  );
}

function NotePane({ item, run }: { item: NotebookItem; run: (work: Promise<unknown>) => void }) {
  const folders = useNotebookStore((s) => s.folders);
  const [asking, setAsking] = useState(false);
  return (
    <article className="note-pane" aria-label="Note">
      <div className="note-pane__head">
        <input
          key={item.id}
          className="note-pane__title"
          aria-label="Note title"
          placeholder="Untitled"
          defaultValue={item.title}
          onBlur={(event) => {
            const title = event.currentTarget.value;
            if (title !== item.title) run(updateNote(item.id, { title }));
          }}
        />
        <button
          type="button"
          className="icon-button"
          aria-label="Delete note"
          title="Delete note"
          onClick={() => {
            setAsking(true);
          }}
        >
          Delete
        </button>
      </div>
      <Tags item={item} run={run} />
      <SceneLinks item={item} run={run} />
      {/* Siblings: each needs a key of its own, or React mixes up the views of two items. */}
      {item.itemType === 'attachment' ? (
        <AttachmentView key={`attachment-${item.id}`} item={item} />
      ) : null}
      <NoteEditor key={`note-${item.id}`} item={item} />
      <label className="note-pane__folder">
        Folder
        <select
          className="input"
          value={item.folderId ?? ''}
          onChange={(event) => {
            const folderId = event.target.value || null;
            run(moveNote(item.id, folderId).then(() => setActiveFolder(folderId)));
          }}
        >
          <option value="">All Notes</option>
          {folderRows(folders).map(({ folder, depth }) => (
            <option key={folder.id} value={folder.id}>
              {'\u00a0'.repeat(depth * 2)}
              {folder.name}
            </option>
          ))}
        </select>
      </label>
      {asking ? (
        <Dialog
          title="Delete Note"
          role="alertdialog"
          onClose={() => {
            setAsking(false);
          }}
          footer={
            <>
              <button
                type="button"
                className="button"
                onClick={() => {
                  setAsking(false);
                }}
              >
                Cancel
              </button>
              <button
                type="button"
                className="button button--primary"
                onClick={() => {
                  setAsking(false);
                  run(deleteNote(item.id));
                }}
              >
                Delete
              </button>
            </>
          }
        >
          <p className="dialog__message">{deleteQuestion(noteTitle(item))}</p>
        </Dialog>
      ) : null}
    </article>
  );
}

/** The notebook view: folders, the filtered notes, and the open note or research file. */
export function NotebookView() {
  const items = useNotebookStore((s) => s.items);
  const activeItemId = useNotebookStore((s) => s.activeItemId);
  const { failure, run } = useFailure();
  const active = items.find((item) => item.id === activeItemId) ?? null;
  return (
    <div className="notebook">
      <Folders run={run} />
      <NoteList run={run} />
      <div className="notebook__main">
        {failure ? (
          <p className="notebook__failure" role="alert">
            {failure}
          </p>
        ) : null}
        {active ? (
          <NotePane item={active} run={run} />
        ) : (
          <p className="notebook__empty">Choose a note, or make a new one.</p>
        )}
      </div>
    </div>
  );
}
