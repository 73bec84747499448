import { create } from 'zustand';

export interface Toast {
  id: number;
  message: string;
  /** A second line, for detail the first does not carry. */
  detail?: string;
  /** One button beside the message ("View", "Undo"); choosing it also dismisses the toast. */
  action?: { label: string; run: () => void };
}

interface ToastState {
  toasts: Toast[];
}

export const TOAST_MS = 5000;
const MAX_SHOWN = 3;

export const useToastStore = create<ToastState>()(() => ({ toasts: [] }));

let nextId = 0;

export function dismissToast(id: number): void {
  useToastStore.setState((s) => ({ toasts: s.toasts.filter((t) => t.id !== id) }));
}

/** A short message that leaves on its own; the newest few are shown, newest last. */
export function showToast(message: string, detail?: string, action?: Toast['action']): number {
  nextId += 1;
  const toast: Toast = detail ? { id: nextId, message, detail } : { id: nextId, message };
  if (action) toast.action = action;
  useToastStore.setState((s) => ({ toasts: [...s.toasts, toast].slice(-MAX_SHOWN) }));
  const id = nextId;
  setTimeout(() => {
    dismissToast(id);
  }, TOAST_MS);
  return id;
}
