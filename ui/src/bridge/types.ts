// Result shapes of the core's commands, named once for every caller.

export interface Snapshot {
  id: string;
  sceneId: string;
  label: string;
  wordCount: number;
  createdAt: string;
  trigger: string;
}

export interface DiffSegment {
  kind: 'equal' | 'insert' | 'delete';
  text: string;
  shown: string;
}

export interface SnapshotDiff {
  segments: DiffSegment[];
  insertedWords: number;
  deletedWords: number;
  unchanged: boolean;
}

export type DiffMode = 'word' | 'paragraph';

/** The snapshot store's own state; fields arrive unchecked from the core. */
export interface SnapshotStoreState {
  diffMode?: unknown;
}

/** A recent-projects entry; the list is checked entry by entry before use. */
export interface RecentProject {
  path: string;
  title?: string | null;
  lastOpened?: number;
}

/** A structure template: the words used for part, chapter and scene. */
export interface LabelPreset {
  id: string;
  name: string;
  labels: { part: string; chapter: string; scene: string };
}

/** The structural labels with the templates to choose from; read leniently by the tree. */
export interface LabelsAnswer {
  presets: LabelPreset[];
  [field: string]: unknown;
}

export interface RailItemInfo {
  id: string;
  label: string;
  defaultView: string;
  views: string[];
  hasDrawer: boolean;
}

export interface SceneInOrder {
  id: string;
  chapterId: string | null;
}

export interface NewProjectCheck {
  projectPath: string | null;
  /** The path as shown: "~/" and the last three segments when longer, with a trailing "/". */
  displayPath: string;
  error: string | null;
  cloudService: string | null;
  canCreate: boolean;
}

/** The sections an export leaves out, by id. */
export interface ExportSelection {
  excludedChapterIds: string[];
  excludedFrontMatterIds: string[];
  excludedBackMatterIds: string[];
}

export type DocumentFormat = 'pdf' | 'epub' | 'docx';

/** Where an import reads from: one folder, or files picked one by one. */
export type ImportSource = { folder: string } | { paths: string[] };
