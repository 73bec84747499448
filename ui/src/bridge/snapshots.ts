import type { DiffMode, Snapshot, SnapshotDiff, SnapshotStoreState } from './types';
import { invokeUntyped } from './untyped';

export const loadSnapshots = (sceneId: string): Promise<Snapshot[]> =>
  invokeUntyped('snapshotStore.loadSnapshots', { sceneId });

export const snapshotState = (): Promise<SnapshotStoreState> =>
  invokeUntyped('snapshotStore.getState', {});

export const computeSnapshotDiff = (snapshotId: string): Promise<SnapshotDiff | null> =>
  invokeUntyped('snapshotStore.computeDiff', { snapshotId });

export const setSnapshotDiffMode = (mode: DiffMode): Promise<void> =>
  invokeUntyped('snapshotStore.setDiffMode', { mode });

export const renameSnapshot = (
  sceneId: string,
  snapshotId: string,
  label: string,
): Promise<boolean> =>
  invokeUntyped('snapshotStore.renameSnapshot', { sceneId, snapshotId, label });

/** Takes a snapshot of the scene as it is now; without a label the core names it. */
export const createSnapshot = (sceneId: string, label?: string): Promise<Snapshot | null> =>
  invokeUntyped('snapshotStore.createSnapshot', { sceneId, ...(label ? { label } : {}) });

export const restoreSnapshot = (snapshotId: string): Promise<boolean> =>
  invokeUntyped('snapshotStore.restoreSnapshot', { snapshotId });

export const deleteSnapshot = (sceneId: string, snapshotId: string): Promise<boolean> =>
  invokeUntyped('snapshotStore.deleteSnapshot', { sceneId, snapshotId });
