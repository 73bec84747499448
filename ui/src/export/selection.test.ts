import { describe, expect, it } from 'vitest';
import { chapter, part, section } from '../tree/fixture';
import { DEFAULT_LABELS, type TreeLabels } from '../tree/model';
import {
  NOTHING_EXCLUDED,
  groupState,
  pickerGroups,
  selectionArgument,
  setItems,
  summaryLine,
  tally,
  toggleGroup,
  toggleItem,
  type Manuscript,
  type PickerGroup,
} from './selection';

const book: Manuscript = {
  parts: [part('p2', 'The Return', 1), part('p1', 'Part 1', 0)],
  chapters: [
    chapter('c1', 'p1', { title: 'Arrival' }),
    chapter('c2', 'p1', { chapterType: 'interlude' }),
    chapter('c3', 'p2', { title: 'Home' }),
    chapter('c4', null, { title: 'Stray' }),
  ],
  frontMatter: [section('f2', 'dedication', 'front', 1), section('f1', 'title-page', 'front', 0)],
  backMatter: [section('b1', 'about-author', 'back', 0)],
};

const titles = (groups: PickerGroup[]) => groups.map((g) => [g.title, g.items.map((i) => i.label)]);

const group = (groups: PickerGroup[], key: string): PickerGroup => {
  const found = groups.find((g) => g.key === key);
  if (!found) throw new Error(`no group ${key}`);
  return found;
};

describe('pickerGroups', () => {
  it('groups chapters by part when there is more than one part, sections by order', () => {
    expect(titles(pickerGroups(book, DEFAULT_LABELS))).toEqual([
      ['Front Matter', ['Title Page', 'Dedication']],
      ['Body Matter', ['Chapter 3: Stray']],
      ['Part 1', ['Chapter 1: Arrival', 'Interlude']],
      ['Part 2: The Return', ['Chapter 2: Home']],
      ['Back Matter', ['About the Author']],
    ]);
  });

  it('puts every chapter in one Body Matter group with one part or none, under the project labels', () => {
    const labels: TreeLabels = { ...DEFAULT_LABELS, chapter: 'Canto', chapters: 'Cantos' };
    const onePart: Manuscript = {
      ...book,
      parts: [part('p1', '', 0)],
      frontMatter: [],
      backMatter: [],
    };
    expect(titles(pickerGroups(onePart, labels))).toEqual([
      ['Body Matter', ['Canto 1: Arrival', 'Interlude', 'Canto 2: Home', 'Canto 3: Stray']],
    ]);
  });
});

describe('exclusions', () => {
  const groups = pickerGroups(book, DEFAULT_LABELS);
  const part1 = group(groups, 'part:p1');

  it('toggles a part: all out, then all back in only when all were out', () => {
    let state = toggleGroup(NOTHING_EXCLUDED, part1);
    expect([...state.chapters].sort()).toEqual(['c1', 'c2']);
    expect(groupState(state, part1)).toBe('none');
    state = toggleGroup(state, part1);
    expect(state.chapters.size).toBe(0);

    // Partly excluded: the toggle leaves the whole part out.
    state = toggleItem(NOTHING_EXCLUDED, part1.items[0]!);
    expect(groupState(state, part1)).toBe('some');
    state = toggleGroup(state, part1);
    expect(groupState(state, part1)).toBe('none');
    expect(groupState(state, group(groups, 'part:p2'))).toBe('all');
  });

  it('keeps each kind in its own list and leaves the state it was given alone', () => {
    const front = group(groups, 'front');
    const next = toggleGroup(NOTHING_EXCLUDED, front);
    expect([...next.frontMatter].sort()).toEqual(['f1', 'f2']);
    expect(next.chapters.size + next.backMatter.size).toBe(0);
    expect(NOTHING_EXCLUDED.frontMatter.size).toBe(0);
  });

  it('says how much is included', () => {
    const all = groups.flatMap((g) => g.items);
    expect(summaryLine(NOTHING_EXCLUDED, groups, 4, 'Chapter')).toBe('4 chapters');
    expect(summaryLine(NOTHING_EXCLUDED, groups, 1, 'Canto')).toBe('1 canto');
    expect(summaryLine(NOTHING_EXCLUDED, [], 0, 'Chapter')).toBe('0 chapters');
    const some = toggleGroup(NOTHING_EXCLUDED, part1);
    expect(summaryLine(some, groups, 4, 'Chapter')).toBe('5 of 7 items');
    const none = setItems(NOTHING_EXCLUDED, all, true);
    expect(tally(none, groups)).toEqual({ included: 0, total: 7 });
    expect(summaryLine(none, groups, 4, 'Chapter')).toBe('0 of 7 items');
    expect(tally(setItems(none, all, false), groups)).toEqual({ included: 7, total: 7 });
  });

  it('sends the excluded ids that still exist', () => {
    let state = toggleGroup(NOTHING_EXCLUDED, part1);
    state = toggleItem(state, group(groups, 'back').items[0]!);
    state = setItems(state, [{ kind: 'chapter', id: 'gone', label: '' }], true);
    expect(selectionArgument(state, book)).toEqual({
      excludedChapterIds: ['c1', 'c2'],
      excludedFrontMatterIds: [],
      excludedBackMatterIds: ['b1'],
    });
  });
});
