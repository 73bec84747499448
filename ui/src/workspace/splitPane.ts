import { create } from 'zustand';
import { usePersistenceStore } from '../stores/persistenceStore';
import { clamp } from '../stores/workspaceStore';

export type ReferenceTarget = {
  type: 'scene' | 'character' | 'location' | 'notebook';
  id: string;
};

/** The split view: the writing editor beside a reference pane. */
interface SplitPaneState {
  isOpen: boolean;
  orientation: 'vertical' | 'horizontal';
  referenceTarget: ReferenceTarget | null;
  /** Only scenes and notebook items can be edited in the pane. */
  editable: boolean;
  /** Share of the writing editor, in percent. */
  primaryRatio: number;
  toggle: () => void;
  close: () => void;
  setTarget: (target: ReferenceTarget | null) => void;
  setOrientation: (orientation: 'vertical' | 'horizontal') => void;
  setEditable: (editable: boolean) => void;
  setPrimaryRatio: (ratio: number) => void;
}

export const RATIO_LIMITS = { min: 20, max: 80 };

const initial = {
  isOpen: false,
  orientation: 'vertical' as const,
  referenceTarget: null,
  editable: false,
  primaryRatio: 50,
};

export const useSplitPane = create<SplitPaneState>()((set, get) => ({
  ...initial,
  toggle: () => {
    set({ isOpen: !get().isOpen });
  },
  close: () => {
    set({ isOpen: false });
  },
  setTarget: (referenceTarget) => {
    set({ referenceTarget, editable: false });
  },
  setOrientation: (orientation) => {
    set({ orientation });
  },
  setEditable: (editable) => {
    const type = get().referenceTarget?.type;
    set({ editable: editable && (type === 'scene' || type === 'notebook') });
  },
  setPrimaryRatio: (ratio) => {
    set({ primaryRatio: clamp(Math.round(ratio), RATIO_LIMITS.min, RATIO_LIMITS.max) });
  },
}));

/** Closing or switching the project resets the pane. */
export function resetSplitPaneWithProject(): () => void {
  return usePersistenceStore.subscribe((state, previous) => {
    if (state.projectHandle !== previous.projectHandle) useSplitPane.setState({ ...initial });
  });
}
