import { scenesOfChapter } from '../stores/editorStore';
import type { EditorSnapshot } from '../stores/editorTypes';

export type ScrollDirection = 'forward' | 'back';

export const PUSHES_TO_MOVE = 3;

export interface ScrollArea {
  scrollTop: number;
  clientHeight: number;
  scrollHeight: number;
}

/**
 * Counts wheel pushes past the text area's edges. Consecutive pushes in one direction count
 * up; a push the other way restarts at one; a wheel event away from the edges resets. The
 * third push answers the direction to move in, and the count restarts.
 */
export class EdgePushCounter {
  private direction: ScrollDirection | null = null;
  private count = 0;

  push(area: ScrollArea, deltaY: number): ScrollDirection | null {
    const atBottom = area.scrollTop + area.clientHeight >= area.scrollHeight - 1;
    const atTop = area.scrollTop <= 0;
    let direction: ScrollDirection | null = null;
    if (deltaY > 0 && atBottom) direction = 'forward';
    else if (deltaY < 0 && atTop) direction = 'back';
    if (direction === null) {
      this.reset();
      return null;
    }
    this.count = direction === this.direction ? this.count + 1 : 1;
    this.direction = direction;
    if (this.count < PUSHES_TO_MOVE) return null;
    this.reset();
    return direction;
  }

  reset(): void {
    this.direction = null;
    this.count = 0;
  }
}

/** The scene to move to from `sceneId`, or null at either end or when it is not listed. */
export function neighbourScene(
  order: string[],
  sceneId: string,
  direction: ScrollDirection,
): string | null {
  const index = order.indexOf(sceneId);
  if (index < 0) return null;
  return order[direction === 'forward' ? index + 1 : index - 1] ?? null;
}

/** Every scene in reading order: chapters in their order, scenes in theirs. */
export function globalSceneOrder(state: EditorSnapshot): string[] {
  return state.chapters.flatMap((chapter) => scenesOfChapter(state, chapter.id).map((s) => s.id));
}
