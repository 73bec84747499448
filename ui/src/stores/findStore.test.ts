import { beforeEach, describe, expect, test } from 'vitest';
import { applyFindState, EMPTY_FIND_STATE, readFindState, useFindStore } from './findStore';

beforeEach(() => {
  useFindStore.setState({ state: EMPTY_FIND_STATE, draftTerm: null, draftReplace: null });
});

describe('reading a find state from the core', () => {
  test.each([null, 'text', [], { searchTerm: 'x' }])('%j is not one', (payload) => {
    expect(readFindState(payload)).toBeNull();
  });

  test('keeps what is well formed and drops what is not', () => {
    const state = readFindState({
      isOpen: true,
      searchTerm: 'cat',
      scope: 'everywhere',
      formattingFilter: 'bold',
      activeMatchIndex: 'two',
      totalMatches: 2.5,
      openMatches: [
        { block: 0, start: 1, end: 4 },
        { block: 0, start: 5, end: 2 },
        { block: -1, start: 0, end: 1 },
        'junk',
      ],
      matchesPerContent: [
        { contentId: 's1', contentType: 'scene', count: 2, title: 'One' },
        { contentId: 's2', contentType: 'novel', count: 1 },
      ],
      activeMatch: { contentId: 's1', contentType: 'scene', kind: 'text' },
      searchHistory: ['cat', 3, 'dog'],
      selection: { contentId: 's1', block: 0, start: 0, end: 3 },
    });
    expect(state).toMatchObject({
      isOpen: true,
      searchTerm: 'cat',
      scope: 'scene',
      formattingFilter: 'bold',
      activeMatchIndex: -1,
      totalMatches: 0,
      openMatches: [{ block: 0, start: 1, end: 4 }],
      searchHistory: ['cat', 'dog'],
      selection: { contentId: 's1', block: 0, start: 0, end: 3 },
      // A text match without its range cannot be drawn or replaced.
      activeMatch: null,
    });
    expect(state?.matchesPerContent.map((u) => u.contentId)).toEqual(['s1']);
  });

  test('a metadata match needs no range', () => {
    const state = readFindState({
      isOpen: true,
      activeMatch: { contentId: 'c1', contentType: 'chapter', kind: 'metadata', field: 'title' },
    });
    expect(state?.activeMatch).toMatchObject({ kind: 'metadata', field: 'title' });
  });
});

describe('what the query field shows', () => {
  test('a draft stays until the core has caught up with it; closing drops it', () => {
    useFindStore.setState({ draftTerm: 'cat' });
    applyFindState({ ...EMPTY_FIND_STATE, isOpen: true, searchTerm: 'ca' });
    expect(useFindStore.getState().draftTerm).toBe('cat');
    applyFindState({ ...EMPTY_FIND_STATE, isOpen: true, searchTerm: 'cat' });
    expect(useFindStore.getState().draftTerm).toBeNull();
    useFindStore.setState({ draftTerm: 'dog', draftReplace: 'x' });
    applyFindState({ ...EMPTY_FIND_STATE, isOpen: false });
    expect(useFindStore.getState()).toMatchObject({ draftTerm: null, draftReplace: null });
  });
});
