import { describe, expect, it } from 'vitest';
import type { OrnamentRecord } from '../ornaments';
import {
  bookPlaceholder,
  clampSize,
  formatSize,
  hasOverrides,
  readOverrides,
  showsTitleSize,
  titleSizeDefault,
} from './overridesModel';

const fleuron: OrnamentRecord = {
  id: 'classic-fleuron',
  name: 'Fleuron',
  type: 'unicode',
  previewText: '❧',
  tags: ['classic'],
  genre: [],
  defaultSize: 1.2,
  source: 'builtin',
};
const byId = new Map([[fleuron.id, fleuron]]);

describe('chapter ornament overrides', () => {
  it.each([
    ['classic-fleuron', '❧ Fleuron (book)'],
    ['gone-ornament', 'gone-ornament'],
    [null, 'None'],
    ['', 'None'],
    [undefined, 'None'],
  ])('the book value %j is shown as %j', (value, expected) => {
    expect(bookPlaceholder(value, byId)).toBe(expected);
  });

  it.each([
    [null, false],
    [{}, false],
    [{ chapter_title: {}, scene_break: {} }, false],
    [{ scene_break: { ornamentSize: 2 } }, true],
    ['text', false],
  ])('%j has overrides: %s', (stored, expected) => {
    expect(hasOverrides(stored)).toBe(expected);
  });

  it('keeps only the two groups', () => {
    expect(readOverrides({ chapter_title: { ornamentAbove: 'x' }, other: { a: 1 } })).toEqual({
      chapter_title: { ornamentAbove: 'x' },
    });
  });

  it.each([
    [1, '1.0x'],
    [1.5, '1.5x'],
    [3, '3.0x'],
    [0.5, '0.5x'],
  ])('size %d reads %s', (size, text) => {
    expect(formatSize(size)).toBe(text);
  });

  it.each([
    [0.1, 0.5],
    [4, 3],
    [1.26, 1.3],
    [2.04, 2],
  ])('the slider keeps %d as %d', (raw, kept) => {
    expect(clampSize(raw)).toBe(kept);
  });

  it('defaults a heading size to the position, then the group, then 1', () => {
    expect(titleSizeDefault({ ornamentSizeAbove: 2, ornamentSize: 1.5 }, 'Above')).toBe(2);
    expect(titleSizeDefault({ ornamentSize: '1.5' }, 'Below')).toBe(1.5);
    expect(titleSizeDefault({}, 'Left')).toBe(1);
  });

  it('offers a heading size where the chapter or the book has an ornament', () => {
    expect(showsTitleSize({ ornamentLeft: 'x' }, {}, 'Left')).toBe(true);
    expect(showsTitleSize(undefined, { ornamentLeft: 'x' }, 'Left')).toBe(true);
    expect(showsTitleSize({ ornamentAbove: 'x' }, { ornamentBelow: null }, 'Below')).toBe(false);
  });
});
