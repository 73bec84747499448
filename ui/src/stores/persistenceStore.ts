import { create } from 'zustand';
import { listen } from '../bridge';
import { closeProject, getPersistenceState } from '../bridge/project';
import { registerBeforeClose, registerUnsavedChangesCheck } from '../close/registry';

/** The core's persistence state as the workspace shows it (status bar, dialogs). */
export interface PersistenceMirror {
  projectHandle: string | null;
  isSaving: boolean;
  lastSavedAt: string | null;
  saveError: string | null;
  loadError: string | null;
  hasUnsavedChanges: boolean;
  status: { label: string; tooltip: string };
  /** The marker of an operation cut short, found at the last open; null when none. */
  interruptedTransaction: Record<string, unknown> | null;
  /** The cloud-sync service whose folder holds the project, while the warning is open. */
  cloudWarningService: string | null;
  loadWarnings: string[];
  /** The sentence naming the scenes whose unsaved text the last open recovered. */
  recoveryNotice: string | null;
  /** The backup folder project.json names that the author has not chosen on this machine. */
  unconfirmedBackupDirectory: string | null;
  isCreatingProject: boolean;
  isOpeningProject: boolean;
}

const initial: PersistenceMirror = {
  projectHandle: null,
  isSaving: false,
  lastSavedAt: null,
  saveError: null,
  loadError: null,
  hasUnsavedChanges: false,
  status: { label: 'Saved', tooltip: 'All changes saved' },
  interruptedTransaction: null,
  cloudWarningService: null,
  loadWarnings: [],
  recoveryNotice: null,
  unconfirmedBackupDirectory: null,
  isCreatingProject: false,
  isOpeningProject: false,
};

export const usePersistenceStore = create<PersistenceMirror>()(() => ({ ...initial }));

const text = (value: unknown): string | null => (typeof value === 'string' ? value : null);

/** Reads the event's payload field by field: it comes over the bridge and is checked. */
export function readPersistencePayload(payload: unknown): PersistenceMirror | null {
  if (typeof payload !== 'object' || payload === null || Array.isArray(payload)) return null;
  const p = payload as Record<string, unknown>;
  const status = p.status as Record<string, unknown> | undefined;
  if (typeof status?.label !== 'string' || typeof status.tooltip !== 'string') return null;
  return {
    projectHandle: text(p.projectHandle),
    isSaving: p.isSaving === true,
    lastSavedAt: text(p.lastSavedAt),
    saveError: text(p.saveError),
    loadError: text(p.loadError),
    hasUnsavedChanges: p.hasUnsavedChanges === true,
    status: { label: status.label, tooltip: status.tooltip },
    interruptedTransaction:
      typeof p.interruptedTransaction === 'object' &&
      p.interruptedTransaction !== null &&
      !Array.isArray(p.interruptedTransaction)
        ? (p.interruptedTransaction as Record<string, unknown>)
        : null,
    cloudWarningService: text((p.cloudWarning as Record<string, unknown> | undefined)?.service),
    loadWarnings: Array.isArray(p.loadWarnings)
      ? p.loadWarnings.filter((w): w is string => typeof w === 'string')
      : [],
    recoveryNotice: text(p.recoveryNotice),
    unconfirmedBackupDirectory: text(p.unconfirmedBackupDirectory),
    isCreatingProject: p.isCreatingProject === true,
    isOpeningProject: p.isOpeningProject === true,
  };
}

function apply(payload: unknown): void {
  const next = readPersistencePayload(payload);
  if (next) usePersistenceStore.setState(next);
}

/**
 * Mirrors the core's state and guards closing: the open project counts as unsaved work, and
 * before the window closes or the application exits the project is closed in the core, which
 * saves it. A failed save rejects, so the application stays open with the work in memory.
 */
export function installProjectPersistence(): () => void {
  const stopListening = listen('persistenceStore.changed', apply);
  const stopCheck = registerUnsavedChangesCheck(
    () => usePersistenceStore.getState().hasUnsavedChanges,
  );
  const stopHook = registerBeforeClose(
    async () => {
      if (!usePersistenceStore.getState().projectHandle) return;
      await closeProject();
    },
    { final: true },
  );
  return () => {
    stopListening();
    stopCheck();
    stopHook();
  };
}

/** The first snapshot after connecting; later changes arrive as events. */
export async function loadPersistenceState(): Promise<void> {
  apply(await getPersistenceState());
}
