import { describe, expect, it } from 'vitest';
import { applyThemeToDocument, resolveTheme, THEME_STORAGE_KEY, useThemeStore } from './themeStore';

describe('theme', () => {
  it.each([
    ['light', 'dark', 'light'],
    ['dark', 'light', 'dark'],
    ['system', 'light', 'light'],
    ['system', 'dark', 'dark'],
  ] as const)('%s with a %s system shows %s', (preference, system, shown) => {
    expect(resolveTheme(preference, system)).toBe(shown);
  });

  it('starts dark, keeps the choice and puts it on the document', () => {
    expect(useThemeStore.getState().preference).toBe('dark');
    const root = document.createElement('html');
    const stop = applyThemeToDocument(root);
    expect(root.dataset.theme).toBe('dark');
    useThemeStore.getState().setPreference('system');
    useThemeStore.getState().setSystem('light');
    expect(root.dataset.theme).toBe('light');
    expect(window.localStorage.getItem(THEME_STORAGE_KEY)).toBe('system');
    stop();
  });
});
