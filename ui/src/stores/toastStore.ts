import { create } from 'zustand';

export interface Toast {
  id: number;
  message: string;
  /** A second line, for detail the first does not carry. */
  detail?: string;
  /** One button that acts on what the toast reports ("Undo"); the toast leaves after it. */
  action?: ToastAction;
}

export interface ToastAction {
  label: string;
  run: () => void;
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
export function showToast(message: string, detail?: string, action?: ToastAction): number {
  nextId += 1;
  const toast: Toast = { id: nextId, message };
  if (detail) toast.detail = detail;
  if (action) toast.action = action;
  useToastStore.setState((s) => ({ toasts: [...s.toasts, toast].slice(-MAX_SHOWN) }));
  const id = nextId;
  setTimeout(() => {
    dismissToast(id);
  }, TOAST_MS);
  return id;
}
