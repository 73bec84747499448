import type { Editor } from '@tiptap/core';
import { NodeSelection } from '@tiptap/pm/state';

export const MENU_WIDTH = 210;
export const SUBMENU_WIDTH = 200;
export const MARGIN = 8;

/** Opens at the pointer, ends 8 px inside the window and keeps 8 px from the top and left. */
export function menuPosition(x: number, y: number, viewportWidth: number) {
  const left = Math.max(MARGIN, Math.min(x, viewportWidth - MENU_WIDTH - MARGIN));
  return { left, top: Math.max(MARGIN, y) };
}

export interface ToolbarPosition {
  left: number;
  top: number;
}

/** Centred between the selection's ends, 55 px above its start, in the container's frame. */
export function toolbarPosition(
  editor: Editor,
  container: HTMLElement | null,
): ToolbarPosition | null {
  const { selection } = editor.state;
  if (selection.empty || selection instanceof NodeSelection || !container) return null;
  try {
    const start = editor.view.coordsAtPos(selection.from);
    const end = editor.view.coordsAtPos(selection.to);
    const box = container.getBoundingClientRect();
    return {
      left: (start.left + end.left) / 2 - box.left + container.scrollLeft,
      top: start.top - 55 - box.top + container.scrollTop,
    };
  } catch {
    return null;
  }
}
