import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { FindMatchUnit, FindState } from '../bridge/types';
import { EMPTY_FIND_STATE, useFindStore } from '../stores/findStore';

const invoke = vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>(() =>
  Promise.resolve(null),
);
vi.mock('../bridge', async (original) => ({
  ...(await original<typeof import('../bridge')>()),
  invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args),
  listen: () => () => undefined,
}));

const { FindBar } = await import('./FindBar');
const { counterText, groupResults, resultsHeader } = await import('./labels');

const open = (fields: Partial<FindState> = {}): FindState => ({
  ...EMPTY_FIND_STATE,
  isOpen: true,
  ...fields,
});

function show(fields: Partial<FindState> = {}) {
  useFindStore.setState({ state: open(fields), draftTerm: null, draftReplace: null, error: null });
  return render(<FindBar />);
}

const sent = () => invoke.mock.calls.map(([command]) => command);

beforeEach(() => {
  invoke.mockClear();
});
afterEach(() => {
  useFindStore.setState({ state: EMPTY_FIND_STATE });
});

const unit = (fields: Partial<FindMatchUnit>): FindMatchUnit => ({
  contentId: 'x',
  contentType: 'scene',
  chapterId: null,
  category: null,
  count: 1,
  contentCount: 1,
  metadataCount: 0,
  title: '',
  chapterTitle: null,
  preview: null,
  ...fields,
});

describe('the counter', () => {
  test.each<[Partial<FindState>, string | null]>([
    [{ searchTerm: '' }, null],
    [{ searchTerm: 'cat', totalMatches: 12, activeMatchIndex: 3 }, '3 of 12'],
    [{ searchTerm: 'cat', totalMatches: 12, activeMatchIndex: 3, metadataMatches: 2 }, '3 of 12'],
    [
      {
        searchTerm: 'cat',
        totalMatches: 12,
        activeMatchIndex: 3,
        metadataMatches: 2,
        includeMetadata: true,
      },
      '3 of 12 (2 in metadata)',
    ],
    [{ searchTerm: 'cat', totalMatches: 0 }, 'No results'],
    [
      { searchTerm: '(', useRegex: true, regexError: 'missing closing parenthesis' },
      'Invalid regex',
    ],
    [
      {
        searchTerm: '(a+)+$',
        searchError: 'This pattern is too slow to search. Try a simpler one.',
      },
      'This pattern is too slow to search. Try a simpler one.',
    ],
  ])('%j reads %j', (fields, text) => {
    expect(counterText(open(fields))).toBe(text);
  });
});

describe('the results list', () => {
  test('groups scenes and chapter details under the chapter, sections on their own', () => {
    const items = groupResults([
      unit({ contentId: 'c1', contentType: 'chapter', title: '', count: 1, metadataCount: 1 }),
      unit({ contentId: 's1', chapterId: 'c1', chapterTitle: '', count: 2 }),
      unit({ contentId: 's2', chapterId: 'c2', chapterTitle: 'The Road', title: 'Dawn', count: 3 }),
      unit({ contentId: 'f1', contentType: 'section', category: 'front', title: 'Dedication' }),
    ]);
    expect(
      items.map((item) =>
        item.type === 'chapter'
          ? [item.title, item.count, item.entries.map((e) => e.title)]
          : [item.entry.kind, item.entry.title],
      ),
    ).toEqual([
      ['Untitled Chapter', 3, ['Untitled Chapter', 'Untitled Scene']],
      ['The Road', 3, ['Dawn']],
      ['Front Matter', 'Dedication'],
    ]);
    expect(resultsHeader(7, items)).toBe('7 results across 3 sections');
    expect(resultsHeader(1, items.slice(0, 1))).toBe('1 result across 1 section');
  });

  test('shows previews as text and opens an entry when chosen', () => {
    show({
      searchTerm: 'cat',
      scope: 'all',
      totalMatches: 1,
      activeMatchIndex: 1,
      matchesPerContent: [
        unit({
          contentId: 's1',
          chapterId: 'c1',
          chapterTitle: 'One',
          title: 'Opening',
          preview: { before: '<b>a</b> ', match: 'cat', after: ' sat' },
        }),
      ],
    });
    const list = screen.getByLabelText('Search results');
    expect(within(list).getByText('1 result across 1 section')).toBeTruthy();
    expect(within(list).getByText('1 in text')).toBeTruthy();
    expect(list.querySelector('b')).toBeNull();
    expect(list.textContent).toContain('<b>a</b> cat sat');
    fireEvent.click(within(list).getByText('One'));
    expect(within(list).queryByText('Opening')).toBeNull();
  });
});

