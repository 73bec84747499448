import { Editor } from '@tiptap/core';
import { afterAll, describe, expect, test } from 'vitest';
import {
  findSpanInDoc,
  getDocPlainText,
  normalizeForComparison,
  normalizeTypography,
  textOffsetToDocPos,
} from './positions';
import { contentExtensions } from './schema';
import { parseContent } from './schema/load';
import { countWords, editorWordCount } from './wordCount';

const editor = new Editor({ extensions: contentExtensions() });
afterAll(() => editor.destroy());
const doc = (html: string) => parseContent(html, editor.schema);

const sample = doc(
  '<p>Hello <strong>world</strong></p><ul><li><p>Item</p></li></ul><p>a<br>b<span class="ornament-inline" data-ornament-id="x"></span>c</p>',
);

describe('textOffsetToDocPos', () => {
  test('plain text joins blocks with nothing between them', () => {
    expect(getDocPlainText(sample)).toBe('Hello worldItemabc');
  });

  test.each([
    [0, 1, 'H'],
    [6, 7, 'w'],
    [10, 11, 'd'],
    [11, 16, 'I'], // the paragraph closes, a list, its item and a paragraph open
    [15, 24, 'a'],
    [16, 26, 'b'], // past the hard break
    [17, 28, 'c'], // past the inline ornament
  ])('offset %i is at position %i', (offset, position, char) => {
    expect(textOffsetToDocPos(sample, offset)).toBe(position);
    expect(sample.textBetween(position, position + 1)).toBe(char);
  });

  test.each([[18], [100], [-1], [1.5]])('offset %s gives no position', (offset) => {
    expect(textOffsetToDocPos(sample, offset)).toBeNull();
  });
});

describe('findSpanInDoc', () => {
  const text = doc(
    '<p>\u201cWait\u2026 what?\u201d she said \u2014 twice.</p><p>Second line here.</p>',
  );
  const spanText = (range: { from: number; to: number } | null) =>
    range ? text.textBetween(range.from, range.to, '\n') : null;

  test.each([
    ['exact', 'she said', false, 'she said'],
    ['case is respected by default', 'She said', false, null],
    ['case ignored when asked', 'SHE SAID', true, 'she said'],
    ['straight quotes find curly ones', '"Wait', false, '\u201cWait'],
    ['a hit after an ellipsis lands on its own text', 'what?"', false, 'what?\u201d'],
    ['three full stops find the ellipsis', 'Wait...', false, 'Wait\u2026'],
    ['hyphen finds the em dash', 'said - twice', false, 'said \u2014 twice'],
    ['spans across paragraphs at a newline', 'twice.\nSecond', false, 'twice.\nSecond'],
    ['normalised and case-insensitive', 'WAIT... WHAT', true, 'Wait\u2026 what'],
    ['absent text', 'nowhere', true, null],
    ['the empty span', '', false, null],
  ])('%s', (_name, span, insensitive, expected) => {
    expect(spanText(findSpanInDoc(text, span, insensitive))).toBe(expected);
  });

  test('only the first occurrence counts', () => {
    const twice = doc('<p>echo</p><p>echo</p>');
    expect(findSpanInDoc(twice, 'echo')).toEqual({ from: 1, to: 5 });
  });
});

test('typographic normalisation', () => {
  expect(normalizeTypography('\u2018a\u2019 \u201ab\u201b \u201cc\u201d \u201ed\u201f')).toBe(
    '\'a\' \'b\' "c" "d"',
  );
  expect(normalizeTypography('\u2012\u2013\u2014\u2015\u2026')).toBe('----...');
  expect(normalizeForComparison('It\u2019s \u2014 FINE\u2026', "it's - fine...")).toBe(true);
  expect(normalizeForComparison('a', 'b')).toBe(false);
});

describe('word counts', () => {
  test.each([
    ['', 0],
    ['<p>one two  three</p>', 3],
    ['<p>end</p><p>start</p>', 2], // blocks are separated
    ['<p>a<br>b</p>', 2], // an atom is a space
    ['<p>x<span class="ornament-inline" data-ornament-id="o"></span>y</p>', 2],
    ['<ul><li><p>one</p></li><li><p>two</p></li></ul>', 2],
    ['<pre><code>line one\nline two</code></pre>', 4],
  ])('%s has %i words', (html, count) => {
    expect(editorWordCount(doc(html))).toBe(count);
  });

  test('ad-hoc counts split at runs of white space', () => {
    expect(countWords('  one\ttwo\n\nthree  ')).toBe(3);
    expect(countWords('   ')).toBe(0);
  });
});
