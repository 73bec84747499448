import type { DiffMode, Snapshot, SnapshotDiff, SnapshotStoreState } from './types';
import { invoke } from './index';

export const loadSnapshots = (sceneId: string): Promise<Snapshot[]> =>
  invoke('snapshotStore.loadSnapshots', { sceneId });

export const snapshotState = (): Promise<SnapshotStoreState> =>
  invoke('snapshotStore.getState', {});

export const computeSnapshotDiff = (snapshotId: string): Promise<SnapshotDiff | null> =>
  invoke('snapshotStore.computeDiff', { snapshotId });

export const setSnapshotDiffMode = (mode: DiffMode): Promise<null> =>
  invoke('snapshotStore.setDiffMode', { mode });

export const renameSnapshot = (
  sceneId: string,
  snapshotId: string,
  label: string,
): Promise<boolean> => invoke('snapshotStore.renameSnapshot', { sceneId, snapshotId, label });

/** Takes a snapshot of the scene as it is now; without a label the core names it. */
export const createSnapshot = (sceneId: string, label?: string): Promise<Snapshot | null> =>
  invoke('snapshotStore.createSnapshot', { sceneId, ...(label ? { label } : {}) });

export const restoreSnapshot = (snapshotId: string): Promise<boolean> =>
  invoke('snapshotStore.restoreSnapshot', { snapshotId });

export const deleteSnapshot = (sceneId: string, snapshotId: string): Promise<boolean> =>
  invoke('snapshotStore.deleteSnapshot', { sceneId, snapshotId });
