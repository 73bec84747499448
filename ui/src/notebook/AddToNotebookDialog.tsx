import { useState } from 'react';
import { errorMessage } from '../bridge';
import { setActiveRailItem } from '../bridge/editor';
import {
  addNoteWithTask,
  appendTaskToNote,
  clearAddToNotebook,
  setActiveFolder,
  setActiveNote,
} from '../bridge/notebook';
import { Dialog } from '../components/Dialog';
import { noteTitle, useNotebookStore } from '../stores/notebookStore';
import { showToast } from '../stores/toastStore';
import { folderRows } from './notebookModel';

/** Opens the notebook view on the note and its folder. */
async function viewNote(id: string, folderId: string | null): Promise<void> {
  await setActiveRailItem('notebook');
  await setActiveFolder(folderId);
  await setActiveNote(id);
}

/** "Add to Notebook": files the waiting text as a task into an existing or a new note. */
export function AddToNotebookDialog() {
  const text = useNotebookStore((s) => s.addToNotebookText);
  const folders = useNotebookStore((s) => s.folders);
  const items = useNotebookStore((s) => s.items);
  const [folderId, setFolderId] = useState<string | null>(null);
  const [mode, setMode] = useState<'existing' | 'new'>('existing');
  const [noteId, setNoteId] = useState('');
  const [title, setTitle] = useState('');
  const [failure, setFailure] = useState<string | null>(null);
  if (!text) return null;
  const notes = items.filter(
    (item) => item.folderId === folderId && item.itemType !== 'attachment',
  );
  const close = () => {
    void clearAddToNotebook().catch(() => undefined);
  };
  const file = async () => {
    try {
      let id: string;
      if (mode === 'new') {
        id = await addNoteWithTask(folderId, title.trim(), text);
      } else {
        id = noteId;
        await appendTaskToNote(id, text);
      }
      await clearAddToNotebook();
      showToast('Task added to Notebook', undefined, {
        label: 'View',
        run: () => {
          void viewNote(id, folderId).catch((error: unknown) => {
            console.error('[notebook]', error);
          });
        },
      });
    } catch (error) {
      setFailure(errorMessage(error));
    }
  };
  const ready = mode === 'new' ? title.trim() !== '' : noteId !== '';
  return (
    <Dialog
      title="Add to Notebook"
      onClose={close}
      footer={
        <>
          <button type="button" className="button" onClick={close}>
            Cancel
          </button>
          <button
            type="button"
            className="button button--primary"
            disabled={!ready}
            onClick={() => void file()}
          >
            Add
          </button>
        </>
      }
    >
      <blockquote className="add-to-notebook__text">{text}</blockquote>
      <label className="field">
        Folder
        <select
          className="input"
          value={folderId ?? ''}
          onChange={(event) => {
            setFolderId(event.target.value || null);
            setNoteId('');
          }}
        >
          <option value="">All Notes</option>
          {folderRows(folders).map(({ folder }) => (
            <option key={folder.id} value={folder.id}>
              {folder.name}
            </option>
          ))}
        </select>
      </label>
      <div className="add-to-notebook__modes" role="radiogroup">
        <label>
          <input
            type="radio"
            checked={mode === 'existing'}
            onChange={() => {
              setMode('existing');
            }}
          />
          Existing Note
        </label>
        <label>
          <input
            type="radio"
            checked={mode === 'new'}
            onChange={() => {
              setMode('new');
            }}
          />
          New Note
        </label>
      </div>
      {mode === 'existing' ? (
        <select
          className="input"
          aria-label="Note"
          value={noteId}
          onChange={(event) => {
            setNoteId(event.target.value);
          }}
        >
          <option value="">Choose a note…</option>
          {notes.map((note) => (
            <option key={note.id} value={note.id}>
              {noteTitle(note)}
            </option>
          ))}
        </select>
      ) : (
        <input
          className="input"
          aria-label="Note title"
          placeholder="Title"
          value={title}
          onChange={(event) => {
            setTitle(event.target.value);
          }}
        />
      )}
      {failure ? <p role="alert">{failure}</p> : null}
    </Dialog>
  );
}
