import { create } from 'zustand';

/** Dialogs of the workspace (the shell's own live in the dialog store). */
export type WorkspaceDialog = 'new-project' | 'settings' | 'export' | 'import' | null;

/** Right-hand panels beside the writing view; one at a time. */
export type RightPanel = 'snapshots' | null;

interface WorkspaceState {
  dialog: WorkspaceDialog;
  settingsTab: 'application' | 'project';
  panel: RightPanel;
  panelWidth: number;
  quickOpen: boolean;
  focusMode: boolean;
  openDialog: (dialog: Exclude<WorkspaceDialog, null>, tab?: 'application' | 'project') => void;
  closeDialog: () => void;
  togglePanel: (panel: Exclude<RightPanel, null>) => void;
  setPanelWidth: (width: number) => void;
  setQuickOpen: (open: boolean) => void;
  toggleFocusMode: () => void;
}

export const PANEL_WIDTHS: Record<Exclude<RightPanel, null>, number> = { snapshots: 340 };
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
}));
