import { useEffect, useMemo } from 'react';
import {
  openExternal,
  setDuplicateEnabled,
  setFindEnabled,
  type AppInfo,
} from '../bridge/commands';
import { AboutDialog } from '../components/AboutDialog';
import { FeedbackDialog } from '../components/FeedbackDialog';
import { NoticeDialog } from '../components/NoticeDialog';
import { ReleaseNotesDialog } from '../components/ReleaseNotesDialog';
import { Toasts } from '../components/Toasts';
import { UnsavedChangesDialog } from '../components/UnsavedChangesDialog';
import {
  cancelQuit,
  confirmQuit,
  installBeforeUnloadGuard,
  useCloseStore,
} from '../close/closeFlow';
import { isEnabled } from '../shell/menuTypes';
import { installKeyHandler, workspaceKeyBindings, type KeyBinding } from '../shell/keys';
import { MenuBar } from '../shell/MenuBar';
import { buildMenuModel, menuAcceleratorBindings } from '../shell/menuModel';
import { availablePageRoles, performPageRole } from '../shell/pageRoles';
import { dispatchShellMenu, installShellMenuListener } from '../shell/shellMenu';
import { useDialogStore } from '../stores/dialogStore';
import { useMenuStore } from '../stores/menuStore';
import { useEditorStore } from '../stores/editorStore';
import { usePersistenceStore } from '../stores/persistenceStore';
import { NewProjectDialog } from '../workspace/NewProjectDialog';
import { ProjectNotices } from '../workspace/ProjectNotices';
import { SettingsDialog } from '../workspace/SettingsDialog';
import { Workspace } from '../workspace/Workspace';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { workspaceKeyActions } from '../workspace/windowKeys';
import { closeCommands, findEnabledFor, pageMenuState, workspaceMenuActions } from './actions';

function Dialogs({ info }: { info: AppInfo }) {
  const open = useDialogStore((state) => state.open);
  const notice = useDialogStore((state) => state.notice);
  const closeDialog = useDialogStore((state) => state.closeDialog);
  const openDialog = useDialogStore((state) => state.openDialog);
  const dismissNotice = useDialogStore((state) => state.dismissNotice);
  const confirming = useCloseStore((state) => state.confirming);
  const saving = useCloseStore((state) => state.saving);
  const closeError = useCloseStore((state) => state.error);

  const workspaceDialog = useWorkspaceStore((state) => state.dialog);
  const closeWorkspaceDialog = useWorkspaceStore((state) => state.closeDialog);

  return (
    <>
      {workspaceDialog === 'new-project' ? (
        <NewProjectDialog onClose={closeWorkspaceDialog} />
      ) : null}
      {workspaceDialog === 'settings' ? <SettingsDialog onClose={closeWorkspaceDialog} /> : null}
      <ProjectNotices />
      {open === 'about' ? (
        <AboutDialog
          info={info}
          onClose={closeDialog}
          onShowReleaseNotes={() => {
            openDialog('release-notes');
          }}
        />
      ) : null}
      {open === 'release-notes' ? <ReleaseNotesDialog onClose={closeDialog} /> : null}
      {open === 'feedback' ? (
        // The feedback dialog shows its own failure next to the message the author wrote.
        <FeedbackDialog info={info} onClose={closeDialog} openExternal={openExternal} />
      ) : null}
      {confirming ? (
        <UnsavedChangesDialog
          saving={saving}
          error={closeError}
          onQuit={() => {
            void confirmQuit(closeCommands);
          }}
          onCancel={cancelQuit}
        />
      ) : null}
      {notice ? <NoticeDialog notice={notice} onClose={dismissNotice} /> : null}
    </>
  );
}

export function Shell({ info }: { info: AppInfo }) {
  const table = useMenuStore((state) => state.table);
  const menuState = useMenuStore((state) => state.state);
  const browserFace = info.face === 'browser';
  const roles = useMemo(() => availablePageRoles(), []);

  const menus = useMemo(
    () =>
      browserFace && table
        ? buildMenuModel(table, menuState, { platform: info.platform, roles })
        : null,
    [browserFace, table, menuState, info.platform, roles],
  );

  useEffect(() => installShellMenuListener(workspaceMenuActions()), []);

  // The menu offers Duplicate with a project open, and Find in its writing view.
  const projectHandle = usePersistenceStore((state) => state.projectHandle);
  const projectOpen = projectHandle !== null;
  const activeView = useEditorStore((state) => state.state?.activeView);
  const findEnabled = findEnabledFor(projectHandle, activeView);
  useEffect(() => {
    setDuplicateEnabled(projectOpen).catch((error: unknown) => {
      console.error('[menu] set_duplicate_enabled failed:', error);
    });
  }, [projectOpen]);
  useEffect(() => {
    setFindEnabled(findEnabled).catch((error: unknown) => {
      console.error('[menu] set_find_enabled failed:', error);
    });
  }, [findEnabled]);

  useEffect(() => (browserFace ? installBeforeUnloadGuard(window) : undefined), [browserFace]);

  useEffect(() => {
    const workspaceKeys = () => workspaceKeyBindings(workspaceKeyActions());
    // Without a native menu bar, the menu's accelerators are the page's to honour.
    const menuKeys = (): KeyBinding[] => {
      const { table: current } = useMenuStore.getState();
      if (!browserFace || !current) return [];
      const state = { ...useMenuStore.getState().state, ...pageMenuState() };
      return menuAcceleratorBindings(current)
        .filter((binding) => isEnabled(state, binding.id))
        .map((binding) => ({
          accelerator: binding.accelerator,
          run: () => {
            dispatchShellMenu(binding.id);
          },
        }));
    };
    return installKeyHandler(
      () => [...workspaceKeys(), ...menuKeys()],
      () => info.platform,
    );
  }, [browserFace, info.platform]);

  return (
    <div className={`shell shell--${info.face}`}>
      {menus ? (
        <header className="shell__bar">
          <MenuBar
            menus={menus}
            onCommand={(id) => {
              dispatchShellMenu(id);
            }}
            onRole={(role) => {
              performPageRole(role).catch((error: unknown) => {
                console.error(`[menu] "${role}" failed:`, error);
              });
            }}
          />
        </header>
      ) : null}
      <main className="shell__main">
        <Workspace version={info.version} />
      </main>
      <Dialogs info={info} />
      <Toasts />
    </div>
  );
}
