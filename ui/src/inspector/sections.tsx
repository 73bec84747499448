import type { ReactNode } from 'react';
import type { Chapter, Scene } from '../stores/editorTypes';
import { ChapterOrnamentOverrides } from './ChapterOrnamentOverrides';

/** What the sections look at: the active scene and its chapter. */
export interface InspectorContext {
  scene: Scene;
  chapter: Chapter | null;
}

export interface InspectorSection {
  id: string;
  title: string;
  initiallyOpen: boolean;
  shows: (context: InspectorContext) => boolean;
  render: (context: InspectorContext) => ReactNode;
}

/** The panel's sections, top to bottom; each feature adds its own. */
export const INSPECTOR_SECTIONS: readonly InspectorSection[] = [
  {
    id: 'chapter-ornaments',
    title: 'Chapter Ornaments',
    initiallyOpen: false,
    shows: (context) => context.chapter !== null,
    render: (context) =>
      context.chapter ? (
        <ChapterOrnamentOverrides key={context.chapter.id} chapter={context.chapter} />
      ) : null,
  },
];

export function inspectorContext(
  scenes: readonly Scene[],
  chapters: readonly Chapter[],
  activeSceneId: string | null,
): InspectorContext | null {
  const scene = activeSceneId ? scenes.find((s) => s.id === activeSceneId) : undefined;
  if (!scene) return null;
  const chapter = scene.chapterId ? chapters.find((c) => c.id === scene.chapterId) : undefined;
  return { scene, chapter: chapter ?? null };
}
