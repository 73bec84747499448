import { describe, expect, it } from 'vitest';
import { chapter, part, scene, section, snapshot, threePartBook } from './fixture';
import {
  DEFAULT_LABELS,
  availableSectionTypes,
  chapterDeleteTexts,
  chapterRowText,
  chaptersByPart,
  dropCommands,
  parseDragId,
  partDeleteTexts,
  partRowText,
  provisionalLabels,
  readLabels,
  sceneDeleteTexts,
  sceneRowText,
  sectionDeleteTexts,
  sectionLabel,
  type DropTarget,
  type TreeLabels,
} from './model';

const NBSP = '\u00a0';
const screenplay: TreeLabels = {
  part: 'Act',
  chapter: 'Sequence',
  scene: 'Beat',
  parts: 'Acts',
  chapters: 'Sequences',
  scenes: 'Beats',
};

describe('grouping chapters by part', () => {
  it('starts a group at every change of part and puts parts without chapters last', () => {
    const chapters = [
      chapter('a', null),
      chapter('b', 'p1'),
      chapter('c', 'p1'),
      chapter('d', 'p3'),
      chapter('e', 'p1'),
    ];
    const parts = [part('p1'), part('p2'), part('p3')];
    const groups = chaptersByPart(chapters, parts);
    expect(groups.map((g) => [g.part?.id ?? null, g.chapters.map((c) => c.id)])).toEqual([
      [null, ['a']],
      ['p1', ['b', 'c']],
      ['p3', ['d']],
      ['p1', ['e']],
      ['p2', []],
    ]);
  });

  it('treats a chapter whose part is missing as a chapter outside any part', () => {
    const groups = chaptersByPart([chapter('a', 'gone')], [part('p1')]);
    expect(groups[0]?.part).toBeNull();
    expect(groups[1]?.part?.id).toBe('p1');
  });
});

describe('row texts', () => {
  const chapters = [
    chapter('pro', null, { chapterType: 'prologue' }),
    chapter('a', null, { title: 'chapter 1' }),
    chapter('i', null, { chapterType: 'interlude', title: 'Between' }),
    chapter('b', null, { title: '  The Dark Forest  ' }),
    chapter('e', null, { chapterType: 'epilogue', title: 'EPILOGUE' }),
  ];

  it.each([
    ['pro', 'Prologue'],
    ['a', 'Chapter 1'],
    ['i', `Interlude:${NBSP}Between`],
    ['b', `Chapter 2:${NBSP}The Dark Forest`],
    ['e', 'Epilogue'],
  ])('chapter %s reads %j', (id, text) => {
    const c = chapters.find((x) => x.id === id)!;
    expect(chapterRowText(c, chapters, DEFAULT_LABELS)).toBe(text);
  });

  it('numbers chapters with the project label and a part by its position', () => {
    expect(chapterRowText(chapters[3]!, chapters, screenplay)).toBe(
      `Sequence 2:${NBSP}The Dark Forest`,
    );
    expect(partRowText(part('p', 'act 3'), 3, screenplay)).toBe('Act 3');
    expect(partRowText(part('p', ' Rising '), 1, screenplay)).toBe(`Act 1:${NBSP}Rising`);
    expect(partRowText(part('p', ''), 2, DEFAULT_LABELS)).toBe('Part 2');
  });

  it('joins a scene title with a colon and an ordinary space', () => {
    expect(sceneRowText(scene('s', 'c', 0, 0, 'Night'), 2, DEFAULT_LABELS)).toBe('Scene 2: Night');
    expect(sceneRowText(scene('s', 'c', 0, 0, 'SCENE 1'), 1, DEFAULT_LABELS)).toBe('Scene 1');
    expect(sceneRowText(scene('s', 'c', 0, 0, '   '), 4, screenplay)).toBe('Beat 4');
  });

  it('labels section types, including ones it does not know', () => {
    expect(sectionLabel('about-author')).toBe('About the Author');
    expect(sectionLabel('authors-note')).toBe("Author's Note");
    expect(sectionLabel('list-of-maps')).toBe('List Of Maps');
  });
});

