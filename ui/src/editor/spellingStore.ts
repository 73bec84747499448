import { create } from 'zustand';
import { listen } from '../bridge';
import * as spelling from '../bridge/spelling';
import type { SpellCheckState, SpellFinding } from '../bridge/types';

export { addToPersonalDictionary, ignoreAll, toggleSpellCheck } from '../bridge/spelling';

/** The page's read-only mirror of the core's spelling checker. */
export const useSpellingStore = create<{ state: SpellCheckState | null }>()(() => ({
  state: null,
}));

/** Whether the layer should draw: checking on and the dictionary loaded. */
export function spellingActive(state: SpellCheckState | null): boolean {
  return state !== null && state.enabled && state.ready;
}

/** Every stored finding, in document order. */
export function allFindings(state: SpellCheckState | null): SpellFinding[] {
  if (!state) return [];
  return Object.values(state.misspelledWords)
    .flat()
    .sort((a, b) => a.from - b.from);
}

/**
 * Starts the checker in the core: it loads the dictionary off the page's way and announces its
 * state, also when it already runs (the page loaded again).
 */
export function startSpelling(): Promise<void> {
  return spelling.initSpellWorker().then(
    () => undefined,
    (error: unknown) => {
      // Without the checker the book is simply not checked.
      console.error('[SpellCheck] Starting the checker failed:', error);
    },
  );
}

export function installSpellingMirror(): () => void {
  return listen('spellCheckStore.changed', (payload) => {
    useSpellingStore.setState({ state: payload });
  });
}

/** Up to five suggestions; none when the checker is not ready or takes too long. */
export function getSuggestions(word: string): Promise<string[]> {
  return spelling.getSuggestions(word).catch((error: unknown) => {
    console.error('[SpellCheck] Suggestions failed:', error);
    return [];
  });
}
