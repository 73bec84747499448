import { describe, expect, it } from 'vitest';
import type { EditorSnapshot } from '../stores/editorTypes';
import { quickItems, filterQuickItems } from '../workspace/quickOpenItems';
import { readCharacterPayload } from './peopleStore';
import { renameOffer, renameQuestion } from './rename';
import {
  characterUses,
  characterDeleteQuestion,
  locationDeleteQuestion,
  locationUses,
  scenesByChapter,
} from './sceneGroups';

const scene = (id: string, chapterId: string | null, order: number, extra = {}) => ({
  id,
  chapterId,
  order,
  title: id === 'u' ? '' : id,
  characters: [],
  pov: null,
  locationId: null,
  ...extra,
});

const state = {
  parts: [],
  chapters: [
    { id: 'c2', title: 'Second' },
    { id: 'c1', title: '' },
  ],
  scenes: [
    scene('b', 'c2', 1, { locationId: 'harbour' }),
    scene('a', 'c2', 0, { locationId: 'harbour', pov: 'liz' }),
    scene('u', 'c1', 0, { characters: ['liz'] }),
    scene('x', null, 0, { locationId: 'hill' }),
  ],
  frontMatter: [],
  backMatter: [],
} as unknown as EditorSnapshot;

describe('scenes of a record', () => {
  it('groups by chapter in reading order', () => {
    const groups = scenesByChapter(state, locationUses('harbour'));
    expect(groups.map((g) => [g.title, g.scenes.map((s) => s.id)])).toEqual([
      ['Second', ['a', 'b']],
    ]);
  });

  it('lists a character by point of view or cast', () => {
    const groups = scenesByChapter(state, characterUses('liz'));
    expect(groups.map((g) => [g.title, g.scenes.map((s) => s.id)])).toEqual([
      ['Second', ['a']],
      ['Untitled Chapter', ['u']],
    ]);
  });
});

describe('questions', () => {
  it.each([
    [0, 'Are you sure you want to delete "Harbour"? This cannot be undone.'],
    [
      1,
      '"Harbour" is referenced in 1 scene. Deleting it will remove the location assignment from those scenes. This cannot be undone.',
    ],
    [
      3,
      '"Harbour" is referenced in 3 scenes. Deleting it will remove the location assignment from those scenes. This cannot be undone.',
    ],
  ])('deleting a location used by %i scenes', (count, text) => {
    expect(locationDeleteQuestion('Harbour', count)).toBe(text);
  });

  it.each([
    [
      0,
      'Are you sure you want to delete "Harbour"? Every book of the series shares this location. This cannot be undone.',
    ],
    [
      2,
      '"Harbour" is referenced in 2 scenes. Deleting it will remove the location assignment from those scenes. Every book of the series shares this location. This cannot be undone.',
    ],
  ])('deleting a series location used by %i scenes says every book shares it', (count, text) => {
    expect(locationDeleteQuestion('Harbour', count, true)).toBe(text);
  });

  it.each([
    [false, 'Are you sure you want to delete "Ada"? This cannot be undone.'],
    [
      true,
      'Are you sure you want to delete "Ada"? Every book of the series shares this character. This cannot be undone.',
    ],
  ])('deleting a character (series: %j)', (series, text) => {
    expect(characterDeleteQuestion('Ada', series)).toBe(text);
  });

  it.each([
    ['Liz', 'Beth', { oldText: 'Liz', newText: 'Beth' }],
    ['Liz', '', null], // an emptied alias is removed, never replaced by nothing
    ['Liz', '  ', null],
    ['Liz', 'Liz', null],
    ['', 'Beth', null],
  ])('renaming %j to %j offers %j', (before, after, offer) => {
    expect(renameOffer(before, after)).toEqual(offer);
  });

  it('asks with the quoted texts', () => {
    expect(renameQuestion({ oldText: 'Liz', newText: 'Beth' })).toBe(
      'Replace all occurrences of "Liz" with "Beth" throughout the manuscript?',
    );
  });
});

describe('mirror and quick open', () => {
  it('reads characters with defaults and lists them in quick open', () => {
    const characters = readCharacterPayload({
      characters: [{ id: 'liz', name: '', aiObservations: [] }, { id: 'x' }, 'junk'],
      activeCharacterId: 'liz',
    });
    expect(characters?.characters.map((c) => c.id)).toEqual(['liz', 'x']);
    expect(characters?.characters[0]?.profile).toEqual({ description: '', notes: '' });
    const items = quickItems(state, {
      characters: characters?.characters ?? [],
      locations: [
        {
          id: 'h',
          name: 'Harbour',
          description: '',
          scope: 'book',
          portrait: null,
          fileName: null,
        },
      ],
    });
    const labels = (query: string) => filterQuickItems(items, query).map((i) => i.label);
    expect(labels('unnamed character')).toEqual(['Unnamed Character', 'Unnamed Character']);
    expect(labels('harb')).toEqual(['Harbour']);
    expect(items.find((i) => i.key === 'location:h')?.detail).toBe('Location');
  });
});