describe('labels', () => {
  it('reads the core answer and keeps a fallback for missing keys', () => {
    expect(readLabels({ part: 'Act', chapter: 'Sequence', scene: 'Beat', parts: 'Acts' })).toEqual({
      ...DEFAULT_LABELS,
      part: 'Act',
      chapter: 'Sequence',
      scene: 'Beat',
      parts: 'Acts',
    });
    expect(readLabels(null)).toEqual(DEFAULT_LABELS);
  });

  it('shows the project labels until the core answers, ignoring empty ones', () => {
    expect(provisionalLabels({ chapter: 'Room', part: '' })).toMatchObject({
      part: 'Part',
      chapter: 'Room',
      chapters: 'Rooms',
    });
  });
});

describe('section types still free', () => {
  it('lists the unused types in book order and none when all are used', () => {
    const used = [section('x', 'preface', 'front', 0), section('y', 'title-page', 'front', 1)];
    expect(availableSectionTypes('front', used)).toEqual([
      'copyright',
      'dedication',
      'epigraph',
      'foreword',
      'acknowledgments',
      'table-of-contents',
    ]);
    const all = [
      'title-page',
      'copyright',
      'dedication',
      'epigraph',
      'preface',
      'foreword',
      'acknowledgments',
      'table-of-contents',
    ].map((type, i) => section(type, type, 'front', i));
    expect(availableSectionTypes('front', all)).toEqual([]);
  });
});

describe('delete dialog texts', () => {
  it('asks a part with two chapters, five scenes and 12,000 words to confirm all of it', () => {
    const state = snapshot({
      parts: [part('p1', 'Beginnings'), part('p2')],
      chapters: [chapter('a', 'p1'), chapter('b', 'p1'), chapter('c', 'p2')],
      scenes: [
        scene('1', 'a', 0, 3000),
        scene('2', 'a', 1, 3000),
        scene('3', 'b', 0, 2000),
        scene('4', 'b', 1, 2000),
        scene('5', 'b', 2, 2000),
        scene('6', 'c', 0, 999),
      ],
    });
    expect(partDeleteTexts(state, state.parts[0]!, DEFAULT_LABELS)).toEqual({
      title: 'Delete Part',
      message: 'Are you sure you want to delete “Beginnings”? This action cannot be undone.',
      confirmation:
        'I understand this will permanently delete 2 chapters, 5 scenes, and 12,000 words',
    });
  });

  it.each([
    ['one empty chapter', [chapter('a', 'p1')], [scene('1', 'a', 0)], '1 chapter, 1 scene'],
    ['a chapter without scenes', [chapter('a', 'p1')], [], '1 chapter'],
    ['no chapters', [], [], null],
  ])('words the part switch for %s', (_name, chapters, scenes, tail) => {
    const state = snapshot({ parts: [part('p1', ''), part('p2')], chapters, scenes });
    const texts = partDeleteTexts(state, state.parts[0]!, screenplay);
    expect(texts.title).toBe('Delete Act');
    expect(texts.message).toBe('Are you sure you want to delete “”? This action cannot be undone.');
    const expected =
      tail === null
        ? null
        : `I understand this will permanently delete ${tail
            .replace('chapter', 'sequence')
            .replace('scene', 'beat')}`;
    expect(texts.confirmation).toBe(expected);
  });

  it('asks for the chapter switch only when the chapter has more than one scene', () => {
    const state = snapshot({
      chapters: [chapter('a', null, { title: 'Storm' }), chapter('b', null)],
      scenes: [scene('1', 'a', 0, 1500), scene('2', 'a', 1, 10), scene('3', 'b', 0, 50)],
    });
    expect(chapterDeleteTexts(state, state.chapters[0]!, DEFAULT_LABELS)).toEqual({
      title: 'Delete Chapter',
      message: 'Are you sure you want to delete “Storm”? This action cannot be undone.',
      confirmation: 'I understand this will permanently delete 2 scenes and 1,510 words',
    });
    expect(chapterDeleteTexts(state, state.chapters[1]!, DEFAULT_LABELS).confirmation).toBeNull();
    const silent = snapshot({
      chapters: [chapter('a', null)],
      scenes: [scene('1', 'a', 0), scene('2', 'a', 1)],
    });
    expect(chapterDeleteTexts(silent, silent.chapters[0]!, screenplay).confirmation).toBe(
      'I understand this will permanently delete 2 beats',
    );
  });

  it('quotes scenes and sections with straight quotes', () => {
    expect(sceneDeleteTexts('Scene 2: Night', DEFAULT_LABELS)).toEqual({
      title: 'Delete Scene',
      message: 'Are you sure you want to delete "Scene 2: Night"? This action cannot be undone.',
      confirmation: null,
    });
    expect(sectionDeleteTexts(section('x', 'about-author', 'back', 0))).toEqual({
      title: 'Delete Section',
      message: 'Are you sure you want to delete "About the Author"? This action cannot be undone.',
      confirmation: null,
    });
  });
});

