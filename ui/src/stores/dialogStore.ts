import { create } from 'zustand';

export type DialogName = 'about' | 'release-notes' | 'feedback';

export interface Notice {
  title: string;
  message: string;
}

interface DialogState {
  open: DialogName | null;
  notice: Notice | null;
  openDialog: (name: DialogName) => void;
  closeDialog: () => void;
  showNotice: (notice: Notice) => void;
  dismissNotice: () => void;
}

export const useDialogStore = create<DialogState>()((set) => ({
  open: null,
  notice: null,
  openDialog: (name) => {
    set({ open: name });
  },
  closeDialog: () => {
    set({ open: null });
  },
  showNotice: (notice) => {
    set({ notice });
  },
  dismissNotice: () => {
    set({ notice: null });
  },
}));
