import { describe, expect, test } from 'vitest';
import {
  categorySections,
  globalCandidates,
  initialSection,
  orderMatches,
  popupPlacement,
  splitBySource,
  stripExtension,
} from './pickerModel';
import type { OrnamentRecord, OrnamentSource } from './types';

const record = (
  id: string,
  tags: string[],
  source: OrnamentSource = 'builtin',
): OrnamentRecord => ({
  id,
  name: id,
  type: 'svg',
  previewText: '*',
  tags,
  genre: [],
  defaultSize: 1,
  source,
});

const categories = [
  { id: 'classic', label: 'Classic' },
  { id: 'nature', label: 'Nature' },
  { id: 'art-deco', label: 'Art Deco' },
  { id: 'corners', label: 'Corners' },
];

describe('picker sections', () => {
  const list = [
    record('a', ['classic', 'nature']),
    record('b', ['nature', 'leaf']),
    record('c', ['art-deco']),
    record('mine', ['custom'], 'custom'),
  ];
  const sources = splitBySource(list);

  test('one section per category that holds built-ins, by label, each ornament in all of its own', () => {
    const sections = categorySections(sources.builtin, categories);
    expect(sections.map((s) => [s.label, s.items.map((r) => r.id)])).toEqual([
      ['Art Deco', ['c']],
      ['Classic', ['a']],
      ['Nature', ['a', 'b']],
    ]);
  });

  test('the chosen ornament opens the first of its categories that has a section', () => {
    const sections = categorySections(sources.builtin, categories);
    const byId = new Map(list.map((r) => [r.id, r]));
    expect(initialSection('b', byId, sections)).toBe('nature');
    expect(initialSection('a', byId, sections)).toBe('classic');
    expect(initialSection('mine', byId, sections)).toBeNull();
    expect(initialSection(null, byId, sections)).toBeNull();
  });

  test('search answers come built-ins first, then the project, then the global library', () => {
    const all = splitBySource([
      record('g1', [], 'global'),
      record('c1', [], 'custom'),
      record('b1', [], 'generated'),
      record('b0', []),
    ]);
    expect(orderMatches(['g1', 'c1', 'b1', 'b0'], all).map((r) => r.id)).toEqual([
      'b1',
      'b0',
      'c1',
      'g1',
    ]);
  });

  test('global entries already in the project are not offered again', () => {
    const all = splitBySource([
      record('img-aaaa', [], 'custom'),
      record('global-img-aaaa', [], 'global'),
      record('global-img-bbbb', [], 'global'),
    ]);
    expect(globalCandidates(all).map((r) => r.id)).toEqual(['global-img-bbbb']);
  });
});

describe('popup placement', () => {
  const viewport = { width: 1000, height: 800 };
  test.each([
    ['room below', { top: 100, bottom: 120, left: 50 }, { left: 50, top: 120 }],
    [
      'little room below, much above',
      { top: 600, bottom: 620, left: 50 },
      { left: 50, bottom: 200 },
    ],
    ['little room either way', { top: 300, bottom: 500, left: 50 }, { left: 50, top: 500 }],
    ['near the right edge', { top: 100, bottom: 120, left: 900 }, { left: 508, top: 120 }],
    ['left of the window', { top: 100, bottom: 120, left: -40 }, { left: 8, top: 120 }],
  ])('%s', (_name, anchor, expected) => {
    expect(popupPlacement(anchor, viewport)).toMatchObject(expected);
  });
});

test.each([
  ['Leaf.PNG', 'Leaf'],
  ['a.b.svg', 'a.b'],
  ['noext', 'noext'],
  ['.hidden', '.hidden'],
])('the name of %s is %s', (file, name) => {
  expect(stripExtension(file)).toBe(name);
});
