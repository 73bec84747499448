import type {
  Chapter,
  EditorSnapshot,
  Part,
  Scene,
  Section,
  SectionCategory,
} from '../stores/editorTypes';
import type { EditorOperation } from '../bridge/editor';

/** The labels the core resolves ("editorStore.getLabels"): project, then global, then default. */
export interface TreeLabels {
  part: string;
  chapter: string;
  scene: string;
  parts: string;
  chapters: string;
  scenes: string;
}

export const DEFAULT_LABELS: TreeLabels = {
  part: 'Part',
  chapter: 'Chapter',
  scene: 'Scene',
  parts: 'Parts',
  chapters: 'Chapters',
  scenes: 'Scenes',
};

/** Reads the core's answer; anything malformed keeps the fallback for that key. */
export function readLabels(value: unknown, fallback: TreeLabels = DEFAULT_LABELS): TreeLabels {
  if (typeof value !== 'object' || value === null) return fallback;
  const record = value as Record<string, unknown>;
  const pick = (key: keyof TreeLabels): string => {
    const v = record[key];
    return typeof v === 'string' && v.trim() ? v : fallback[key];
  };
  return {
    part: pick('part'),
    chapter: pick('chapter'),
    scene: pick('scene'),
    parts: pick('parts'),
    chapters: pick('chapters'),
    scenes: pick('scenes'),
  };
}

/**
 * What to show before the core answered: the project's own labels (they win in the core too),
 * otherwise the built-in ones.
 */
export function provisionalLabels(projectLabels: EditorSnapshot['projectLabels']): TreeLabels {
  const pick = (key: 'part' | 'chapter' | 'scene'): string => {
    const v = projectLabels?.[key];
    return typeof v === 'string' && v.trim() ? v : DEFAULT_LABELS[key];
  };
  const part = pick('part');
  const chapter = pick('chapter');
  const scene = pick('scene');
  return { part, chapter, scene, parts: `${part}s`, chapters: `${chapter}s`, scenes: `${scene}s` };
}

// ---- Sections

export const FRONT_MATTER_TYPES = [
  'title-page',
  'copyright',
  'dedication',
  'epigraph',
  'preface',
  'foreword',
  'acknowledgments',
  'table-of-contents',
] as const;

export const BACK_MATTER_TYPES = [
  'afterword',
  'about-author',
  'notes',
  'bibliography',
  'appendices',
] as const;

const SECTION_LABELS: Record<string, string> = {
  'title-page': 'Title Page',
  copyright: 'Copyright',
  dedication: 'Dedication',
  epigraph: 'Epigraph',
  preface: 'Preface',
  foreword: 'Foreword',
  acknowledgments: 'Acknowledgments',
  'table-of-contents': 'Table of Contents',
  afterword: 'Afterword',
  'about-author': 'About the Author',
  notes: 'Notes',
  bibliography: 'Bibliography',
  appendices: 'Appendices',
  'authors-note': "Author's Note",
};

export function sectionLabel(type: string): string {
  const known = SECTION_LABELS[type];
  if (known !== undefined) return known;
  return type
    .split('-')
    .map((word) => (word ? word.charAt(0).toUpperCase() + word.slice(1) : word))
    .join(' ');
}

/** The types still free in a category, in book order. */
export function availableSectionTypes(category: SectionCategory, sections: Section[]): string[] {
  const used = new Set(sections.map((s) => s.type));
  const all: readonly string[] = category === 'front' ? FRONT_MATTER_TYPES : BACK_MATTER_TYPES;
  return all.filter((type) => !used.has(type));
}

export const sortByOrder = <T extends { order: number }>(list: T[]): T[] =>
  [...list].sort((a, b) => a.order - b.order);

// ---- Chapters and parts

const CHAPTER_TYPE_LABELS: Record<string, string> = {
  foreword: 'Foreword',
  prelude: 'Prelude',
  prologue: 'Prologue',
  interlude: 'Interlude',
  epilogue: 'Epilogue',
  conclusion: 'Conclusion',
  postlude: 'Postlude',
  coda: 'Coda',
};

export const isNumberedType = (chapterType: string | null | undefined): boolean =>
  !chapterType || chapterType === 'chapter';

/** 1-based position among the numbered chapters of the whole book; -1 for the other kinds. */
export function numberedIndex(chapters: Chapter[], chapterId: string): number {
  let index = 0;
  for (const chapter of chapters) {
    const numbered = isNumberedType(chapter.chapterType);
    if (numbered) index += 1;
    if (chapter.id === chapterId) return numbered ? index : -1;
  }
  return -1;
}

