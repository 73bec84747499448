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
