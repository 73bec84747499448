import type { Chapter, EditorSnapshot, Part, Scene, Section } from '../stores/editorTypes';

const STAMP = '2024-01-01T00:00:00.000Z';

export function part(id: string, title = '', order = 0): Part {
  return { id, title, order, createdAt: STAMP, modifiedAt: STAMP };
}

export function chapter(id: string, partId: string | null, extra: Partial<Chapter> = {}): Chapter {
  return {
    id,
    partId,
    title: '',
    chapterType: 'chapter',
    synopsis: '',
    status: 'draft',
    ornamentOverrides: null,
    createdAt: STAMP,
    modifiedAt: STAMP,
    ...extra,
  };
}

export function scene(
  id: string,
  chapterId: string | null,
  order: number,
  wordCount = 0,
  title = '',
): Scene {
  return {
    id,
    chapterId,
    title,
    content: '',
    synopsis: '',
    wordCount,
    status: 'draft',
    characters: [],
    purpose: [],
    lastCursorPos: null,
    order,
    createdAt: STAMP,
    modifiedAt: STAMP,
  };
}

export function section(
  id: string,
  type: string,
  category: 'front' | 'back',
  order: number,
  wordCount = 0,
): Section {
  return {
    id,
    type,
    category,
    content: '',
    wordCount,
    order,
    createdAt: STAMP,
    modifiedAt: STAMP,
  };
}

export function snapshot(overrides: Partial<EditorSnapshot> = {}): EditorSnapshot {
  return {
    projectId: 'p1',
    projectTitle: 'Book',
    trimSize: '5.5x8.5',
    facingPages: false,
    projectLabels: null,
    sceneHeaderOrder: null,
    sceneHeaderVisibility: null,
    showSceneNumbers: false,
    activeView: 'write',
    activeRailItem: 'write',
    activeChapterId: null,
    activeSceneId: null,
    activeSectionId: null,
    activeSectionCategory: null,
    drawerOpen: true,
    sidebarWidth: 400,
    sidebarCollapsed: false,
    collapsedPartIds: [],
    expandedNavGroup: 'body',
    typewriterScrolling: false,
    focusHighlight: 'off',
    continuousScrollEnabled: false,
    sceneMarkersEnabled: false,
    autoBackup: { enabled: false, directory: '', intervalMinutes: 10, maxBackups: 5 },
    cloudSync: false,
    cloudSyncWarningSnoozed: false,
    skipAnalysisCostConfirm: false,
    customOrnaments: [],
    parts: [],
    chapters: [],
    scenes: [],
    frontMatter: [],
    backMatter: [],
    dirty: {
      isDirty: false,
      navDirty: false,
      dirtySceneIds: [],
      dirtyChapterMetaIds: [],
      dirtyPartIds: [],
      dirtySectionIds: [],
      customOrnamentsDirty: false,
    },
    navigation: { backStack: [], forwardStack: [], canGoBack: false, canGoForward: false },
    ...overrides,
  };
}

/**
 * Two parts: part A holds a prologue and chapter 1 (two scenes, 1,200 words), part B holds
 * chapter 2 (one scene) — and an empty third part C.
 */
export function threePartBook(overrides: Partial<EditorSnapshot> = {}): EditorSnapshot {
  return snapshot({
    parts: [part('pA', 'Beginnings', 0), part('pB', 'part 2', 1), part('pC', '', 2)],
    chapters: [
      chapter('pro', 'pA', { chapterType: 'prologue', title: 'Before' }),
      chapter('c1', 'pA', { title: 'The Dark Forest' }),
      chapter('c2', 'pB', { title: 'chapter 2' }),
    ],
    scenes: [
      scene('s1b', 'c1', 1, 700, 'Night'),
      scene('s1a', 'c1', 0, 500),
      scene('s2', 'c2', 0, 0),
      scene('spro', 'pro', 0, 40),
    ],
    activeChapterId: 'c1',
    activeSceneId: 's1a',
    ...overrides,
  });
}
