import { create } from 'zustand';

/** Dialogs of the workspace (the shell's own live in the dialog store). */
export type WorkspaceDialog = 'new-project' | 'settings' | 'export' | 'import' | null;

/** Right-hand panels beside the writing view; one at a time. */
export type RightPanel =
  'snapshots' | 'details' | 'guidance' | 'comments' | 'goals' | 'proofread' | 'rewrite' | null;
export type PanelId = Exclude<RightPanel, null>;

interface WorkspaceState {
  dialog: WorkspaceDialog;
  settingsTab: 'application' | 'project';
  panel: RightPanel;
  panelWidth: number;
  quickOpen: boolean;
  focusMode: boolean;
  /** The application bar's row of tool buttons (Mod+Shift+T hides it). */
  toolbarVisible: boolean;
  openDialog: (dialog: Exclude<WorkspaceDialog, null>, tab?: 'application' | 'project') => void;
  closeDialog: () => void;
  togglePanel: (panel: PanelId) => void;
  setPanelWidth: (width: number) => void;
  setQuickOpen: (open: boolean) => void;
  toggleFocusMode: () => void;
  toggleToolbar: () => void;
}

export const PANEL_WIDTHS: Record<PanelId, number> = {
  snapshots: 340,
  details: 320,
  guidance: 320,
  comments: 320,
  goals: 300,
  proofread: 340,
  rewrite: 380,
};

/** Each panel's own title, shown in its header. */
export const PANEL_TITLES: Record<PanelId, string> = {
  snapshots: 'Snapshots',
  details: 'Details',
  guidance: 'Guidance',
  comments: 'Comments',
  goals: 'Writing Goals',
  proofread: 'Proofread',
  rewrite: 'Rewrite',
};

/** Panels that need an active chapter; the others show whenever they are open. */
const CHAPTER_PANELS: ReadonlySet<PanelId> = new Set(['details']);
/** Panels that may show beside views other than the writing view. */
const ANY_VIEW_PANELS: ReadonlySet<PanelId> = new Set(['guidance']);

/** Whether an open panel is shown beside the current view. */
export function panelShows(
  panel: PanelId,
  view: { activeView: string; activeChapterId: string | null },
): boolean {
  if (view.activeView !== 'write') return ANY_VIEW_PANELS.has(panel);
  return !CHAPTER_PANELS.has(panel) || view.activeChapterId !== null;
}
export const PANEL_LIMITS = { min: 200, max: 800 };
export const SIDEBAR_LIMITS = { min: 257, max: 600 };

export const clamp = (value: number, min: number, max: number): number =>
  Math.min(max, Math.max(min, value));

export const useWorkspaceStore = create<WorkspaceState>()((set, get) => ({
  dialog: null,
  settingsTab: 'application',
  panel: null,
  panelWidth: PANEL_WIDTHS.snapshots,
  quickOpen: false,
  focusMode: false,
  toolbarVisible: true,
  // Settings open on the tab asked for, else the application tab; never where they were left.
  openDialog: (dialog, tab) => {
    set({
      dialog,
      settingsTab: dialog === 'settings' ? (tab ?? 'application') : get().settingsTab,
    });
  },
  closeDialog: () => {
    set({ dialog: null });
  },
  togglePanel: (panel) => {
    const open = get().panel === panel ? null : panel;
    set({ panel: open, panelWidth: open ? PANEL_WIDTHS[open] : get().panelWidth });
  },
  setPanelWidth: (width) => {
    set({ panelWidth: clamp(Math.round(width), PANEL_LIMITS.min, PANEL_LIMITS.max) });
  },
  setQuickOpen: (open) => {
    set({ quickOpen: open });
  },
  toggleFocusMode: () => {
    set({ focusMode: !get().focusMode });
  },
  toggleToolbar: () => {
    set({ toolbarVisible: !get().toolbarVisible });
  },
}));
