import { getSchema } from '@tiptap/core';
import type { Node as PMNode, Schema } from '@tiptap/pm/model';
import type { CommentRecord } from '../bridge/comments';
import { globalSceneOrder } from '../editor/continuousScroll';
import { contentExtensions } from '../editor/schema';
import type { EditorSnapshot } from '../stores/editorTypes';
import { provisionalLabels, sceneRowText } from '../tree/model';

let schema: Schema | null = null;
export const contentSchema = () => (schema ??= getSchema(contentExtensions()));

/** Each comment's passage in a document: the text of the runs carrying its id, in order. */
export function commentPassages(doc: PMNode): Map<string, string> {
  const passages = new Map<string, string>();
  doc.descendants((block) => {
    if (!block.isTextblock) return true;
    const inBlock = new Set<string>();
    block.forEach((node) => {
      for (const mark of node.marks) {
        const id: unknown = mark.attrs.commentId;
        if (mark.type.name !== 'comment' || typeof id !== 'string') continue;
        const before = passages.get(id);
        const joint = before !== undefined && !inBlock.has(id) ? ' ' : '';
        passages.set(id, (before ?? '') + joint + (node.text ?? ''));
        inBlock.add(id);
      }
    });
    return false;
  });
  return passages;
}

export interface PanelScene {
  sceneId: string;
  title: string;
  entries: { record: CommentRecord; passage: string }[];
}

export interface PanelGroups {
  scenes: PanelScene[];
  detached: { sceneId: string; sceneTitle: string; record: CommentRecord }[];
}

/** Attached comments by scene in reading order, and the detached ones on their own. */
export function panelGroups(
  state: EditorSnapshot,
  sceneComments: Record<string, CommentRecord[]>,
  passagesOf: (content: string) => Map<string, string>,
): PanelGroups {
  const labels = provisionalLabels(state.projectLabels);
  // Scenes are named as the manuscript tree names them ("Scene 2: The harbour").
  const titleOf = (id: string) => {
    const scene = state.scenes.find((s) => s.id === id);
    if (!scene) return 'A deleted scene';
    const siblings = state.scenes
      .filter((s) => s.chapterId === scene.chapterId)
      .sort((a, b) => a.order - b.order);
    return sceneRowText(scene, siblings.indexOf(scene) + 1, labels);
  };
  const order = globalSceneOrder(state);
  const unassigned = state.scenes.filter((s) => !order.includes(s.id)).map((s) => s.id);
  const known = [...order, ...unassigned];
  const gone = Object.keys(sceneComments).filter((id) => !known.includes(id));
  const groups: PanelGroups = { scenes: [], detached: [] };
  for (const sceneId of [...known, ...gone]) {
    const records = sceneComments[sceneId] ?? [];
    if (records.length === 0) continue;
    const scene = state.scenes.find((s) => s.id === sceneId);
    const passages = scene ? passagesOf(scene.content) : new Map<string, string>();
    const entries: PanelScene['entries'] = [];
    for (const record of records) {
      if (record.attached && passages.has(record.id)) {
        entries.push({ record, passage: passages.get(record.id) ?? '' });
      } else {
        groups.detached.push({ sceneId, sceneTitle: titleOf(sceneId), record });
      }
    }
    if (entries.length > 0) groups.scenes.push({ sceneId, title: titleOf(sceneId), entries });
  }
  return groups;
}
