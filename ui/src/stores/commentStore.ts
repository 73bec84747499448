import { create } from 'zustand';
import { listen } from '../bridge';
import { getCommentState, type CommentRecord, type CommentStoreState } from '../bridge/comments';

/** The core's comment store as the page mirrors it, plus a sentence to show after a failure. */
export interface CommentMirror extends CommentStoreState {
  /** The last comment action that failed, as one sentence; cleared by the next success. */
  notice: string | null;
  setNotice: (notice: string | null) => void;
}

const initial: CommentStoreState = {
  sceneComments: {},
  activeCommentId: null,
  dirty: false,
  unresolvedCount: 0,
  refusal: null,
};

export const useCommentStore = create<CommentMirror>()((set) => ({
  ...initial,
  notice: null,
  setNotice: (notice) => {
    set({ notice });
  },
}));

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function readRecord(value: unknown): CommentRecord | null {
  if (!isObject(value) || typeof value.id !== 'string') return null;
  return {
    id: value.id,
    text: typeof value.text === 'string' ? value.text : '',
    createdAt: typeof value.createdAt === 'string' ? value.createdAt : '',
    modifiedAt: typeof value.modifiedAt === 'string' ? value.modifiedAt : '',
    resolved: value.resolved === true,
    attached: value.attached === true,
  };
}

/** Reads the event's payload field by field: it comes over the bridge and is checked. */
export function readCommentPayload(payload: unknown): CommentStoreState | null {
  if (!isObject(payload) || !isObject(payload.sceneComments)) return null;
  const sceneComments: Record<string, CommentRecord[]> = {};
  for (const [sceneId, list] of Object.entries(payload.sceneComments)) {
    if (!Array.isArray(list)) continue;
    const records = list.map(readRecord).filter((r): r is CommentRecord => r !== null);
    if (records.length > 0) sceneComments[sceneId] = records;
  }
  return {
    sceneComments,
    activeCommentId: typeof payload.activeCommentId === 'string' ? payload.activeCommentId : null,
    dirty: payload.dirty === true,
    unresolvedCount: typeof payload.unresolvedCount === 'number' ? payload.unresolvedCount : 0,
    refusal: typeof payload.refusal === 'string' ? payload.refusal : null,
  };
}

export function receiveCommentState(payload: unknown): void {
  const next = readCommentPayload(payload);
  if (next) useCommentStore.setState(next);
}

export function installCommentMirror(): () => void {
  return listen('commentStore.changed', receiveCommentState);
}

/** The first snapshot after connecting; later changes arrive as events. */
export async function loadCommentState(): Promise<void> {
  receiveCommentState(await getCommentState());
}

/** A record wherever it lives, with its scene. */
export function findComment(
  state: Pick<CommentStoreState, 'sceneComments'>,
  id: string,
): { sceneId: string; record: CommentRecord } | null {
  for (const [sceneId, records] of Object.entries(state.sceneComments)) {
    const record = records.find((r) => r.id === id);
    if (record) return { sceneId, record };
  }
  return null;
}

export function commentCount(state: Pick<CommentStoreState, 'sceneComments'>): number {
  return Object.values(state.sceneComments).reduce((sum, list) => sum + list.length, 0);
}
