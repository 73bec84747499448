import * as host from '../bridge/commands';
import { errorMessage } from '../bridge/errors';
import type { CloseCommands } from '../close/closeFlow';
import { exitApplication } from '../close/closeFlow';
import { createMenuActions } from '../shell/menuActions';
import type { MenuState } from '../shell/menuTypes';
import type { MenuActions } from '../shell/shellMenu';
import { useAppStore } from '../stores/appStore';
import { useDialogStore } from '../stores/dialogStore';
import { goBack, goForward } from '../bridge/editor';
import { usePersistenceStore } from '../stores/persistenceStore';
import {
  closeProject,
  duplicateProject,
  openProject,
  restoreFromArchive,
  saveProject,
} from '../workspace/projectActions';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { useEditorStore } from '../stores/editorStore';
import { openFindBar } from '../find/findActions';

/** Find belongs to the writing view of an open project; the menu's Find items say the same. */
export const findEnabledFor = (projectHandle: string | null, activeView: string | undefined) =>
  projectHandle !== null && activeView === 'write';

export function findAvailable(): boolean {
  return findEnabledFor(
    usePersistenceStore.getState().projectHandle,
    useEditorStore.getState().state?.activeView,
  );
}

/**
 * The menu items whose state the page itself tells the host (`set_find_enabled`,
 * `set_duplicate_enabled`). The page's keys and in-page menu read them here rather than wait
 * for the host's echo, so a key pressed the moment a book opens is not ignored.
 */
export function pageMenuState(): MenuState {
  const find = findAvailable();
  return {
    find,
    find_and_replace: find,
    duplicate_project: usePersistenceStore.getState().projectHandle !== null,
  };
}

function report(title: string, message: string): void {
  useDialogStore.getState().showNotice({ title, message });
}

/** Opens a link outside the app, telling the author when that did not work. */
export async function openExternalOrReport(url: string): Promise<void> {
  try {
    await host.openExternal(url);
  } catch (error) {
    report('The link could not be opened', errorMessage(error));
  }
}

export const closeCommands: CloseCommands = {
  windowClose: host.windowClose,
  exitApp: async () => {
    await host.exitApp();
    useAppStore.setState({ phase: 'stopped' });
  },
  report,
  setExiting: (exiting) => {
    useAppStore.getState().setExiting(exiting);
  },
};

const reportCommand = (error: unknown) => {
  console.error('[shell-menu]', error);
};

/** The menu ids of the project workspace. */
export function projectMenuActions(): MenuActions {
  const workspace = () => useWorkspaceStore.getState();
  return {
    new_project: () => {
      workspace().openDialog('new-project');
    },
    open_project: openProject,
    restore_from_archive: restoreFromArchive,
    duplicate_project: duplicateProject,
    import_manuscript: () => {
      workspace().openDialog('import');
    },
    publish: () => {
      if (usePersistenceStore.getState().projectHandle) workspace().openDialog('export');
    },
    save: saveProject,
    close_project: closeProject,
    settings: () => {
      workspace().openDialog('settings', 'application');
    },
    quick_open: () => {
      workspace().setQuickOpen(!workspace().quickOpen);
    },
    toggle_focus_mode: () => {
      workspace().toggleFocusMode();
    },
    find: () => (findAvailable() ? openFindBar({ showReplace: false }) : undefined),
    find_and_replace: () => (findAvailable() ? openFindBar({ showReplace: true }) : undefined),
    go_back: () => goBack().then(() => undefined, reportCommand),
    go_forward: () => goForward().then(() => undefined, reportCommand),
  };
}

export function workspaceMenuActions(): MenuActions {
  return {
    ...createMenuActions({
      openDialog: (name) => {
        useDialogStore.getState().openDialog(name);
      },
      openExternal: openExternalOrReport,
      openKeyboardShortcuts: host.openKeyboardShortcuts,
      exit: () => exitApplication(closeCommands),
    }),
    ...projectMenuActions(),
  };
}
