import { create } from 'zustand';
import { listen } from '../bridge';
import type {
  FindActiveMatch,
  FindContentType,
  FindMatchUnit,
  FindPreview,
  FindBlockRange,
  FindScope,
  FindRange,
  FindState,
  FormattingFilter,
  SavedSearch,
} from '../bridge/types';

export const EMPTY_FIND_STATE: FindState = {
  isOpen: false,
  showReplace: false,
  searchTerm: '',
  replaceTerm: '',
  caseSensitive: false,
  wholeWord: false,
  useRegex: false,
  preserveCase: false,
  findInSelection: false,
  includeMetadata: false,
  selection: null,
  scope: 'scene',
  formattingFilter: null,
  regexError: null,
  searchError: null,
  counting: false,
  totalMatches: 0,
  contentMatches: 0,
  metadataMatches: 0,
  activeMatchIndex: -1,
  matchesPerContent: [],
  activeMatch: null,
  openMatches: [],
  openContentId: null,
  searchHistory: [],
  savedSearches: [],
  canUndoReplace: false,
  undoDescription: null,
};

/**
 * The mirror of the core's find state plus what only the bar needs: the query and replacement
 * as typed while the core has not answered yet, a request to focus the query field, and the
 * last failure sentence.
 */
export interface FindMirror {
  state: FindState;
  draftTerm: string | null;
  draftReplace: string | null;
  /** Grows on every opening; the bar focuses and selects the query when it changes. */
  focusRequest: number;
  /** A replace across units is running; the bar's replace controls wait for it. */
  busy: boolean;
  error: string | null;
}

export const useFindStore = create<FindMirror>()(() => ({
  state: EMPTY_FIND_STATE,
  draftTerm: null,
  draftReplace: null,
  focusRequest: 0,
  busy: false,
  error: null,
}));

type Fields = Record<string, unknown>;

const isObject = (value: unknown): value is Fields =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const str = (value: unknown, fallback = ''): string =>
  typeof value === 'string' ? value : fallback;
const strOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);
const bool = (value: unknown): boolean => value === true;
const int = (value: unknown, fallback = 0): number =>
  typeof value === 'number' && Number.isInteger(value) ? value : fallback;

const SCOPES: readonly FindScope[] = ['scene', 'chapter', 'all'];
const FILTERS: readonly FormattingFilter[] = ['bold', 'italic', 'underline'];
const TYPES: readonly FindContentType[] = ['scene', 'section', 'chapter', 'part'];

function oneOf<T extends string>(list: readonly T[], value: unknown): T | null {
  return list.find((entry) => entry === value) ?? null;
}

function readRange(value: unknown): FindBlockRange | null {
  if (!isObject(value)) return null;
  const { block, start, end } = value;
  if (typeof block !== 'number' || typeof start !== 'number' || typeof end !== 'number') {
    return null;
  }
  if (![block, start, end].every(Number.isInteger) || block < 0 || start < 0 || end < start) {
    return null;
  }
  return { block, start, end };
}

function readSelection(value: unknown): FindRange | null {
  const range = readRange(value);
  if (!range || !isObject(value) || typeof value.contentId !== 'string') return null;
  return { contentId: value.contentId, ...range };
}

function readPreview(value: unknown): FindPreview | null {
  if (!isObject(value)) return null;
  return { before: str(value.before), match: str(value.match), after: str(value.after) };
}

function readUnit(value: unknown): FindMatchUnit | null {
  if (!isObject(value) || typeof value.contentId !== 'string') return null;
  const contentType = oneOf(TYPES, value.contentType);
  if (!contentType) return null;
  const category = value.category === 'front' || value.category === 'back' ? value.category : null;
  return {
    contentId: value.contentId,
    contentType,
    chapterId: strOrNull(value.chapterId),
    category,
    count: int(value.count),
    contentCount: int(value.contentCount),
    metadataCount: int(value.metadataCount),
    title: str(value.title),
    chapterTitle: strOrNull(value.chapterTitle),
    preview: readPreview(value.preview),
  };
}

