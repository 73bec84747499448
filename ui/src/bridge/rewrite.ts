import { invoke } from './index';
import type { RewriteOperation } from './types';

export type {
  RewriteEstimate,
  RewriteOperation,
  RewriteSceneChange,
  RewriteStoreState,
} from './types';

/** The scene (the chapter for dialogue) and, for a passage, its text and editor range. */
export interface RewriteTarget {
  targetId: string;
  selectionText?: string;
  selectionFrom?: number;
  selectionTo?: number;
}

export const getRewriteState = () => invoke('rewriteStore.getState', {});
export const setRewriteMode = (mode: string) => invoke('rewriteStore.setMode', { mode });
export const toggleRewriteDimension = (dimension: string) =>
  invoke('rewriteStore.toggleDimension', { dimension });
export const estimateRewrite = (operation: RewriteOperation, target: RewriteTarget) =>
  invoke('rewriteStore.estimate', { operation, ...target });
/** Runs the request to its end (streamed as "rewriteStore.progress"); answers the new state. */
export const startRewrite = (operation: RewriteOperation, target: RewriteTarget) =>
  invoke('rewriteStore.start', { operation, ...target });
export const cancelRewrites = () => invoke('rewriteStore.cancel', {});
export const resetRewrites = () => invoke('rewriteStore.reset', {});
export const setSkipCostConfirm = (skip: boolean) =>
  invoke('rewriteStore.setSkipCostConfirm', { skip });
export const restoreSceneResults = (sceneId: string) => invoke('rewriteStore.restore', { sceneId });
export const restoreChapterResults = (chapterId: string) =>
  invoke('rewriteStore.restore', { chapterId });
export const locatePassage = (
  operation: 'rewrite' | 'expansion',
  sceneId: string,
  blocks: { start: number; text: string }[],
  mapped: { mappedFrom: number; mappedTo: number } | null,
) => invoke('rewriteStore.locate', { operation, sceneId, blocks, ...(mapped ?? {}) });
export const applyRewriteResult = (
  operation: 'rewrite' | 'expansion',
  sceneId: string,
  text: string,
  editedSceneHtml?: string,
) =>
  invoke('rewriteStore.apply', {
    operation,
    sceneId,
    text,
    ...(editedSceneHtml !== undefined ? { editedSceneHtml } : {}),
  });
export const acceptLineEditAt = (sceneId: string, index: number) =>
  invoke('rewriteStore.acceptLineEdit', { sceneId, index });
export const acceptEveryLineEdit = (sceneId: string) =>
  invoke('rewriteStore.acceptAllLineEdits', { sceneId });
export const dismissLineEditAt = (sceneId: string, index: number) =>
  invoke('rewriteStore.dismissLineEdit', { sceneId, index });
export const undoRewriteStep = () => invoke('rewriteStore.undo', {});
export const redoRewriteStep = () => invoke('rewriteStore.redo', {});
export const getAISettings = () => invoke('aiSettings.get', {});
