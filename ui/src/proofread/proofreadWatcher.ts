import { useEditorHandle } from '../editor/handle';
import { spellingMarks } from '../editor/spelling';
import { useSpellingStore } from '../editor/spellingStore';
import { useEditorStore } from '../stores/editorStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import {
  blockTexts,
  setProofreadEditListener,
  setProofreadLayerSource,
  showProofreadMarkers,
} from './proofreadLayer';
import {
  openProofreadScene,
  proofreadSceneBecameDirty,
  runGrammar,
  setProofreadPanelOpen,
  setSpellingIssues,
  useProofreadStore,
} from './proofreadStore';

/** How long the author's typing must pause before the rules read the scene again. */
export const GRAMMAR_DELAY_MS = 400;

const activeSceneId = () => {
  const state = useEditorStore.getState().state;
  return state?.activeView === 'write' ? (state.activeSceneId ?? null) : null;
};

const panelWanted = () =>
  useWorkspaceStore.getState().panel === 'proofread' && activeSceneId() !== null;

const shownFindings = () => {
  const s = useProofreadStore.getState();
  return s.panelOpen ? s.allIssues : [];
};

/**
 * The window's one proofreading watcher: it keeps the core's panel state in step with the
 * workspace, runs the rule-based layers 400 ms after the panel opens or the author's typing
 * pauses, and redraws the markers when the findings change. It never asks a language model.
 */
export function installProofreadWatcher(): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let open = false;
  let scene = activeSceneId();
  let dirty = new Set(useEditorStore.getState().state?.dirty.dirtySceneIds ?? []);

  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const runNow = () => {
    timer = null;
    const editor = useEditorHandle.getState().editor;
    const sceneId = activeSceneId();
    if (!open || !editor || editor.isDestroyed || !sceneId) return;
    const { doc } = editor.state;
    void runGrammar(sceneId, blockTexts(doc));
    // The spelling layer's own marks, so the panel lists exactly what the editor underlines.
    void setSpellingIssues(sceneId, spellingMarks(doc, useSpellingStore.getState().state));
  };
  const schedule = () => {
    if (!open) return;
    cancel();
    timer = setTimeout(runNow, GRAMMAR_DELAY_MS);
  };

  const followPanel = () => {
    const wanted = panelWanted();
    if (wanted === open) return;
    open = wanted;
    if (open) {
      void setProofreadPanelOpen(true).then(schedule);
    } else {
      cancel();
      void setProofreadPanelOpen(false);
    }
  };

  const followEditor = () => {
    const state = useEditorStore.getState().state;
    const next = activeSceneId();
    if (next !== scene) {
      scene = next;
      cancel();
      open = false;
      // Another scene starts afresh: its findings, dismissals and fixes, and the panel closed.
      if (useWorkspaceStore.getState().panel === 'proofread') {
        useWorkspaceStore.getState().togglePanel('proofread');
      }
      void openProofreadScene(next);
    }
    const nextDirty = new Set(state?.dirty.dirtySceneIds ?? []);
    if (scene && nextDirty.has(scene) && !dirty.has(scene)) {
      void proofreadSceneBecameDirty().then(schedule);
    }
    dirty = nextDirty;
    followPanel();
  };

  const redraw = () => {
    const editor = useEditorHandle.getState().editor;
    if (editor) showProofreadMarkers(editor, shownFindings());
  };

  setProofreadLayerSource(shownFindings);
  setProofreadEditListener(schedule);
  void openProofreadScene(scene);
  const stops = [
    useWorkspaceStore.subscribe(followPanel),
    useEditorStore.subscribe(followEditor),
    useSpellingStore.subscribe((s, before) => {
      if (s.state?._version !== before.state?._version) schedule();
    }),
    useProofreadStore.subscribe((s, before) => {
      if (s.allIssues !== before.allIssues || s.panelOpen !== before.panelOpen) redraw();
    }),
    useEditorHandle.subscribe((s, before) => {
      if (s.editor !== before.editor) {
        redraw();
        schedule();
      }
    }),
  ];
  followPanel();
  return () => {
    cancel();
    setProofreadEditListener(() => undefined);
    for (const stop of stops) stop();
  };
}
