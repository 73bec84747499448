import type { Editor } from '@tiptap/core';
import { NodeSelection } from '@tiptap/pm/state';
import type { ToolbarPosition } from './layout';

export type SizableKind = 'ornamentBlock' | 'ornamentInline' | 'image';

export interface SizeTarget {
  kind: SizableKind;
  pos: number;
}

export interface SizePreset {
  label: string;
  value: number;
}

export const ORNAMENT_PRESETS: readonly SizePreset[] = [
  { label: '50%', value: 0.5 },
  { label: '75%', value: 0.75 },
  { label: '100%', value: 1 },
  { label: '150%', value: 1.5 },
  { label: '200%', value: 2 },
];

export const IMAGE_PRESETS: readonly SizePreset[] = [
  { label: '25%', value: 25 },
  { label: '50%', value: 50 },
  { label: '75%', value: 75 },
  { label: '100%', value: 100 },
];

export const ORNAMENT_RANGE = { min: 0.25, max: 3, step: 0.05 };
export const IMAGE_RANGE = { min: 10, max: 100, step: 5 };

const KINDS = new Set<string>(['ornamentBlock', 'ornamentInline', 'image']);

/** The ornament or image the selection holds as a node, if any. */
export function sizeTargetOf(editor: Editor): SizeTarget | null {
  const { selection } = editor.state;
  if (!(selection instanceof NodeSelection)) return null;
  const name = selection.node.type.name;
  return KINDS.has(name) ? { kind: name as SizableKind, pos: selection.from } : null;
}

/** The size attribute's value, or null when the node at `pos` is no longer that kind. */
export function currentSize(editor: Editor, target: SizeTarget): number | null {
  const node = editor.state.doc.nodeAt(target.pos);
  if (node?.type.name !== target.kind) return null;
  const value: unknown =
    target.kind === 'image' ? node.attrs.widthPercent : node.attrs.ornamentSize;
  return typeof value === 'number' ? value : target.kind === 'image' ? 100 : 1;
}

export function currentAlign(editor: Editor, target: SizeTarget): string {
  const value: unknown = editor.state.doc.nodeAt(target.pos)?.attrs.align;
  return typeof value === 'string' ? value : 'center';
}

export function presetActive(kind: SizableKind, size: number, preset: number): boolean {
  return kind === 'image' ? size === preset : Math.abs(size - preset) <= 0.01;
}

/** Slider values kept to their range and step, without float residue (0.30000000000000004). */
export function clampSize(kind: SizableKind, value: number): number {
  const range = kind === 'image' ? IMAGE_RANGE : ORNAMENT_RANGE;
  if (!Number.isFinite(value)) return kind === 'image' ? 100 : 1;
  const bounded = Math.min(range.max, Math.max(range.min, value));
  return kind === 'image' ? Math.round(bounded) : Math.round(bounded * 100) / 100;
}

/** Rewrites the node's attributes in place and selects it again. */
export function setNodeAttributes(
  editor: Editor,
  target: SizeTarget,
  changes: Record<string, unknown>,
): boolean {
  const node = editor.state.doc.nodeAt(target.pos);
  if (node?.type.name !== target.kind) return false;
  const tr = editor.state.tr.setNodeMarkup(target.pos, undefined, { ...node.attrs, ...changes });
  tr.setSelection(NodeSelection.create(tr.doc, target.pos));
  editor.view.dispatch(tr);
  return true;
}

export function setSize(editor: Editor, target: SizeTarget, value: number): boolean {
  const size = clampSize(target.kind, value);
  return setNodeAttributes(
    editor,
    target,
    target.kind === 'image' ? { widthPercent: size } : { ornamentSize: size },
  );
}

/** Centred on the node, 8 px above it, in the container's frame. */
export function placeAbove(
  editor: Editor,
  target: SizeTarget,
  container: HTMLElement | null,
): ToolbarPosition | null {
  if (!container) return null;
  const dom = editor.view.nodeDOM(target.pos);
  if (!(dom instanceof HTMLElement)) return null;
  const node = dom.getBoundingClientRect();
  const box = container.getBoundingClientRect();
  return {
    left: node.left + node.width / 2 - box.left + container.scrollLeft,
    top: node.top - 8 - box.top + container.scrollTop,
  };
}
