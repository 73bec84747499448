import { create } from 'zustand';
import { listen } from '../bridge';
import { getEditorState } from '../bridge/editor';
import type { Chapter, EditorPatch, EditorSnapshot, Part, Scene, Section } from './editorTypes';

/**
 * The mirror of the core's editor state. The core owns the manuscript; this store only applies
 * what the core announces, so every view reads one consistent copy. Changes go to the core as
 * commands ("editorStore.*"), never into this store directly.
 */
export interface EditorMirror {
  /** False until the first snapshot arrived (and after a project closed). */
  loaded: boolean;
  state: EditorSnapshot | null;
}

export const useEditorStore = create<EditorMirror>()(() => ({ loaded: false, state: null }));

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function upsert<T extends { id: string }>(
  list: T[],
  changed: T[] | undefined,
  removed?: string[],
): T[] {
  if (!changed?.length && !removed?.length) return list;
  const gone = new Set(removed ?? []);
  const byId = new Map(changed?.map((record) => [record.id, record]) ?? []);
  const next: T[] = [];
  for (const record of list) {
    if (gone.has(record.id)) continue;
    const update = byId.get(record.id);
    next.push(update ?? record);
    byId.delete(record.id);
  }
  for (const record of byId.values()) if (!gone.has(record.id)) next.push(record);
  return next;
}

function reorder<T extends { id: string }>(list: T[], order: string[] | undefined): T[] {
  if (!order) return list;
  const byId = new Map(list.map((record) => [record.id, record]));
  const next = order.map((id) => byId.get(id)).filter((r): r is T => r !== undefined);
  // Records the order does not name (none expected) keep their place at the end.
  for (const record of list) if (!order.includes(record.id)) next.push(record);
  return next;
}

const byOrder = <T extends { order: number }>(list: T[]): T[] =>
  [...list].sort((a, b) => a.order - b.order);

/** The state after one patch; a reset replaces everything. */
export function applyEditorPatch(
  current: EditorSnapshot | null,
  patch: EditorPatch,
): EditorSnapshot | null {
  if (patch.reset) return patch.state ?? null;
  if (!current) return null;
  const sections = patch.sections ?? [];
  const removedSections = patch.removed?.sections;
  const next: EditorSnapshot = {
    ...current,
    ...(patch.fields ?? {}),
    parts: reorder(upsert<Part>(current.parts, patch.parts, patch.removed?.parts), patch.partOrder),
    chapters: reorder(
      upsert<Chapter>(current.chapters, patch.chapters, patch.removed?.chapters),
      patch.chapterOrder,
    ),
    scenes: upsert<Scene>(current.scenes, patch.scenes, patch.removed?.scenes),
    frontMatter: byOrder(
      upsert<Section>(
        current.frontMatter,
        sections.filter((s) => s.category === 'front'),
        removedSections,
      ),
    ),
    backMatter: byOrder(
      upsert<Section>(
        current.backMatter,
        sections.filter((s) => s.category === 'back'),
        removedSections,
      ),
    ),
    dirty: patch.dirty ?? current.dirty,
    navigation: patch.navigation ?? current.navigation,
  };
  // A section that moved between front and back matter is listed once, where it now is.
  const front = new Set(sections.filter((s) => s.category === 'front').map((s) => s.id));
  const back = new Set(sections.filter((s) => s.category === 'back').map((s) => s.id));
  next.frontMatter = next.frontMatter.filter((s) => !back.has(s.id));
  next.backMatter = next.backMatter.filter((s) => !front.has(s.id));
  return next;
}

/** Applies one "editorStore.changed" payload ({ changes, patch }). */
export function receiveEditorChange(payload: unknown): void {
  if (!isObject(payload) || !isObject(payload.patch)) return;
  const patch = payload.patch as EditorPatch;
  const state = applyEditorPatch(useEditorStore.getState().state, patch);
  useEditorStore.setState({ state, loaded: state !== null });
}

/** Fetches the whole state once (at start and after reconnecting). */
export async function loadEditorState(): Promise<void> {
  const state = await getEditorState();
  useEditorStore.setState({ state, loaded: true });
}

export function installEditorMirror(): () => void {
  return listen('editorStore.changed', receiveEditorChange);
}

// Selectors used across views.
export const scenesOfChapter = (state: EditorSnapshot, chapterId: string): Scene[] =>
  byOrder(state.scenes.filter((s) => s.chapterId === chapterId));

export const unassignedScenes = (state: EditorSnapshot): Scene[] =>
  byOrder(state.scenes.filter((s) => !s.chapterId));
