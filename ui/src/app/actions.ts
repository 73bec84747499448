import * as host from '../bridge/commands';
import { errorMessage } from '../bridge/errors';
import type { CloseCommands } from '../close/closeFlow';
import { exitApplication } from '../close/closeFlow';
import { createMenuActions } from '../shell/menuActions';
import type { MenuActions } from '../shell/shellMenu';
import { useAppStore } from '../stores/appStore';
import { useDialogStore } from '../stores/dialogStore';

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

export function workspaceMenuActions(): MenuActions {
  return createMenuActions({
    openDialog: (name) => {
      useDialogStore.getState().openDialog(name);
    },
    openExternal: openExternalOrReport,
    openKeyboardShortcuts: host.openKeyboardShortcuts,
    exit: () => exitApplication(closeCommands),
  });
}
