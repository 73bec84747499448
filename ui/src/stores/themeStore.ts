import { create } from 'zustand';
import type { ColorScheme } from '../bridge/commands';

export type ThemePreference = 'light' | 'dark' | 'system';

export const THEME_STORAGE_KEY = 'folioforge.theme';
export const DEFAULT_THEME: ThemePreference = 'dark';

export function isThemePreference(value: unknown): value is ThemePreference {
  return value === 'light' || value === 'dark' || value === 'system';
}

export function resolveTheme(preference: ThemePreference, system: ColorScheme): ColorScheme {
  return preference === 'system' ? system : preference;
}

function readStoredPreference(): ThemePreference {
  try {
    const stored = window.localStorage.getItem(THEME_STORAGE_KEY);
    return isThemePreference(stored) ? stored : DEFAULT_THEME;
  } catch {
    return DEFAULT_THEME;
  }
}

interface ThemeState {
  preference: ThemePreference;
  /** The desktop's scheme as the host reports it; the web view's media query does not follow it. */
  system: ColorScheme;
  setPreference: (preference: ThemePreference) => void;
  setSystem: (system: ColorScheme) => void;
}

export const useThemeStore = create<ThemeState>()((set) => ({
  preference: readStoredPreference(),
  system: 'dark',
  setPreference: (preference) => {
    set({ preference });
    try {
      window.localStorage.setItem(THEME_STORAGE_KEY, preference);
    } catch (error) {
      console.error('[theme] Could not remember the theme:', error);
    }
  },
  setSystem: (system) => {
    set({ system });
  },
}));

export function useResolvedTheme(): ColorScheme {
  return useThemeStore((state) => resolveTheme(state.preference, state.system));
}

/** Keeps the document's theme attribute in step with the store. */
export function applyThemeToDocument(root: HTMLElement = document.documentElement): () => void {
  const apply = (state: ThemeState): void => {
    root.dataset.theme = resolveTheme(state.preference, state.system);
  };
  apply(useThemeStore.getState());
  return useThemeStore.subscribe(apply);
}
