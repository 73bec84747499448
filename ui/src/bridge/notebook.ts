import { invoke } from './index';
import type { NotebookItemChanges } from './types';

export type {
  NotebookAttachment,
  NotebookFolder,
  NotebookItem,
  NotebookItemChanges,
  NotebookState,
} from './types';

const folderArg = (folderId: string | null) => (folderId ? { folderId } : {});

export const getNotebookState = () => invoke('notebookStore.getState', {});

/** One note's body in the note vocabulary: the state lists notes without their bodies. */
export const getNoteContent = (id: string) => invoke('notebookStore.getItemContent', { id });

/** An empty note at the end of the folder (null: the top level); it becomes the active one. */
export const addNote = (folderId: string | null) =>
  invoke('notebookStore.addItem', folderArg(folderId));

export const updateNote = (id: string, changes: NotebookItemChanges) =>
  invoke('notebookStore.updateItem', { id, changes });

export const deleteNote = (id: string) => invoke('notebookStore.deleteItem', { id });

export const moveNote = (id: string, folderId: string | null) =>
  invoke('notebookStore.moveItem', { id, ...folderArg(folderId) });

export const reorderNotes = (draggedId: string, targetId: string) =>
  invoke('notebookStore.reorderItems', { draggedId, targetId });

export const addFolder = (parentId: string | null, name?: string) =>
  invoke('notebookStore.addFolder', {
    ...(parentId ? { parentId } : {}),
    ...(name ? { name } : {}),
  });

export const renameFolder = (id: string, name: string) =>
  invoke('notebookStore.updateFolder', { id, name });

export const deleteFolder = (id: string) => invoke('notebookStore.deleteFolder', { id });

export const setActiveNote = (id: string | null) =>
  invoke('notebookStore.setActiveItem', id ? { id } : {});

export const setActiveFolder = (id: string | null) =>
  invoke('notebookStore.setActiveFolder', id ? { id } : {});

export const setSearchQuery = (query: string) => invoke('notebookStore.setSearchQuery', { query });

export const toggleFilterTag = (tag: string) => invoke('notebookStore.toggleFilterTag', { tag });

export const setAddToNotebookText = (text: string) =>
  invoke('notebookStore.setAddToNotebookText', { text });

export const clearAddToNotebook = () => invoke('notebookStore.clearAddToNotebook', {});

export const appendTaskToNote = (id: string, text: string) =>
  invoke('notebookStore.appendTaskToItem', { id, text });

export const addNoteWithTask = (folderId: string | null, title: string, text: string) =>
  invoke('notebookStore.addItemWithTask', { ...folderArg(folderId), title, text });

/** Copies a file a picker answered into the project as an attachment item; answers its id. */
export const attachResearchFile = (sourcePath: string, folderId: string | null) =>
  invoke('notebookStore.attachResearchFile', { sourcePath, ...folderArg(folderId) });

/** A text, Markdown, web page or web archive attachment as content in the note vocabulary. */
export const readAttachment = (id: string) => invoke('notebookStore.readAttachment', { id });

/** Opens the attachment's stored file in the system's default application. */
export const openResearchFile = (id: string) => invoke('open_research_file', { id });
