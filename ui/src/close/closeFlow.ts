import { create } from 'zustand';
import { errorMessage } from '../bridge/errors';
import { hasUnsavedChanges, runBeforeCloseHooks } from './registry';

interface CloseState {
  /** The "Unsaved Changes" dialog is showing. */
  confirming: boolean;
  saving: boolean;
  error: string | null;
}

export const useCloseStore = create<CloseState>()(() => ({
  confirming: false,
  saving: false,
  error: null,
}));

export interface CloseCommands {
  windowClose: () => Promise<unknown>;
  exitApp: () => Promise<unknown>;
  /** Shows a failure that leaves the application open. */
  report: (title: string, message: string) => void;
  /** Marks that the end of the connection is expected from now on. */
  setExiting: (exiting: boolean) => void;
}

async function closeWindow(commands: CloseCommands): Promise<void> {
  try {
    await commands.windowClose();
  } catch (error) {
    commands.report('The window could not be closed', errorMessage(error));
  }
}

/** The host asks to close the window; the workspace decides. */
export async function handleCloseRequest(commands: CloseCommands): Promise<void> {
  const state = useCloseStore.getState();
  if (state.confirming || state.saving) return;
  if (hasUnsavedChanges()) {
    useCloseStore.setState({ confirming: true, error: null });
    return;
  }
  await closeWindow(commands);
}

/** "Quit" in the Unsaved Changes dialog: close only once everything is saved. */
export async function confirmQuit(commands: CloseCommands): Promise<void> {
  useCloseStore.setState({ saving: true, error: null });
  const flushed = await runBeforeCloseHooks();
  if (!flushed.ok) {
    useCloseStore.setState({
      saving: false,
      error: `Your changes could not be saved, so Folioforge stays open. ${flushed.message}`,
    });
    return;
  }
  useCloseStore.setState({ saving: false, confirming: false });
  await closeWindow(commands);
}

/**
 * A browser tab closes without asking the workspace, so unsaved work is guarded with the
 * browser's own leave-page question instead.
 */
export function installBeforeUnloadGuard(win: Window): () => void {
  const onBeforeUnload = (event: BeforeUnloadEvent): void => {
    if (!hasUnsavedChanges()) return;
    event.preventDefault();
    // Chromium before 119 (the desktop engine among them) only asks when returnValue is set.
    // eslint-disable-next-line @typescript-eslint/no-deprecated
    event.returnValue = '';
  };
  win.addEventListener('beforeunload', onBeforeUnload);
  return () => {
    win.removeEventListener('beforeunload', onBeforeUnload);
  };
}

export function cancelQuit(): void {
  if (useCloseStore.getState().saving) return;
  useCloseStore.setState({ confirming: false, error: null });
}

/** File → Exit: save what is pending, then end the application. */
export async function exitApplication(commands: CloseCommands): Promise<void> {
  const flushed = await runBeforeCloseHooks();
  if (!flushed.ok) {
    commands.report('Folioforge stays open', `Your changes could not be saved. ${flushed.message}`);
    return;
  }
  commands.setExiting(true);
  try {
    await commands.exitApp();
  } catch (error) {
    // The host may end the connection before its answer arrives; that is the exit succeeding.
    if ((error as { code?: unknown }).code === 'disconnected') return;
    commands.setExiting(false);
    commands.report('Folioforge could not exit', errorMessage(error));
  }
}
