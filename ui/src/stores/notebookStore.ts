import { create } from 'zustand';
import { listen } from '../bridge';
import {
  getNotebookState,
  type NotebookFolder,
  type NotebookItem,
  type NotebookState,
} from '../bridge/notebook';

const initial: NotebookState = {
  items: [],
  folders: [],
  activeItemId: null,
  activeFolderId: null,
  searchQuery: '',
  filterTags: [],
  addToNotebookText: '',
  filteredItemIds: [],
  allTags: [],
};

/** The core's notebook as the page mirrors it. */
export const useNotebookStore = create<NotebookState>()(() => ({ ...initial }));

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const strings = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];

const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const orNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);

function readItem(value: unknown): NotebookItem | null {
  if (!isObject(value) || typeof value.id !== 'string') return null;
  const item: NotebookItem = {
    id: value.id,
    title: text(value.title),
    tags: strings(value.tags),
    linkedSceneIds: strings(value.linkedSceneIds),
    folderId: orNull(value.folderId),
    order: typeof value.order === 'number' ? value.order : 0,
    createdAt: text(value.createdAt),
    modifiedAt: text(value.modifiedAt),
  };
  if (value.itemType === 'attachment') {
    const a = isObject(value.attachment) ? value.attachment : {};
    item.itemType = 'attachment';
    item.attachment = {
      filename: text(a.filename),
      originalName: text(a.originalName),
      mimeType: text(a.mimeType),
      size: typeof a.size === 'number' ? a.size : 0,
      addedAt: text(a.addedAt),
    };
    item.attachmentPath = orNull(value.attachmentPath);
  }
  return item;
}

function readFolder(value: unknown): NotebookFolder | null {
  if (!isObject(value) || typeof value.id !== 'string') return null;
  return {
    id: value.id,
    name: text(value.name),
    parentId: orNull(value.parentId),
    order: typeof value.order === 'number' ? value.order : 0,
    createdAt: text(value.createdAt),
  };
}

/** Reads the event's payload field by field: it comes over the bridge and is checked. */
export function readNotebookPayload(payload: unknown): NotebookState | null {
  if (!isObject(payload) || !Array.isArray(payload.items)) return null;
  return {
    items: payload.items.map(readItem).filter((i): i is NotebookItem => i !== null),
    folders: Array.isArray(payload.folders)
      ? payload.folders.map(readFolder).filter((f): f is NotebookFolder => f !== null)
      : [],
    activeItemId: orNull(payload.activeItemId),
    activeFolderId: orNull(payload.activeFolderId),
    searchQuery: text(payload.searchQuery),
    filterTags: strings(payload.filterTags),
    addToNotebookText: text(payload.addToNotebookText),
    filteredItemIds: strings(payload.filteredItemIds),
    allTags: strings(payload.allTags),
  };
}

export function receiveNotebookState(payload: unknown): void {
  const next = readNotebookPayload(payload);
  if (next) useNotebookStore.setState(next);
}

export function installNotebookMirror(): () => void {
  return listen('notebookStore.changed', receiveNotebookState);
}

export async function loadNotebookState(): Promise<void> {
  receiveNotebookState(await getNotebookState());
}

/** "Untitled" for a note without a title. */
export const noteTitle = (item: Pick<NotebookItem, 'title'>) => item.title || 'Untitled';
