import type { FindMatchUnit, FindScope, FindState, FormattingFilter } from '../bridge/types';

export const LABELS = {
  query: 'Find (try chapter:, scene:, character:, location:, tag:)',
  replace: 'Replace',
  matchCase: 'Match case',
  wholeWord: 'Whole word',
  pattern: 'Match by pattern (e.g. say|says|said)',
  previous: 'Previous match (Shift+Enter)',
  next: 'Next match (Enter)',
  close: 'Close (Escape)',
  metadata: 'Metadata',
  metadataTitle: 'Include metadata (titles, synopses, POV, locations, tags)',
  selection: 'Selection',
  selectionTitle: 'Find in selection',
  savedSearches: 'Saved searches',
  showReplace: 'Show replace',
  hideReplace: 'Hide replace',
  preserveCase: 'Preserve case (john→marcus maps John→Marcus, JOHN→MARCUS)',
  replaceOne: 'Replace (Enter in replace field)',
  replaceMetadata: 'Cannot replace metadata matches',
  replaceAll: 'Replace all in scope',
  undoReplaceAll: 'Undo last replace all (Cmd+Z)',
  noResults: 'No results',
  invalidRegex: 'Invalid regex',
} as const;

export const SCOPE_LABELS: Record<FindScope, string> = {
  scene: 'Active Scene',
  chapter: 'Current Chapter',
  all: 'All Content',
};

export const FILTER_LABELS: Record<FormattingFilter, string> = {
  bold: 'Only bold text',
  italic: 'Only italic text',
  underline: 'Only underlined text',
};

/** The counter beside the query: "3 of 12", with the metadata share when it is counted. */
export function counterText(state: FindState): string | null {
  if (state.regexError !== null) return LABELS.invalidRegex;
  if (state.searchError !== null) return state.searchError;
  if (state.searchTerm === '') return null;
  if (state.totalMatches <= 0) return LABELS.noResults;
  const index = state.activeMatchIndex > 0 ? state.activeMatchIndex : 0;
  let text = `${index} of ${state.totalMatches}`;
  if (state.includeMetadata && state.metadataMatches > 0) {
    text += ` (${state.metadataMatches} in metadata)`;
  }
  return text;
}

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

export interface ResultEntry {
  unit: FindMatchUnit;
  /** The entry's heading: a scene's title, or the name of a section or part. */
  title: string;
  /** What kind of entry stands beside the title ("Front Matter", "Part"), if any. */
  kind: string | null;
}

export type ResultItem =
  | { type: 'chapter'; key: string; title: string; count: number; entries: ResultEntry[] }
  | { type: 'entry'; key: string; entry: ResultEntry };

const CATEGORY_NAMES = { front: 'Front Matter', back: 'Back Matter' } as const;

function entryOf(unit: FindMatchUnit): ResultEntry {
  switch (unit.contentType) {
    case 'scene':
      return { unit, title: unit.title || 'Untitled Scene', kind: null };
    case 'chapter':
      return { unit, title: unit.title || 'Untitled Chapter', kind: 'Chapter details' };
    case 'part':
      return { unit, title: unit.title || 'Untitled Part', kind: 'Part' };
    case 'section':
      return {
        unit,
        title: unit.title || 'Untitled Section',
        kind: unit.category ? CATEGORY_NAMES[unit.category] : 'Section',
      };
  }
}

/**
 * The results list: scenes and a chapter's own details under the chapter's title, in match
 * order; sections, parts and scenes outside chapters as entries of their own.
 */
export function groupResults(units: readonly FindMatchUnit[]): ResultItem[] {
  const items: ResultItem[] = [];
  const chapters = new Map<string, Extract<ResultItem, { type: 'chapter' }>>();
  for (const unit of units) {
    const chapterId =
      unit.contentType === 'chapter'
        ? unit.contentId
        : unit.contentType === 'scene'
          ? unit.chapterId
          : null;
    const entry = entryOf(unit);
    if (chapterId === null) {
      items.push({ type: 'entry', key: `${unit.contentType}:${unit.contentId}`, entry });
      continue;
    }
    let group = chapters.get(chapterId);
    if (!group) {
      const title = unit.contentType === 'chapter' ? unit.title : (unit.chapterTitle ?? '');
      group = {
        type: 'chapter',
        key: `chapter:${chapterId}`,
        title: title || 'Untitled Chapter',
        count: 0,
        entries: [],
      };
      chapters.set(chapterId, group);
      items.push(group);
    }
    group.count += unit.count;
    group.entries.push(entry);
  }
  return items;
}

/** "12 results across 3 sections": the matches and the groups and entries they fall in. */
export function resultsHeader(total: number, items: readonly ResultItem[]): string {
  const n = items.length;
  return `${total} ${plural(total, 'result', 'results')} across ${n} ${plural(n, 'section', 'sections')}`;
}

/** Whether the bar lists its results: a search beyond the open scene that found something. */
export function showsResults(state: FindState, term: string): boolean {
  return (
    state.scope !== 'scene' &&
    term.trim() !== '' &&
    state.regexError === null &&
    state.totalMatches > 0 &&
    state.matchesPerContent.length > 0
  );
}
