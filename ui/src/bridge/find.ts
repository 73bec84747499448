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
 * through the find store's checker, so they are typed `unknown` here.
 */
const find = <T = unknown>(name: string, args: Record<string, unknown> = {}) =>
  invoke<T>(`findStore.${name}`, args);

export interface OpenFindArgs {
  showReplace: boolean;
  scope?: FindScope;
  term?: string;
}

export const getFindState = () => find('getState');
export const openFind = (args: OpenFindArgs) => find('open', { ...args });
export const closeFind = () => find('close');
export const setSearchTerm = (term: string) => find('setSearchTerm', { term });
export const setReplaceTerm = (term: string) => find('setReplaceTerm', { term });
export const toggleCaseSensitive = () => find('toggleCaseSensitive');
export const toggleWholeWord = () => find('toggleWholeWord');
export const toggleUseRegex = () => find('toggleUseRegex');
export const togglePreserveCase = () => find('togglePreserveCase');
export const setScope = (scope: FindScope) => find('setScope', { scope });
export const setFormattingFilter = (filter: FormattingFilter | null) =>
  find('setFormattingFilter', { filter });
export const toggleIncludeMetadata = () => find('toggleIncludeMetadata');
export const toggleFindInSelection = (selection: FindRange | null) =>
  find('toggleFindInSelection', selection ? { selection } : {});
/** With "Find in selection" on, `selection` is the captured range as the editor mapped it. */
export const recomputeMatches = (selection?: FindRange | null) =>
  find('recomputeMatches', selection ? { selection } : {});
export const findNext = () => find('findNext');
export const findPrev = () => find('findPrev');
export const replaceCurrentMatch = () =>
  find<Partial<FindReplaceCurrentResult> | null>('replaceCurrentMatch');
export const replaceAllInScope = () =>
  find<Partial<FindReplaceAllResult> | null>('replaceAllInScope');
export const undoLastReplace = () => find<Partial<FindUndoResult> | null>('undoLastReplace');
export const historyPrev = () => find('historyPrev');
export const historyNext = () => find('historyNext');
export const saveCurrentSearch = (name?: string) =>
  find<Partial<FindSaveResult> | null>('saveCurrentSearch', name ? { name } : {});
export const loadSavedSearch = (id: string) => find('loadSavedSearch', { id });
export const deleteSavedSearch = (id: string) => find('deleteSavedSearch', { id });
export const renameSavedSearch = (id: string, name: string) =>
  find('renameSavedSearch', { id, name });
