import {
  navigateToView,
  setActiveChapter,
  setActiveScene,
  setActiveSection,
} from '../bridge/editor';
import {
  setActiveCharacter,
  setActiveLocation,
  type CharacterRecord,
  type LocationRecord,
} from '../bridge/people';
import type { EditorSnapshot } from '../stores/editorTypes';

export interface QuickItem {
  key: string;
  label: string;
  detail: string;
  type: string;
  run: () => void;
}

const report = (error: unknown) => {
  console.error('[quick-open]', error);
};

export interface QuickPeople {
  characters: readonly CharacterRecord[];
  locations: readonly LocationRecord[];
}

const roleOf = (record: CharacterRecord): string => {
  const role = record.role ?? record.profile.role;
  return typeof role === 'string' ? role : '';
};

/**
 * Chapters, scenes, front- and back-matter sections, characters and locations, as the search
 * box lists them.
 */
export function quickItems(
  state: EditorSnapshot,
  people: QuickPeople = { characters: [], locations: [] },
): QuickItem[] {
  const parts = new Map(state.parts.map((p) => [p.id, p.title]));
  const chapters = new Map(state.chapters.map((c) => [c.id, c.title]));
  const items: QuickItem[] = [];
  for (const chapter of state.chapters) {
    const part = chapter.partId ? parts.get(chapter.partId) : undefined;
    items.push({
      key: `chapter:${chapter.id}`,
      label: chapter.title || 'Untitled Chapter',
      detail: `${part !== undefined ? `${part || 'Untitled Part'} → ` : ''}Chapter`,
      type: 'chapter',
      run: () => {
        void setActiveChapter(chapter.id).catch(report);
      },
    });
  }
  for (const scene of state.scenes) {
    const chapterTitle = scene.chapterId ? chapters.get(scene.chapterId) : undefined;
    items.push({
      key: `scene:${scene.id}`,
      label: scene.title || 'Untitled Scene',
      detail: scene.chapterId ? chapterTitle || 'Untitled Chapter' : 'Unassigned',
      type: 'scene',
      run: () => {
        const go = scene.chapterId
          ? setActiveChapter(scene.chapterId).then(() => setActiveScene(scene.id))
          : setActiveScene(scene.id);
        void go.catch(report);
      },
    });
  }
  for (const [sections, category, detail] of [
    [state.frontMatter, 'front', 'Front Matter'],
    [state.backMatter, 'back', 'Back Matter'],
  ] as const) {
    for (const section of sections) {
      items.push({
        key: `section:${section.id}`,
        label: section.type,
        detail,
        type: 'section',
        run: () => {
          void setActiveSection(section.id, category).catch(report);
        },
      });
    }
  }
  for (const character of people.characters) {
    items.push({
      key: `character:${character.id}`,
      label: character.name || 'Unnamed Character',
      detail: roleOf(character) || 'Character',
      type: 'character',
      run: () => {
        void setActiveCharacter(character.id)
          .then(() => navigateToView('characters'))
          .catch(report);
      },
    });
  }
  for (const location of people.locations) {
    const kind = typeof location.locationType === 'string' ? location.locationType : '';
    items.push({
      key: `location:${location.id}`,
      label: location.name || 'Unnamed Location',
      detail: kind || 'Location',
      type: 'location',
      run: () => {
        void setActiveLocation(location.id)
          .then(() => navigateToView('locations'))
          .catch(report);
      },
    });
  }
  return items;
}

/** Every word of the query must appear in the label, the detail or the type. */
export function filterQuickItems(items: QuickItem[], query: string): QuickItem[] {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  if (!words.length) return items;
  return items.filter((item) => {
    const haystack = `${item.label} ${item.detail} ${item.type}`.toLowerCase();
    return words.every((word) => haystack.includes(word));
  });
}
