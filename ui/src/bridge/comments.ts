import { invoke } from './index';

/** One comment's record as the core keeps it, with whether its span still stands. */
export interface CommentRecord {
  id: string;
  text: string;
  createdAt: string;
  modifiedAt: string;
  resolved: boolean;
  /** False when the passage it was pinned to is gone (deleted, covered, replaced). */
  attached: boolean;
}

/** The comment store's state, sent whole with every "commentStore.changed". */
export interface CommentStoreState {
  /** Scene id → its records, oldest first (only scenes that have any). */
  sceneComments: Record<string, CommentRecord[]>;
  activeCommentId: string | null;
  dirty: boolean;
  unresolvedCount: number;
  /** Why new comments are refused (the comments file could not be read); null otherwise. */
  refusal: string | null;
}

export interface CommentChanges {
  text?: string;
  resolved?: boolean;
}

export const getCommentState = () => invoke<CommentStoreState>('commentStore.getState', {});

/**
 * A new comment with empty text in the scene; it becomes the active one. `id` gives a span
 * that has no record one, so the author can write or remove it.
 */
export const addComment = (sceneId: string, id?: string) =>
  invoke<string>('commentStore.addComment', { sceneId, ...(id ? { id } : {}) });

export const updateComment = (sceneId: string, id: string, changes: CommentChanges) =>
  invoke<null>('commentStore.updateComment', { sceneId, id, changes });

export const deleteComment = (sceneId: string, id: string) =>
  invoke<null>('commentStore.deleteComment', { sceneId, id });

export const resolveComment = (sceneId: string, id: string) =>
  invoke<null>('commentStore.resolveComment', { sceneId, id });

export const unresolveComment = (sceneId: string, id: string) =>
  invoke<null>('commentStore.unresolveComment', { sceneId, id });

export const setActiveComment = (id: string) =>
  invoke<null>('commentStore.setActiveComment', { id });

export const clearActiveComment = () => invoke<null>('commentStore.clearActiveComment', {});
