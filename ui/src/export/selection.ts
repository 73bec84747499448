import type { Chapter, EditorSnapshot, Part, Section } from '../stores/editorTypes';
import { chapterRowText, sectionLabel, sortByOrder, type TreeLabels } from '../tree/model';

/** What the author left out of the book; everything else is exported. */
export interface Exclusions {
  chapters: ReadonlySet<string>;
  frontMatter: ReadonlySet<string>;
  backMatter: ReadonlySet<string>;
}

export type ItemKind = 'chapter' | 'front' | 'back';

export interface PickerItem {
  kind: ItemKind;
  id: string;
  label: string;
}

export interface PickerGroup {
  key: string;
  title: string;
  items: PickerItem[];
}

export const NOTHING_EXCLUDED: Exclusions = {
  chapters: new Set(),
  frontMatter: new Set(),
  backMatter: new Set(),
};

/** What the picker needs of the manuscript. */
export type Manuscript = Pick<EditorSnapshot, 'chapters' | 'parts' | 'frontMatter' | 'backMatter'>;

const sectionItems = (kind: ItemKind, sections: Section[]): PickerItem[] =>
  sortByOrder(sections).map((section) => ({
    kind,
    id: section.id,
    label: sectionLabel(section.type),
  }));

function partTitle(part: Part, position: number, labels: TreeLabels): string {
  const label = `${labels.part} ${position}`;
  const title = part.title.trim();
  return title && title.toLowerCase() !== label.toLowerCase() ? `${label}: ${title}` : label;
}

/**
 * The picker's groups: Front Matter, the chapters (one group per part when the book has more
 * than one part, else one "Body Matter" group) and Back Matter. Empty groups are left out.
 */
export function pickerGroups(manuscript: Manuscript, labels: TreeLabels): PickerGroup[] {
  const { chapters } = manuscript;
  const chapterItem = (chapter: Chapter): PickerItem => ({
    kind: 'chapter',
    id: chapter.id,
    label: chapterRowText(chapter, chapters, labels).replace(/\u00a0/g, ' '),
  });
  const groups: PickerGroup[] = [
    { key: 'front', title: 'Front Matter', items: sectionItems('front', manuscript.frontMatter) },
  ];
  const parts = sortByOrder(manuscript.parts);
  if (parts.length > 1) {
    // Chapters without a part stay together ahead of the parts, where the book lists them.
    const known = new Set(parts.map((p) => p.id));
    const loose = chapters.filter((c) => !c.partId || !known.has(c.partId));
    groups.push({ key: 'body', title: 'Body Matter', items: loose.map(chapterItem) });
    parts.forEach((part, index) => {
      groups.push({
        key: `part:${part.id}`,
        title: partTitle(part, index + 1, labels),
        items: chapters.filter((c) => c.partId === part.id).map(chapterItem),
      });
    });
  } else {
    groups.push({ key: 'body', title: 'Body Matter', items: chapters.map(chapterItem) });
  }
  groups.push({
    key: 'back',
    title: 'Back Matter',
    items: sectionItems('back', manuscript.backMatter),
  });
  return groups.filter((group) => group.items.length > 0);
}

const setOf = (exclusions: Exclusions, kind: ItemKind): ReadonlySet<string> =>
  kind === 'chapter'
    ? exclusions.chapters
    : kind === 'front'
      ? exclusions.frontMatter
      : exclusions.backMatter;

export const isIncluded = (exclusions: Exclusions, item: PickerItem): boolean =>
  !setOf(exclusions, item.kind).has(item.id);

/** Every item excluded (`excluded` true) or included, leaving the others as they were. */
export function setItems(
  exclusions: Exclusions,
  items: PickerItem[],
  excluded: boolean,
): Exclusions {
  const next = {
    chapters: new Set(exclusions.chapters),
    frontMatter: new Set(exclusions.frontMatter),
    backMatter: new Set(exclusions.backMatter),
  };
  for (const item of items) {
    const set =
      item.kind === 'chapter'
        ? next.chapters
        : item.kind === 'front'
          ? next.frontMatter
          : next.backMatter;
    if (excluded) set.add(item.id);
    else set.delete(item.id);
  }
  return next;
}

export const toggleItem = (exclusions: Exclusions, item: PickerItem): Exclusions =>
  setItems(exclusions, [item], isIncluded(exclusions, item));

/** A group is included again only when all of it was left out; otherwise all of it goes. */
export function toggleGroup(exclusions: Exclusions, group: PickerGroup): Exclusions {
  const allExcluded = group.items.every((item) => !isIncluded(exclusions, item));
  return setItems(exclusions, group.items, !allExcluded);
}

export type GroupState = 'all' | 'some' | 'none';

export function groupState(exclusions: Exclusions, group: PickerGroup): GroupState {
  const included = group.items.filter((item) => isIncluded(exclusions, item)).length;
  if (included === group.items.length) return 'all';
  return included === 0 ? 'none' : 'some';
}

export interface Tally {
  included: number;
  total: number;
}

export function tally(exclusions: Exclusions, groups: PickerGroup[]): Tally {
  let included = 0;
  let total = 0;
  for (const group of groups) {
    for (const item of group.items) {
      total += 1;
      if (isIncluded(exclusions, item)) included += 1;
    }
  }
  return { included, total };
}

/**
 * The line under the title: the chapter count under the project's own chapter label while
 * everything is included, else how many items are.
 */
export function summaryLine(
  exclusions: Exclusions,
  groups: PickerGroup[],
  chapterCount: number,
  chapterLabel: string,
): string {
  const { included, total } = tally(exclusions, groups);
  if (included === total) {
    return `${chapterCount} ${chapterLabel.toLowerCase()}${chapterCount === 1 ? '' : 's'}`;
  }
  return `${included} of ${total} items`;
}

/** The selection argument of the export commands; ids that no longer exist are dropped. */
export function selectionArgument(exclusions: Exclusions, manuscript: Manuscript) {
  const keep = (set: ReadonlySet<string>, list: { id: string }[]) =>
    list.filter((entry) => set.has(entry.id)).map((entry) => entry.id);
  return {
    excludedChapterIds: keep(exclusions.chapters, manuscript.chapters),
    excludedFrontMatterIds: keep(exclusions.frontMatter, manuscript.frontMatter),
    excludedBackMatterIds: keep(exclusions.backMatter, manuscript.backMatter),
  };
}
