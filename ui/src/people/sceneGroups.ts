import type { EditorSnapshot, Scene } from '../stores/editorTypes';

export interface SceneGroup {
  chapterId: string | null;
  title: string;
  scenes: Scene[];
}

/** The scenes that `uses` accepts, grouped by chapter in reading order; unassigned scenes last. */
export function scenesByChapter(
  state: Pick<EditorSnapshot, 'chapters' | 'scenes'>,
  uses: (scene: Scene) => boolean,
): SceneGroup[] {
  const groups: SceneGroup[] = [];
  const inOrder = (list: Scene[]) => [...list].sort((a, b) => a.order - b.order);
  for (const chapter of state.chapters) {
    const scenes = inOrder(state.scenes.filter((s) => s.chapterId === chapter.id && uses(s)));
    if (scenes.length) {
      groups.push({ chapterId: chapter.id, title: chapter.title || 'Untitled Chapter', scenes });
    }
  }
  const unassigned = inOrder(state.scenes.filter((s) => !s.chapterId && uses(s)));
  if (unassigned.length) groups.push({ chapterId: null, title: 'Unassigned', scenes: unassigned });
  return groups;
}

/** Scenes whose point of view is the character, or that list it. */
export const characterUses = (id: string) => (scene: Scene) =>
  scene.pov === id || scene.characters.includes(id);

export const locationUses = (id: string) => (scene: Scene) => scene.locationId === id;

export const sceneCount = (groups: SceneGroup[]) =>
  groups.reduce((sum, group) => sum + group.scenes.length, 0);

/** What deleting a series record adds: every book of the series loses it too. */
const sharedNote = (kind: 'character' | 'location') =>
  `Every book of the series shares this ${kind}. `;

/** The question before deleting a character; a series character is every book's. */
export function characterDeleteQuestion(name: string, series = false): string {
  return `Are you sure you want to delete "${name}"? ${series ? sharedNote('character') : ''}This cannot be undone.`;
}

/** The question before deleting a location, naming how many scenes lose it. */
export function locationDeleteQuestion(name: string, scenes: number, series = false): string {
  const shared = series ? sharedNote('location') : '';
  if (scenes === 0)
    return `Are you sure you want to delete "${name}"? ${shared}This cannot be undone.`;
  return `"${name}" is referenced in ${scenes} scene${scenes === 1 ? '' : 's'}. Deleting it will remove the location assignment from those scenes. ${shared}This cannot be undone.`;
}
