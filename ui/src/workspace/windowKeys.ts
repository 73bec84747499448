import type { SceneInOrder } from '../bridge/types';
import { closeFindBar, openFindBar } from '../find/findActions';
import { useFindStore } from '../stores/findStore';
import type { WorkspaceKeyAction } from '../shell/keys';
import { useDialogStore } from '../stores/dialogStore';
import { useEditorStore } from '../stores/editorStore';
import { usePersistenceStore } from '../stores/persistenceStore';
import { useSplitPane } from './splitPane';
import { useWorkspaceStore } from '../stores/workspaceStore';
import {
  getGlobalSceneOrder,
  setActiveChapter,
  setActiveScene,
  toggleSidebar,
} from '../bridge/editor';

export type { SceneInOrder } from '../bridge/types';

/** The scene `step` places after the active one in reading order; none at either end. */
export function adjacentScene(
  order: readonly SceneInOrder[],
  activeSceneId: string | null,
  step: 1 | -1,
): SceneInOrder | null {
  if (!activeSceneId) return null;
  const index = order.findIndex((scene) => scene.id === activeSceneId);
  if (index < 0) return null;
  return order[index + step] ?? null;
}

const report = (what: string) => (error: unknown) => {
  console.error(`[keys] ${what} failed:`, error);
};

async function goToAdjacentScene(step: 1 | -1): Promise<void> {
  const state = useEditorStore.getState().state;
  if (!state) return;
  const order = await getGlobalSceneOrder();
  const next = adjacentScene(order, state.activeSceneId, step);
  if (!next) return;
  if (next.chapterId && next.chapterId !== state.activeChapterId) {
    await setActiveChapter(next.chapterId);
  }
  await setActiveScene(next.id);
}

const projectOpen = () => usePersistenceStore.getState().projectHandle !== null;

/**
 * What each window key does. Escape is offered only while it has something to undo, so it
 * never takes the key from a dialog or a field that closes on it.
 */
export function workspaceKeyActions(): Partial<Record<WorkspaceKeyAction, () => void>> {
  const workspace = useWorkspaceStore.getState();
  const actions: Partial<Record<WorkspaceKeyAction, () => void>> = {
    open_feedback: () => {
      useDialogStore.getState().openDialog('feedback');
    },
  };
  if (!projectOpen()) return actions;
  Object.assign(actions, {
    toggle_snapshots: () => {
      workspace.togglePanel('snapshots');
    },
    toggle_details: () => {
      workspace.togglePanel('details');
    },
    toggle_goals: () => {
      workspace.togglePanel('goals');
    },
    toggle_rewrite: () => {
      workspace.togglePanel('rewrite');
    },
    toggle_toolbar: () => {
      workspace.toggleToolbar();
    },
    toggle_sidebar: () => {
      toggleSidebar().catch(report('toggleSidebar'));
    },
    next_scene: () => {
      goToAdjacentScene(1).catch(report('Next scene'));
    },
    previous_scene: () => {
      goToAdjacentScene(-1).catch(report('Previous scene'));
    },
  });
  if (useEditorStore.getState().state?.activeView === 'write') {
    actions.find_all = () => {
      openFindBar({ showReplace: false, scope: 'all' }).catch(report('Find'));
    };
    actions.toggle_proofread = () => {
      workspace.togglePanel('proofread');
    };
  }
  const split = useSplitPane.getState();
  if (split.isOpen) {
    actions.toggle_split_orientation = () => {
      split.setOrientation(split.orientation === 'vertical' ? 'horizontal' : 'vertical');
    };
  }
  if (useFindStore.getState().state.isOpen) {
    actions.escape = () => {
      closeFindBar().catch(report('Closing find'));
    };
  } else if (workspace.focusMode) {
    actions.escape = () => {
      useWorkspaceStore.getState().toggleFocusMode();
    };
  }
  return actions;
}
