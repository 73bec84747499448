import { create } from 'zustand';
import { getSetting, setSetting } from '../bridge/settings';
import { isThemePreference, useThemeStore } from '../stores/themeStore';

export type EditorWidth = 'narrow' | 'standard' | 'wide' | 'full';
export type MeasurementSystem = 'imperial' | 'metric';

/** Maximum text width of the writing editor, in pixels. */
export const EDITOR_WIDTHS: Record<EditorWidth, number> = {
  narrow: 540,
  standard: 680,
  wide: 960,
  full: 1200,
};

export const TOOLBAR_BUTTONS = [
  { id: 'snapshot', label: 'Snapshot', hint: 'Scene version snapshots' },
  { id: 'find', label: 'Find', hint: 'Find and replace' },
  { id: 'split', label: 'Split', hint: 'Split editor with reference pane' },
  { id: 'goals', label: 'Goals', hint: 'Writing goals and session tracking' },
  { id: 'typewriter', label: 'Typewriter', hint: 'Typewriter scrolling mode' },
  { id: 'highlight', label: 'Highlight', hint: 'Focus highlight: paragraph or sentence dimming' },
  { id: 'focus', label: 'Focus', hint: 'Focus mode hiding sidebar and panels' },
] as const;

export interface GlobalLabels {
  part?: string;
  chapter?: string;
  scene?: string;
}

export interface Preferences {
  editorWidth: EditorWidth;
  measurementSystem: MeasurementSystem;
  hiddenToolbarButtons: string[];
  structuralLabels: GlobalLabels | null;
}

const defaults: Preferences = {
  editorWidth: 'standard',
  measurementSystem: 'imperial',
  hiddenToolbarButtons: [],
  structuralLabels: null,
};

export const usePreferences = create<Preferences>()(() => ({ ...defaults }));

const isEditorWidth = (v: unknown): v is EditorWidth =>
  v === 'narrow' || v === 'standard' || v === 'wide' || v === 'full';

function readLabels(value: unknown): GlobalLabels | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const out: GlobalLabels = {};
  for (const key of ['part', 'chapter', 'scene'] as const) {
    const v = (value as Record<string, unknown>)[key];
    if (typeof v === 'string' && v.trim()) out[key] = v.trim();
  }
  return Object.keys(out).length ? out : null;
}

/** Reads the global preferences from the application settings store once at start. */
export async function loadPreferences(): Promise<void> {
  const get = getSetting;
  const [theme, width, units, hidden, labels] = await Promise.all([
    get('theme'),
    get('editorWidth'),
    get('measurementSystem'),
    get('hiddenToolbarButtons'),
    get('structuralLabels'),
  ]);
  if (isThemePreference(theme)) useThemeStore.getState().setPreference(theme);
  usePreferences.setState({
    editorWidth: isEditorWidth(width) ? width : defaults.editorWidth,
    measurementSystem: units === 'metric' ? 'metric' : 'imperial',
    hiddenToolbarButtons: Array.isArray(hidden)
      ? hidden.filter((v): v is string => typeof v === 'string')
      : [],
    structuralLabels: readLabels(labels),
  });
}

/** Applies a preference at once and stores it in the background. */
export function setPreference<K extends keyof Preferences>(key: K, value: Preferences[K]): void {
  usePreferences.setState({ [key]: value } as Pick<Preferences, K>);
  setSetting(key, value).catch((error: unknown) => {
    console.warn(`[preferences] Could not store ${key}:`, error);
  });
}

/** The theme lives in its own store (applied before the first paint); it is stored here too. */
export function storeThemePreference(): () => void {
  return useThemeStore.subscribe((state, previous) => {
    if (state.preference === previous.preference) return;
    setSetting('theme', state.preference).catch((error: unknown) => {
      console.warn('[preferences] Could not store theme:', error);
    });
  });
}
