/**
 * The manuscript as the core sends it ("editorStore.getState" and "editorStore.changed").
 * Records carry more analysis fields than listed; the ones the interface reads are typed.
 */

export interface Part {
  id: string;
  title: string;
  order: number;
  createdAt: string;
  modifiedAt: string;
}

export interface Chapter {
  id: string;
  partId?: string | null;
  title: string;
  chapterType: string;
  synopsis: string;
  status: string;
  pov?: string | null;
  timelineDate?: string | null;
  ornamentOverrides: unknown;
  lastAnalyzedAt?: string | null;
  createdAt: string;
  modifiedAt: string;
  _dirname?: string | null;
}

export interface Scene {
  id: string;
  chapterId?: string | null;
  title: string;
  content: string;
  synopsis: string;
  wordCount: number;
  status: string;
  pov?: string | null;
  locationId?: string | null;
  timelineDate?: string | null;
  timelineLabel?: string | null;
  characters: string[];
  purpose: string[];
  lastCursorPos: number | null;
  order: number;
  createdAt: string;
  modifiedAt: string;
  _filename?: string | null;
}

export type SectionCategory = 'front' | 'back';

export interface Section {
  id: string;
  type: string;
  category: SectionCategory;
  content: string;
  wordCount: number;
  order: number;
  createdAt: string;
  modifiedAt: string;
  _filename?: string | null;
}

export interface StructuralLabels {
  part?: string;
  chapter?: string;
  scene?: string;
  [key: string]: string | undefined;
}

export interface DirtyState {
  isDirty: boolean;
  navDirty: boolean;
  dirtySceneIds: string[];
  dirtyChapterMetaIds: string[];
  dirtyPartIds: string[];
  dirtySectionIds: string[];
  customOrnamentsDirty: boolean;
}

export interface NavigationState {
  backStack: Record<string, unknown>[];
  forwardStack: Record<string, unknown>[];
  canGoBack: boolean;
  canGoForward: boolean;
}

export interface AutoBackupSettings {
  enabled: boolean;
  directory: string;
  intervalMinutes: number;
  maxBackups: number;
}

/** The top-level fields: project identity, selection, view state and project settings. */
export interface EditorFields {
  projectId?: string | null;
  projectTitle: string;
  projectSubtitle?: string | null;
  projectAuthor?: string | null;
  projectGenre?: string | null;
  trimSize: string;
  facingPages: boolean;
  projectLabels: StructuralLabels | null;
  sceneHeaderOrder: string[] | null;
  sceneHeaderVisibility: Record<string, boolean> | null;
  showSceneNumbers: boolean;
  activeView: string;
  activeRailItem: string;
  activeChapterId: string | null;
  activeSceneId: string | null;
  activeSectionId: string | null;
  activeSectionCategory: SectionCategory | null;
  drawerOpen: boolean;
  sidebarWidth: number;
  sidebarCollapsed: boolean;
  collapsedPartIds: string[];
  expandedNavGroup: string | null;
  typewriterScrolling: boolean;
  focusHighlight: string;
  continuousScrollEnabled: boolean;
  sceneMarkersEnabled: boolean;
  autoBackup: AutoBackupSettings;
  cloudSync: boolean;
  cloudSyncWarningSnoozed: boolean;
  /** AI actions run without asking first (the project's choice). */
  skipAnalysisCostConfirm: boolean;
  customOrnaments: unknown[];
  [subTab: string]: unknown;
}

export interface EditorSnapshot extends EditorFields {
  parts: Part[];
  chapters: Chapter[];
  scenes: Scene[];
  frontMatter: Section[];
  backMatter: Section[];
  dirty: DirtyState;
  navigation: NavigationState;
}

/** What one "editorStore.changed" event carries under "patch". */
export interface EditorPatch {
  reset?: boolean;
  state?: EditorSnapshot;
  parts?: Part[];
  chapters?: Chapter[];
  scenes?: Scene[];
  sections?: Section[];
  removed?: { parts?: string[]; chapters?: string[]; scenes?: string[]; sections?: string[] };
  partOrder?: string[];
  chapterOrder?: string[];
  fields?: Partial<EditorFields>;
  dirty?: DirtyState;
  navigation?: NavigationState;
}
