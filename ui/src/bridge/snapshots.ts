import { invoke } from './index';
import type { DiffMode, Snapshot, SnapshotDiff, SnapshotStoreState } from './types';

export const loadSnapshots = (sceneId: string) =>
  invoke<Snapshot[]>('snapshotStore.loadSnapshots', { sceneId });

export const snapshotState = () => invoke<SnapshotStoreState>('snapshotStore.getState', {});

export const computeSnapshotDiff = (snapshotId: string) =>
  invoke<SnapshotDiff | null>('snapshotStore.computeDiff', { snapshotId });

export const setSnapshotDiffMode = (mode: DiffMode) =>
  invoke<null>('snapshotStore.setDiffMode', { mode });

export const renameSnapshot = (sceneId: string, snapshotId: string, label: string) =>
  invoke<boolean>('snapshotStore.renameSnapshot', { sceneId, snapshotId, label });

/** Takes a snapshot of the scene as it is now; without a label the core names it. */
export const createSnapshot = (sceneId: string, label?: string) =>
  invoke<Snapshot | null>('snapshotStore.createSnapshot', { sceneId, ...(label ? { label } : {}) });

export const restoreSnapshot = (snapshotId: string) =>
  invoke<boolean>('snapshotStore.restoreSnapshot', { snapshotId });

export const deleteSnapshot = (sceneId: string, snapshotId: string) =>
  invoke<boolean>('snapshotStore.deleteSnapshot', { sceneId, snapshotId });
