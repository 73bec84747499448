import { invoke } from './index';
import type {
  FindScope,
  FindRange,
  FormattingFilter,
  FindReplaceAllResult,
  FindReplaceCurrentResult,
  FindSaveResult,
  FindUndoResult,
} from './types';

/**
 * The find store lives in the core: every count and every match comes from there, and each
 * command that changes the state also announces it as `findStore.changed`. Answers are read
 * through the find store's checker, so the state is handed on as `unknown` and the other
 * answers field by field.
 *
 * A call that changes what is searched only sets it (`defer`): its answer says `counting`, and
 * `countMatches` then counts the whole scope off the core's command thread, where a newer query
 * cancels it.
 */
type Lenient<T> = Promise<Partial<T> | null>;

export interface OpenFindArgs {
  showReplace: boolean;
  scope?: FindScope;
  term?: string;
}

export const getFindState = (): Promise<unknown> => invoke('findStore.getState');
export const openFind = (args: OpenFindArgs): Promise<unknown> =>
  invoke('findStore.open', { ...args, defer: true });
export const closeFind = (): Promise<unknown> => invoke('findStore.close');
export const setSearchTerm = (term: string): Promise<unknown> =>
  invoke('findStore.setSearchTerm', { term, defer: true });
export const setReplaceTerm = (term: string): Promise<unknown> =>
  invoke('findStore.setReplaceTerm', { term });
export const toggleCaseSensitive = (): Promise<unknown> =>
  invoke('findStore.toggleCaseSensitive', { defer: true });
export const toggleWholeWord = (): Promise<unknown> =>
  invoke('findStore.toggleWholeWord', { defer: true });
export const toggleUseRegex = (): Promise<unknown> =>
  invoke('findStore.toggleUseRegex', { defer: true });
export const togglePreserveCase = (): Promise<unknown> => invoke('findStore.togglePreserveCase');
export const setScope = (scope: FindScope): Promise<unknown> =>
  invoke('findStore.setScope', { scope, defer: true });
export const setFormattingFilter = (filter: FormattingFilter | null): Promise<unknown> =>
  invoke('findStore.setFormattingFilter', { filter, defer: true });
export const toggleIncludeMetadata = (): Promise<unknown> =>
  invoke('findStore.toggleIncludeMetadata', { defer: true });
export const toggleFindInSelection = (selection: FindRange | null): Promise<unknown> =>
  invoke(
    'findStore.toggleFindInSelection',
    selection ? { selection, defer: true } : { defer: true },
  );
/** With "Find in selection" on, `selection` is the captured range as the editor mapped it. */
export const recomputeMatches = (selection?: FindRange | null): Promise<unknown> =>
  invoke('findStore.recomputeMatches', selection ? { selection, defer: true } : { defer: true });
/** Counts what the last call left pending; aborting the signal cancels it in the core. */
export const countMatches = (signal: AbortSignal): Promise<unknown> =>
  invoke('findStore.count', {}, { signal });
export const findNext = (): Promise<unknown> => invoke('findStore.findNext');
export const findPrev = (): Promise<unknown> => invoke('findStore.findPrev');
/** Makes a unit's match current: its first, or the `index`-th (0-based) of the unit's own. */
export const selectMatch = (contentId: string, index?: number): Promise<unknown> =>
  invoke('findStore.selectMatch', index === undefined ? { contentId } : { contentId, index });
export const replaceCurrentMatch = (): Lenient<FindReplaceCurrentResult> =>
  invoke('findStore.replaceCurrentMatch');
export const replaceAllInScope = (): Lenient<FindReplaceAllResult> =>
  invoke('findStore.replaceAllInScope');
export const undoLastReplace = (): Lenient<FindUndoResult> => invoke('findStore.undoLastReplace');
export const historyPrev = (): Promise<unknown> => invoke('findStore.historyPrev', { defer: true });
export const historyNext = (): Promise<unknown> => invoke('findStore.historyNext', { defer: true });
export const saveCurrentSearch = (name?: string): Lenient<FindSaveResult> =>
  invoke('findStore.saveCurrentSearch', name ? { name } : {});
export const loadSavedSearch = (id: string): Promise<unknown> =>
  invoke('findStore.loadSavedSearch', { id, defer: true });
export const deleteSavedSearch = (id: string): Promise<unknown> =>
  invoke('findStore.deleteSavedSearch', { id });
export const renameSavedSearch = (id: string, name: string): Promise<unknown> =>
  invoke('findStore.renameSavedSearch', { id, name });
