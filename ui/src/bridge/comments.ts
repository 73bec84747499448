import { invoke } from './index';
import type { CommentChanges } from './types';

export type { CommentChanges, CommentRecord, CommentStoreState } from './types';

export const getCommentState = () => invoke('commentStore.getState', {});

/**
 * A new comment with empty text in the scene; it becomes the active one. `id` gives a span
 * that has no record one, so the author can write or remove it.
 */
export const addComment = (sceneId: string, id?: string) =>
  invoke('commentStore.addComment', { sceneId, ...(id ? { id } : {}) });

export const updateComment = (sceneId: string, id: string, changes: CommentChanges) =>
  invoke('commentStore.updateComment', { sceneId, id, changes });

export const deleteComment = (sceneId: string, id: string) =>
  invoke('commentStore.deleteComment', { sceneId, id });

export const resolveComment = (sceneId: string, id: string) =>
  invoke('commentStore.resolveComment', { sceneId, id });

export const unresolveComment = (sceneId: string, id: string) =>
  invoke('commentStore.unresolveComment', { sceneId, id });

export const setActiveComment = (id: string) => invoke('commentStore.setActiveComment', { id });

export const clearActiveComment = () => invoke('commentStore.clearActiveComment', {});
