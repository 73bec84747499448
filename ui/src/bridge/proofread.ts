import { invoke } from './index';
import type { SpellingMark } from './types';

export type { ProofreadFinding, ProofreadState, SpellingMark } from './types';

export const getProofreadState = () => invoke('proofreadStore.getState', {});

/** Another scene opened (or none): the panel starts afresh and closes. */
export const openProofreadScene = (sceneId: string | null) =>
  invoke('proofreadStore.openScene', sceneId ? { sceneId } : {});

export const setProofreadPanelOpen = (open: boolean) =>
  invoke('proofreadStore.setPanelOpen', { open });

export const proofreadSceneBecameDirty = () => invoke('proofreadStore.sceneBecameDirty', {});

/** The rule-based layers over the open scene's textblocks, as the editor holds them. */
export const runGrammar = (sceneId: string, blocks: string[]) =>
  invoke('proofreadStore.runGrammar', { sceneId, blocks });

export const dismissFinding = (id: string) => invoke('proofreadStore.dismiss', { id });

export const ignoreProofreadRule = (rule: string) => invoke('proofreadStore.ignoreRule', { rule });

export const markFixesApplied = (ids: string[]) => invoke('proofreadStore.markApplied', { ids });

export const setProofreadDisabledCategories = (categories: string[]) =>
  invoke('editorStore.setProofreadDisabledCategories', { categories });

export const setSpellingIssues = (sceneId: string, marks: SpellingMark[]) =>
  invoke('proofreadStore.setSpellingIssues', { sceneId, marks });

export const setStyleIssues = (sceneId: string, issues: unknown) =>
  invoke('proofreadStore.setStyleIssues', { sceneId, issues });
