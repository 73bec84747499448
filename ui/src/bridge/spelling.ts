import { invoke } from './index';
import type { SpellParagraph } from './types';

export type { SpellCheckState, SpellFinding, SpellParagraph } from './types';

/** Starts the checker (once); the state follows as "spellCheckStore.changed". */
export const initSpellWorker = () => invoke('spellCheckStore.initWorker', {});

export const clearSpelling = () => invoke('spellCheckStore.clearAll', {});

export const checkParagraphs = (paragraphs: SpellParagraph[]) =>
  invoke('spellCheckStore.checkParagraphs', { paragraphs });

export const getSuggestions = (word: string) => invoke('spellCheckStore.getSuggestions', { word });

export const addToPersonalDictionary = (word: string) =>
  invoke('spellCheckStore.addToPersonalDictionary', { word });

export const ignoreAll = (word: string) => invoke('spellCheckStore.ignoreAll', { word });

/** Flips the project's "Check spelling as you type"; answers the new value. */
export const toggleSpellCheck = () => invoke('editorStore.toggleSpellCheck', {});
