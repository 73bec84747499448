import { appInfo, getMenuTable, type ColorScheme } from '../bridge/commands';
import { connectBridge, failConnection, listen } from '../bridge';
import { errorMessage } from '../bridge/errors';
import { CONNECTION_FAILURE_TEXT, ConnectionFailure } from '../bridge/transport';
import { handleCloseRequest } from '../close/closeFlow';
import { dispatchShellMenu } from '../shell/shellMenu';
import { useAppStore } from '../stores/appStore';
import { readMenuStatePayload, useMenuStore } from '../stores/menuStore';
import { installCommentMirror, loadCommentState } from '../stores/commentStore';
import { installPeopleMirror, loadPeopleState } from '../people/peopleStore';
import { installNotebookMirror, loadNotebookState } from '../stores/notebookStore';
import { installGoalsMirror, loadGoalsState } from '../goals/goalsStore';
import { installOnboardingMirror, initializeOnboarding } from '../welcome/onboardingStore';
import { installEditorMirror, loadEditorState } from '../stores/editorStore';
import { installSeriesMirror, loadSeriesState } from '../series/seriesStore';
import { installFind } from '../find/findActions';
import { installProofreadMirror, loadProofreadState } from '../proofread/proofreadStore';
import { installProofreadWatcher } from '../proofread/proofreadWatcher';
import { installFindMirror } from '../stores/findStore';
import { installSpellingMirror, startSpelling } from '../editor/spellingStore';
import { loadPreferences, storeThemePreference } from '../workspace/preferences';
import { resetSplitPaneWithProject } from '../workspace/splitPane';
import { installProjectPersistence, loadPersistenceState } from '../stores/persistenceStore';
import { useThemeStore } from '../stores/themeStore';
import { closeCommands } from './actions';
import { readMenuTable } from './menuTableReader';

function isColorScheme(value: unknown): value is ColorScheme {
  return value === 'light' || value === 'dark';
}

/** Routes the host's events into the page; listening works before the connection is up. */
export function listenToHost(): void {
  // A payload has crossed from another process: check it before acting on it.
  listen('shell-menu', (payload: unknown) => {
    if (typeof payload === 'string') dispatchShellMenu(payload);
  });
  listen('menu-state', (payload) => {
    const changes = readMenuStatePayload(payload);
    if (changes) useMenuStore.getState().mergeState(changes);
  });
  listen('color-scheme', (payload) => {
    if (isColorScheme(payload)) useThemeStore.getState().setSystem(payload);
  });
  listen('window-close-requested', () => {
    void handleCloseRequest(closeCommands);
  });
  installProjectPersistence();
  installEditorMirror();
  installFindMirror();
  installSpellingMirror();
  installFind();
  installCommentMirror();
  installSeriesMirror();
  installPeopleMirror();
  installNotebookMirror();
  installGoalsMirror();
  installOnboardingMirror();
  installProofreadMirror();
  installProofreadWatcher();
  storeThemePreference();
  resetSplitPaneWithProject();
}

export async function start(win: Window): Promise<void> {
  listenToHost();
  const app = useAppStore.getState();
  try {
    await connectBridge(win, {
      onClosed: () => {
        useAppStore.getState().connectionClosed();
      },
    });
  } catch (error) {
    const message =
      error instanceof ConnectionFailure ? error.message : CONNECTION_FAILURE_TEXT.refused;
    if (!(error instanceof ConnectionFailure)) console.error('[bridge]', error);
    failConnection(message);
    app.setFailed(message);
    return;
  }
  try {
    const [info, table] = await Promise.all([
      appInfo(),
      getMenuTable(),
      loadPersistenceState(),
      loadEditorState(),
      loadCommentState(),
      loadSeriesState(),
      loadPeopleState(),
      loadNotebookState(),
      loadGoalsState(),
      initializeOnboarding(),
      loadProofreadState(),
      startSpelling(),
      loadPreferences(),
    ]);
    if (isColorScheme(info.systemColorScheme)) {
      useThemeStore.getState().setSystem(info.systemColorScheme);
    }
    useMenuStore.getState().setTable(readMenuTable(table));
    app.setReady(info);
  } catch (error) {
    console.error('[start]', error);
    app.setFailed(`Folioforge did not start as expected. ${errorMessage(error)}`);
  }
}