describe('the bar', () => {
  test('offers every control by its own label', () => {
    show({ showReplace: true, searchTerm: 'cat', totalMatches: 3, activeMatchIndex: 1 });
    expect(
      screen.getByPlaceholderText('Find (try chapter:, scene:, character:, location:, tag:)'),
    ).toBeTruthy();
    expect(screen.getByPlaceholderText('Replace')).toBeTruthy();
    for (const name of [
      'Match case',
      'Whole word',
      'Match by pattern (e.g. say|says|said)',
      'Previous match (Shift+Enter)',
      'Next match (Enter)',
      'Close (Escape)',
      'Metadata',
      'Selection',
      'Only bold text',
      'Only italic text',
      'Only underlined text',
      'Hide replace',
      'Preserve case (john→marcus maps John→Marcus, JOHN→MARCUS)',
      'Replace (Enter in replace field)',
      'Replace all in scope',
      'Saved searches',
    ]) {
      expect(screen.getByRole('button', { name })).toBeTruthy();
    }
    expect(
      screen.getByTitle('Include metadata (titles, synopses, POV, locations, tags)'),
    ).toBeTruthy();
    expect(screen.getByTitle('Find in selection')).toBeTruthy();
    const scopes = within(screen.getByRole('combobox', { name: 'Scope' })).getAllByRole('option');
    expect(scopes.map((o) => o.textContent)).toEqual([
      'Active Scene',
      'Current Chapter',
      'All Content',
    ]);
    expect(screen.getByText('1 of 3')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Undo last replace all (Cmd+Z)' })).toBeNull();
  });

  test('a metadata match cannot be replaced, and saved searches show their count', () => {
    show({
      showReplace: true,
      searchTerm: 'cat',
      totalMatches: 1,
      activeMatchIndex: 1,
      canUndoReplace: true,
      activeMatch: {
        contentId: 's1',
        contentType: 'scene',
        kind: 'metadata',
        field: 'title',
        block: 0,
        start: 0,
        end: 0,
        text: 'cat',
        revision: 1,
      },
      savedSearches: [
        {
          id: 'a',
          name: 'cats',
          searchTerm: 'cat',
          caseSensitive: false,
          wholeWord: false,
          useRegex: false,
          scope: 'all',
          includeMetadata: false,
          formattingFilter: null,
          createdAt: '',
        },
      ],
    });
    expect(screen.getByRole('button', { name: 'Cannot replace metadata matches' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Saved searches (1)' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Undo last replace all (Cmd+Z)' })).toBeTruthy();
  });

  test.each([
    [{ key: 'Enter' }, 'findStore.findNext'],
    [{ key: 'Enter', shiftKey: true }, 'findStore.findPrev'],
    [{ key: 'ArrowUp' }, 'findStore.historyPrev'],
    [{ key: 'ArrowDown' }, 'findStore.historyNext'],
    [{ key: 'Escape' }, 'findStore.close'],
    [{ key: 'z', ctrlKey: true }, 'findStore.undoLastReplace'],
  ])('%j in the query field sends %s', async (key, command) => {
    show({ searchTerm: 'cat', totalMatches: 2, activeMatchIndex: 1, canUndoReplace: true });
    const field = screen.getByRole('textbox', { name: /^Find/ });
    fireEvent.keyDown(field, key);
    await vi.waitFor(() => {
      expect(sent()).toContain(command);
    });
  });

  test('the undo key is the field’s own while there is no replace-all to undo', () => {
    show({ searchTerm: 'cat', canUndoReplace: false });
    const field = screen.getByRole('textbox', { name: /^Find/ });
    const handled = !fireEvent.keyDown(field, { key: 'z', ctrlKey: true });
    expect(handled).toBe(false);
    expect(sent()).toEqual([]);
  });

  test('shows what is typed at once and focuses the query on every opening', () => {
    show({ searchTerm: 'ca' });
    const field = screen.getByRole('textbox', { name: /^Find/ });
    fireEvent.change(field, { target: { value: 'cat' } });
    expect((field as HTMLInputElement).value).toBe('cat');
    act(() => {
      useFindStore.setState((s) => ({ focusRequest: s.focusRequest + 1 }));
    });
    expect(document.activeElement).toBe(field);
  });
});

describe('saved searches', () => {
  test('saving toasts the core’s sentence; an entry loads, renames and deletes', async () => {
    const { useToastStore } = await import('../stores/toastStore');
    invoke.mockImplementation((command) =>
      Promise.resolve(
        command === 'findStore.saveCurrentSearch'
          ? { state: null, message: 'Search saved: "cat"' }
          : null,
      ),
    );
    show({
      searchTerm: 'cat',
      savedSearches: [
        {
          id: 'a',
          name: 'cats',
          searchTerm: 'cat',
          caseSensitive: false,
          wholeWord: false,
          useRegex: false,
          scope: 'all',
          includeMetadata: false,
          formattingFilter: null,
          createdAt: '',
        },
      ],
    });
    fireEvent.click(screen.getByRole('button', { name: 'Saved searches (1)' }));
    fireEvent.click(screen.getByRole('button', { name: 'Save current search' }));
    await vi.waitFor(() => {
      expect(useToastStore.getState().toasts.map((t) => t.message)).toContain(
        'Search saved: "cat"',
      );
    });
    fireEvent.click(screen.getByRole('button', { name: 'Rename cats' }));
    const name = screen.getByRole('textbox', { name: 'Name of the saved search' });
    fireEvent.change(name, { target: { value: 'felines' } });
    fireEvent.keyDown(name, { key: 'Enter' });
    fireEvent.click(screen.getByRole('button', { name: 'Delete cats' }));
    fireEvent.click(screen.getByRole('button', { name: 'cats' }));
    await vi.waitFor(() => {
      expect(invoke.mock.calls.map(([c, a]) => [c, a])).toEqual(
        expect.arrayContaining([
          ['findStore.renameSavedSearch', { id: 'a', name: 'felines' }],
          ['findStore.deleteSavedSearch', { id: 'a' }],
          ['findStore.loadSavedSearch', { id: 'a', defer: true }],
        ]),
      );
    });
    invoke.mockImplementation(() => Promise.resolve(null));
  });

  test('Escape inside the popup closes only the popup', async () => {
    const { installKeyHandler } = await import('../shell/keys');
    const { parseAccelerator } = await import('../shell/accelerator');
    const { closeFindBar } = await import('./findActions');
    const escape = parseAccelerator('Escape');
    if (!escape) throw new Error('no accelerator');
    // The window's Escape, as the workspace binds it while the bar is open.
    const stop = installKeyHandler(
      () => [{ accelerator: escape, run: () => void closeFindBar() }],
      () => 'linux',
    );
    try {
      show({ searchTerm: 'cat' });
      const toggle = screen.getByRole('button', { name: 'Saved searches' });
      fireEvent.click(toggle);
      const popup = screen.getByRole('dialog', { name: 'Saved searches' });
      const save = within(popup).getByRole('button', { name: 'Save current search' });
      save.focus();
      // false: the popup took the key, so the window's handler leaves it alone
      expect(fireEvent.keyDown(save, { key: 'Escape' })).toBe(false);
      expect(screen.queryByRole('dialog', { name: 'Saved searches' })).toBeNull();
      expect(document.activeElement).toBe(toggle);
      await new Promise((resolve) => setTimeout(resolve, 0));
      expect(sent()).not.toContain('findStore.close');
      // With the popup closed, Escape reaches the window and closes the bar.
      fireEvent.keyDown(toggle, { key: 'Escape' });
      await vi.waitFor(() => {
        expect(sent()).toContain('findStore.close');
      });
    } finally {
      stop();
    }
  });
});