export function chapterLabel(chapter: Chapter, index: number, labels: TreeLabels): string {
  if (isNumberedType(chapter.chapterType)) {
    return index > 0 ? `${labels.chapter} ${index}`.trim() : labels.chapter;
  }
  return CHAPTER_TYPE_LABELS[chapter.chapterType] ?? labels.chapter;
}

export interface ChapterGroup {
  part: Part | null;
  chapters: Chapter[];
}

/**
 * Runs of consecutive chapters that share a part, in list order; parts without chapters come
 * last as empty groups.
 */
export function chaptersByPart(chapters: Chapter[], parts: Part[]): ChapterGroup[] {
  const partsById = new Map(parts.map((p) => [p.id, p]));
  const groups: { partId: string | null; group: ChapterGroup }[] = [];
  for (const chapter of chapters) {
    const partId = chapter.partId ?? null;
    const last = groups[groups.length - 1];
    if (last?.partId === partId) {
      last.group.chapters.push(chapter);
    } else {
      groups.push({
        partId,
        group: {
          part: partId === null ? null : (partsById.get(partId) ?? null),
          chapters: [chapter],
        },
      });
    }
  }
  const owning = new Set(chapters.map((c) => c.partId ?? null));
  for (const part of parts) {
    if (!owning.has(part.id)) groups.push({ partId: part.id, group: { part, chapters: [] } });
  }
  return groups.map((g) => g.group);
}

// ---- Row texts

const NBSP = '\u00a0';

function titleShown(title: string, label: string): string | null {
  const trimmed = title.trim();
  if (!trimmed || trimmed.toLowerCase() === label.toLowerCase()) return null;
  return trimmed;
}

export function partRowText(part: Part, partNumber: number, labels: TreeLabels): string {
  const label = `${labels.part} ${partNumber}`;
  const title = titleShown(part.title, label);
  return title === null ? label : `${label}:${NBSP}${title}`;
}

export function chapterRowText(chapter: Chapter, chapters: Chapter[], labels: TreeLabels): string {
  const label = chapterLabel(chapter, numberedIndex(chapters, chapter.id), labels);
  const title = titleShown(chapter.title, label);
  return title === null ? label : `${label}:${NBSP}${title}`;
}

export function sceneRowText(scene: Scene, position: number, labels: TreeLabels): string {
  const label = `${labels.scene} ${position}`;
  const title = titleShown(scene.title, label);
  return title === null ? label : `${label}: ${title}`;
}

// ---- Word totals

const wordFormat = new Intl.NumberFormat('en-US');

export const formatWords = (n: number): string => wordFormat.format(n);

const words = (n: unknown): number => (typeof n === 'number' && Number.isFinite(n) ? n : 0);

export const sumWords = (items: { wordCount: number }[]): number =>
  items.reduce((total, item) => total + words(item.wordCount), 0);

export const scenesOf = (scenes: Scene[], chapterId: string): Scene[] =>
  sortByOrder(scenes.filter((s) => s.chapterId === chapterId));

export function chapterWords(scenes: Scene[], chapterId: string): number {
  return sumWords(scenes.filter((s) => s.chapterId === chapterId));
}

/** The words of the body: every scene that sits in a chapter. */
export function bodyWords(state: EditorSnapshot): number {
  const ids = new Set(state.chapters.map((c) => c.id));
  return sumWords(state.scenes.filter((s) => s.chapterId != null && ids.has(s.chapterId)));
}

// ---- Delete dialogs

export interface DeleteTexts {
  title: string;
  message: string;
  /** The confirmation switch's text; null when none is asked. */
  confirmation: string | null;
}

const plural = (count: number, one: string, many: string): string =>
  (count === 1 ? one : many).toLowerCase();

export function partDeleteTexts(
  state: EditorSnapshot,
  part: Part,
  labels: TreeLabels,
): DeleteTexts {
  const chapterIds = new Set(state.chapters.filter((c) => c.partId === part.id).map((c) => c.id));
  const scenes = state.scenes.filter((s) => s.chapterId != null && chapterIds.has(s.chapterId));
  const total = sumWords(scenes);
  let confirmation: string | null = null;
  if (chapterIds.size > 0) {
    confirmation = `I understand this will permanently delete ${chapterIds.size} ${plural(
      chapterIds.size,
      labels.chapter,
      labels.chapters,
    )}`;
    if (scenes.length > 0) {
      confirmation += `, ${scenes.length} ${plural(scenes.length, labels.scene, labels.scenes)}`;
    }
    if (total > 0) confirmation += `, and ${formatWords(total)} words`;
  }
  return {
    title: `Delete ${labels.part}`,
    message: `Are you sure you want to delete “${part.title}”? This action cannot be undone.`,
    confirmation,
  };
}