describe('drops', () => {
  const state = threePartBook({
    scenes: [
      scene('s1a', 'c1', 0),
      scene('s1b', 'c1', 1),
      scene('s2', 'c2', 0),
      scene('u1', null, 0),
    ],
    frontMatter: [section('f1', 'title-page', 'front', 0), section('f2', 'dedication', 'front', 1)],
    backMatter: [section('b1', 'afterword', 'back', 0)],
  });
  const t = (kind: DropTarget['kind'], id: string): DropTarget => ({ kind, id });

  it.each<[string, DropTarget | null, DropTarget | null, unknown[]]>([
    [
      'chapter on a chapter of the same part',
      t('chapter', 'c1'),
      t('chapter', 'pro'),
      [{ name: 'reorderChapters', args: { activeId: 'c1', overId: 'pro' } }],
    ],
    [
      'chapter on a chapter of another part',
      t('chapter', 'c1'),
      t('chapter', 'c2'),
      [
        { name: 'moveChapterToPart', args: { id: 'c1', partId: 'pB' } },
        { name: 'reorderChapters', args: { activeId: 'c1', overId: 'c2' } },
      ],
    ],
    [
      'chapter on another part header',
      t('chapter', 'c2'),
      t('part', 'pC'),
      [{ name: 'moveChapterToPartEnd', args: { id: 'c2', partId: 'pC' } }],
    ],
    ['chapter on its own part header', t('chapter', 'c1'), t('part', 'pA'), []],
    ['chapter on itself', t('chapter', 'c1'), t('chapter', 'c1'), []],
    ['chapter outside any item', t('chapter', 'c1'), null, []],
    ['chapter on a scene', t('chapter', 'c1'), t('scene', 's2'), []],
    ['chapter on a part that is gone', t('chapter', 'c1'), t('part', 'nope'), []],
    [
      'scene within its chapter',
      t('scene', 's1b'),
      t('scene', 's1a'),
      [{ name: 'reorderScenes', args: { activeId: 's1b', overId: 's1a' } }],
    ],
    ['scene onto another chapter’s scene', t('scene', 's1a'), t('scene', 's2'), []],
    ['scene onto an unassigned scene', t('scene', 's1a'), t('scene', 'u1'), []],
    ['scene onto a chapter', t('scene', 's1a'), t('chapter', 'c2'), []],
    [
      'section within its group',
      t('section', 'f2'),
      t('section', 'f1'),
      [{ name: 'reorderSections', args: { category: 'front', activeId: 'f2', overId: 'f1' } }],
    ],
    ['section onto the other group', t('section', 'f1'), t('section', 'b1'), []],
    ['part header dragged', t('part', 'pA'), t('part', 'pB'), []],
  ])('%s', (_name, active, over, expected) => {
    expect(dropCommands(state, active, over)).toEqual(expected);
  });

  it('moves a chapter onto a chapter outside any part with a null part', () => {
    const loose = threePartBook({
      chapters: [chapter('x', null), chapter('c1', 'pA')],
    });
    expect(dropCommands(loose, t('chapter', 'c1'), t('chapter', 'x'))[0]).toEqual({
      name: 'moveChapterToPart',
      args: { id: 'c1', partId: null },
    });
  });

  it('reads drag ids and rejects anything else', () => {
    expect(parseDragId('chapter:a:b')).toEqual({ kind: 'chapter', id: 'a:b' });
    expect(parseDragId('row:a')).toBeNull();
    expect(parseDragId('part:')).toBeNull();
    expect(parseDragId(42)).toBeNull();
  });
});