function readActive(value: unknown): FindActiveMatch | null {
  const range = readRange(value);
  if (!isObject(value) || typeof value.contentId !== 'string') return null;
  const contentType = oneOf(TYPES, value.contentType);
  if (!contentType) return null;
  const kind = value.kind === 'metadata' ? 'metadata' : 'text';
  // A text match is useless without its range; a metadata match has none to speak of.
  if (kind === 'text' && !range) return null;
  return {
    contentId: value.contentId,
    contentType,
    kind,
    field: strOrNull(value.field),
    block: range?.block ?? 0,
    start: range?.start ?? 0,
    end: range?.end ?? 0,
    text: str(value.text),
    revision: int(value.revision),
  };
}

function readSaved(value: unknown): SavedSearch | null {
  if (!isObject(value) || typeof value.id !== 'string') return null;
  return {
    id: value.id,
    name: str(value.name, str(value.searchTerm)),
    searchTerm: str(value.searchTerm),
    caseSensitive: bool(value.caseSensitive),
    wholeWord: bool(value.wholeWord),
    useRegex: bool(value.useRegex),
    scope: oneOf(SCOPES, value.scope) ?? 'scene',
    includeMetadata: bool(value.includeMetadata),
    formattingFilter: oneOf(FILTERS, value.formattingFilter),
    createdAt: str(value.createdAt),
  };
}

function list<T>(value: unknown, read: (entry: unknown) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  return value.map(read).filter((entry): entry is T => entry !== null);
}

/** Reads a FindState that came over the bridge, field by field; null when it is not one. */
export function readFindState(payload: unknown): FindState | null {
  if (!isObject(payload) || typeof payload.isOpen !== 'boolean') return null;
  const p = payload;
  return {
    isOpen: p.isOpen === true,
    showReplace: bool(p.showReplace),
    searchTerm: str(p.searchTerm),
    replaceTerm: str(p.replaceTerm),
    caseSensitive: bool(p.caseSensitive),
    wholeWord: bool(p.wholeWord),
    useRegex: bool(p.useRegex),
    preserveCase: bool(p.preserveCase),
    findInSelection: bool(p.findInSelection),
    includeMetadata: bool(p.includeMetadata),
    selection: readSelection(p.selection),
    scope: oneOf(SCOPES, p.scope) ?? 'scene',
    formattingFilter: oneOf(FILTERS, p.formattingFilter),
    regexError: strOrNull(p.regexError),
    searchError: strOrNull(p.searchError),
    counting: bool(p.counting),
    totalMatches: int(p.totalMatches),
    contentMatches: int(p.contentMatches),
    metadataMatches: int(p.metadataMatches),
    activeMatchIndex: int(p.activeMatchIndex, -1),
    matchesPerContent: list(p.matchesPerContent, readUnit),
    activeMatch: readActive(p.activeMatch),
    openMatches: list(p.openMatches, readRange),
    openContentId: strOrNull(p.openContentId),
    searchHistory: list(p.searchHistory, (e) => (typeof e === 'string' ? e : null)),
    savedSearches: list(p.savedSearches, readSaved),
    canUndoReplace: bool(p.canUndoReplace),
    undoDescription: strOrNull(p.undoDescription),
  };
}

type StateListener = (state: FindState, previous: FindState) => void;
const stateListeners = new Set<StateListener>();

/** Runs after every state the core sent was applied (the search layer redraws from it). */
export function onFindState(listener: StateListener): () => void {
  stateListeners.add(listener);
  return () => {
    stateListeners.delete(listener);
  };
}

/**
 * Applies a state the core sent. A draft the core has caught up with is dropped; a draft the
 * author has typed past stays, so an older answer never rewrites the field under the caret.
 */
export function applyFindState(payload: unknown): FindState | null {
  const next = readFindState(payload);
  if (!next) return null;
  const { state: previous, draftTerm, draftReplace } = useFindStore.getState();
  useFindStore.setState({
    state: next,
    draftTerm: draftTerm === next.searchTerm || !next.isOpen ? null : draftTerm,
    draftReplace: draftReplace === next.replaceTerm || !next.isOpen ? null : draftReplace,
  });
  for (const listener of [...stateListeners]) {
    try {
      listener(next, previous);
    } catch (error) {
      console.error('[find] A state listener failed:', error);
    }
  }
  return next;
}

/** The query as the field shows it: what the author typed, else what the core holds. */
export const shownTerm = (s: FindMirror): string => s.draftTerm ?? s.state.searchTerm;
export const shownReplace = (s: FindMirror): string => s.draftReplace ?? s.state.replaceTerm;

export function installFindMirror(): () => void {
  return listen('findStore.changed', applyFindState);
}