export function chapterDeleteTexts(
  state: EditorSnapshot,
  chapter: Chapter,
  labels: TreeLabels,
): DeleteTexts {
  const scenes = state.scenes.filter((s) => s.chapterId === chapter.id);
  const total = sumWords(scenes);
  let confirmation: string | null = null;
  if (scenes.length > 1) {
    confirmation = `I understand this will permanently delete ${scenes.length} ${labels.scenes.toLowerCase()}`;
    if (total > 0) confirmation += ` and ${formatWords(total)} words`;
  }
  return {
    title: `Delete ${labels.chapter}`,
    message: `Are you sure you want to delete “${chapter.title}”? This action cannot be undone.`,
    confirmation,
  };
}

export function sceneDeleteTexts(rowText: string, labels: TreeLabels): DeleteTexts {
  return {
    title: `Delete ${labels.scene}`,
    message: `Are you sure you want to delete "${rowText}"? This action cannot be undone.`,
    confirmation: null,
  };
}

export function sectionDeleteTexts(section: Section): DeleteTexts {
  return {
    title: 'Delete Section',
    message: `Are you sure you want to delete "${sectionLabel(section.type)}"? This action cannot be undone.`,
    confirmation: null,
  };
}

// ---- Drops

/** One planned editor operation: a drop becomes a short list of them. */
export type TreeCommand = EditorOperation;

/** What a dragged row landed on. Ids carry their kind so part headers and rows never collide. */
export type DropTarget =
  | { kind: 'part'; id: string }
  | { kind: 'chapter'; id: string }
  | { kind: 'scene'; id: string }
  | { kind: 'section'; id: string };

const KINDS = ['part', 'chapter', 'scene', 'section'] as const;

export const dragId = (kind: DropTarget['kind'], id: string): string => `${kind}:${id}`;

export function parseDragId(value: unknown): DropTarget | null {
  if (typeof value !== 'string') return null;
  const colon = value.indexOf(':');
  if (colon < 0) return null;
  const kind = value.slice(0, colon);
  const id = value.slice(colon + 1);
  if (!id) return null;
  for (const k of KINDS) if (k === kind) return { kind: k, id };
  return null;
}

/**
 * The commands one finished drag asks for, in the order they must run. Anything that would not
 * change the manuscript (a drop on itself, outside, on the wrong kind of row, or a chapter on
 * its own part's header) asks for nothing.
 */
export function dropCommands(
  state: EditorSnapshot,
  active: DropTarget | null,
  over: DropTarget | null,
): TreeCommand[] {
  if (!active || !over) return [];
  if (active.kind === over.kind && active.id === over.id) return [];
  switch (active.kind) {
    case 'chapter': {
      const chapter = state.chapters.find((c) => c.id === active.id);
      if (!chapter) return [];
      const from = chapter.partId ?? null;
      if (over.kind === 'part') {
        if (from === over.id || !state.parts.some((p) => p.id === over.id)) return [];
        return [{ name: 'moveChapterToPartEnd', args: { id: chapter.id, partId: over.id } }];
      }
      if (over.kind !== 'chapter') return [];
      const target = state.chapters.find((c) => c.id === over.id);
      if (!target) return [];
      const to = target.partId ?? null;
      const commands: TreeCommand[] = [];
      if (from !== to)
        commands.push({ name: 'moveChapterToPart', args: { id: chapter.id, partId: to } });
      commands.push({ name: 'reorderChapters', args: { activeId: chapter.id, overId: target.id } });
      return commands;
    }
    case 'scene': {
      if (over.kind !== 'scene') return [];
      const scene = state.scenes.find((s) => s.id === active.id);
      const target = state.scenes.find((s) => s.id === over.id);
      if (!scene || !target || (scene.chapterId ?? null) !== (target.chapterId ?? null)) return [];
      return [{ name: 'reorderScenes', args: { activeId: scene.id, overId: target.id } }];
    }
    case 'section': {
      if (over.kind !== 'section') return [];
      const find = (id: string) =>
        state.frontMatter.find((s) => s.id === id) ?? state.backMatter.find((s) => s.id === id);
      const section = find(active.id);
      const target = find(over.id);
      if (!section || !target || section.category !== target.category) return [];
      return [
        {
          name: 'reorderSections',
          args: { category: section.category, activeId: section.id, overId: target.id },
        },
      ];
    }
    case 'part':
      return [];
  }
}
