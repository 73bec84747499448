import { describe, expect, it } from 'vitest';
import { applyEditorPatch } from './editorStore';
import type { Chapter, EditorSnapshot, Scene, Section } from './editorTypes';

const chapter = (id: string, title = ''): Chapter =>
  ({ id, title, partId: 'p1', chapterType: 'chapter', synopsis: '', status: 'draft' }) as Chapter;
const scene = (id: string, chapterId: string, order: number, content = ''): Scene =>
  ({ id, chapterId, order, content, title: '', wordCount: 0 }) as Scene;
const section = (id: string, category: 'front' | 'back', order: number): Section =>
  ({ id, category, order, type: 'dedication', content: '', wordCount: 0 }) as Section;

function base(): EditorSnapshot {
  return {
    projectTitle: 'Book',
    activeSceneId: 's1',
    parts: [],
    chapters: [chapter('c1'), chapter('c2')],
    scenes: [scene('s1', 'c1', 0), scene('s2', 'c1', 1)],
    frontMatter: [section('f1', 'front', 0)],
    backMatter: [],
    dirty: { isDirty: false } as EditorSnapshot['dirty'],
    navigation: { canGoBack: false } as EditorSnapshot['navigation'],
  } as unknown as EditorSnapshot;
}

describe('applyEditorPatch', () => {
  it('replaces changed records, adds new ones and drops removed ones', () => {
    const next = applyEditorPatch(base(), {
      scenes: [scene('s2', 'c1', 0, '<p>x</p>'), scene('s3', 'c2', 0)],
      removed: { scenes: ['s1'] },
      fields: { activeSceneId: 's2' },
    });
    expect(next?.scenes.map((s) => [s.id, s.order, s.content])).toEqual([
      ['s2', 0, '<p>x</p>'],
      ['s3', 0, ''],
    ]);
    expect(next?.activeSceneId).toBe('s2');
  });

  it('follows the chapter order it is given', () => {
    const next = applyEditorPatch(base(), { chapterOrder: ['c2', 'c1'] });
    expect(next?.chapters.map((c) => c.id)).toEqual(['c2', 'c1']);
  });

  it('moves a section between front and back matter', () => {
    const next = applyEditorPatch(base(), { sections: [section('f1', 'back', 0)] });
    expect(next?.frontMatter).toEqual([]);
    expect(next?.backMatter.map((s) => s.id)).toEqual(['f1']);
  });

  it('takes the whole state on a reset and nothing before the first snapshot', () => {
    expect(applyEditorPatch(null, { scenes: [] })).toBeNull();
    const state = base();
    expect(applyEditorPatch(null, { reset: true, state })).toBe(state);
  });
});
