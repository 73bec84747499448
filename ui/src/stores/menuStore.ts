import { create } from 'zustand';
import type { MenuState, MenuTable } from '../shell/menuTypes';

interface MenuStoreState {
  table: MenuTable | null;
  state: MenuState;
  setTable: (table: MenuTable) => void;
  mergeState: (changes: MenuState) => void;
}

export const useMenuStore = create<MenuStoreState>()((set) => ({
  table: null,
  state: {},
  setTable: (table) => {
    set({ table, state: { ...table.state } });
  },
  mergeState: (changes) => {
    set((current) => ({ state: { ...current.state, ...changes } }));
  },
}));

/** Keeps only boolean entries: the event comes from outside and is not trusted blindly. */
export function readMenuStatePayload(payload: unknown): MenuState | null {
  if (typeof payload !== 'object' || payload === null || Array.isArray(payload)) return null;
  const changes: MenuState = {};
  for (const [id, enabled] of Object.entries(payload)) {
    if (typeof enabled === 'boolean') changes[id] = enabled;
  }
  return changes;
}
