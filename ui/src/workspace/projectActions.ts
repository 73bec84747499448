import * as project from '../bridge/project';
import { errorMessage, isBridgeError } from '../bridge/errors';
import { flushPendingEdits } from '../editor';
import { pickArchiveFile, pickProjectDirectory, pickRestoreLocation } from '../pickers';
import { useDialogStore } from '../stores/dialogStore';
import { usePersistenceStore } from '../stores/persistenceStore';

function report(title: string, error: unknown): void {
  useDialogStore.getState().showNotice({ title, message: errorMessage(error) });
}

/**
 * Every path that saves, closes or switches the book first pushes what the editor holds, so no
 * keystroke typed in the last 200 ms is left behind.
 */
async function flushed<T>(run: () => Promise<T>): Promise<T> {
  await flushPendingEdits();
  return run();
}

/** A project that failed to load is named but not open: there is nothing of it to save. */
const loadedProject = (): boolean => {
  const { projectHandle, loadError } = usePersistenceStore.getState();
  return Boolean(projectHandle) && !loadError;
};

export async function openProjectAt(path: string): Promise<boolean> {
  try {
    return await flushed(() => project.openProject(path));
  } catch (error) {
    report('The project could not be opened', error);
    return false;
  }
}

export async function openProject(): Promise<void> {
  const path = await pickProjectDirectory();
  if (path) await openProjectAt(path);
}

/**
 * Only a recent entry whose folder no longer holds a project.json falls back to the picker. A
 * project that is there but does not load stays named on the start screen with its load error.
 */
export async function reopenRecent(path: string): Promise<void> {
  try {
    const opened = await flushed(() => project.reopenProject(path));
    if (!opened) await openProject();
  } catch (error) {
    if (isBridgeError(error) && error.code === 'load_failed') return;
    report('The project could not be opened', error);
  }
}

export async function restoreFromArchive(): Promise<void> {
  const archivePath = await pickArchiveFile();
  if (!archivePath) return;
  const destination = await pickRestoreLocation();
  if (!destination) return;
  try {
    await flushed(() => project.openProjectFromArchive(archivePath, destination));
  } catch (error) {
    report('The archive could not be restored', error);
  }
}

export async function duplicateProject(): Promise<void> {
  if (!loadedProject()) return;
  try {
    await flushed(() => project.saveProject());
  } catch (error) {
    report('The project could not be saved', error);
    return;
  }
  const destination = await pickProjectDirectory();
  if (!destination) return;
  try {
    await project.duplicateProject(destination);
  } catch (error) {
    report('The project could not be duplicated', error);
  }
}

export async function saveProject(): Promise<void> {
  if (!loadedProject()) return;
  try {
    await flushed(() => project.saveProject());
  } catch (error) {
    report('The project could not be saved', error);
  }
}

export async function closeProject(): Promise<void> {
  if (!usePersistenceStore.getState().projectHandle) return;
  try {
    await flushed(() => project.closeProject());
  } catch (error) {
    report('The project stays open because its changes could not be saved', error);
  }
}

export async function createProject(
  title: string,
  path: string,
  labels: Record<string, string> | null,
): Promise<void> {
  await flushed(() => project.createProject(title, path, labels));
}
