import { create } from 'zustand';
import type { AppInfo } from '../bridge/commands';

/**
 * connecting: no answer from the host yet; ready: the shell can run; failed: the page never
 * connected; lost: an established connection dropped; stopped: the author ended the app.
 */
export type AppPhase = 'connecting' | 'ready' | 'failed' | 'lost' | 'stopped';

interface AppState {
  phase: AppPhase;
  info: AppInfo | null;
  failure: string | null;
  exiting: boolean;
  setReady: (info: AppInfo) => void;
  setFailed: (message: string) => void;
  setExiting: (exiting: boolean) => void;
  connectionClosed: () => void;
}

export const useAppStore = create<AppState>()((set, get) => ({
  phase: 'connecting',
  info: null,
  failure: null,
  exiting: false,
  setReady: (info) => {
    set({ phase: 'ready', info, failure: null });
  },
  setFailed: (message) => {
    set({ phase: 'failed', failure: message });
  },
  setExiting: (exiting) => {
    set({ exiting });
  },
  connectionClosed: () => {
    const { exiting, phase } = get();
    if (phase === 'failed' || phase === 'stopped') return;
    set({ phase: exiting ? 'stopped' : 'lost' });
  },
}));
