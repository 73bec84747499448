import { Editor } from '@tiptap/core';
import { afterAll, describe, expect, test } from 'vitest';
import { EdgePushCounter, neighbourScene } from './continuousScroll';
import { sentenceAround } from './focus';
import { menuPosition } from './layout';
import { contentExtensions } from './schema';
import { parseContent } from './schema/load';
import { findSpanInDoc } from './positions';
import { splitDocument } from './split';

describe('sentence focus', () => {
  const text = 'First one. "Second," she said. Third!) Fourth';
  test.each([
    [0, 'First one. '],
    [12, '"Second," she said. '],
    [29, '"Second," she said. '], // the caret right after the full stop
    [31, 'Third!) '],
    [text.length, 'Fourth'],
  ])('caret at %i is in %j', (caret, sentence) => {
    const [start, end] = sentenceAround(text, caret);
    expect(text.slice(start, end).trim()).toBe(sentence.trim());
  });

  test('a closing quote after a full stop belongs to the sentence it closes', () => {
    const quoted = '\u201cGo home.\u201d He left.';
    const [start, end] = sentenceAround(quoted, 3);
    expect(quoted.slice(start, end)).toBe('\u201cGo home.\u201d');
  });

  test('a full stop inside a word is no sentence end', () => {
    expect(sentenceAround('Visit example.com today. Then', 2)).toEqual([0, 24]);
  });
});

describe('continuous scroll', () => {
  const bottom = { scrollTop: 500, clientHeight: 500, scrollHeight: 1000 };
  const middle = { scrollTop: 200, clientHeight: 500, scrollHeight: 1000 };
  const top = { scrollTop: 0, clientHeight: 500, scrollHeight: 1000 };

  test('the third push past an edge moves, then the count restarts', () => {
    const counter = new EdgePushCounter();
    expect(counter.push(bottom, 40)).toBeNull();
    expect(counter.push(bottom, 40)).toBeNull();
    expect(counter.push(bottom, 40)).toBe('forward');
    expect(counter.push(bottom, 40)).toBeNull();
  });

  test('a scroll inside the text resets; a push the other way restarts at one', () => {
    const counter = new EdgePushCounter();
    counter.push(bottom, 40);
    counter.push(bottom, 40);
    counter.push(middle, 40);
    expect(counter.push(bottom, 40)).toBeNull();
    const back = new EdgePushCounter();
    back.push(bottom, 40);
    back.push(bottom, 40);
    expect(back.push(top, -40)).toBeNull();
    expect(back.push(top, -40)).toBeNull();
    expect(back.push(top, -40)).toBe('back');
  });

  test('nothing lies beyond either end', () => {
    expect(neighbourScene(['a', 'b'], 'b', 'forward')).toBeNull();
    expect(neighbourScene(['a', 'b'], 'a', 'back')).toBeNull();
    expect(neighbourScene(['a', 'b'], 'a', 'forward')).toBe('b');
    expect(neighbourScene(['a', 'b'], 'x', 'forward')).toBeNull();
  });
});

describe('scene split', () => {
  const editor = new Editor({ extensions: contentExtensions() });
  afterAll(() => editor.destroy());
  const doc = parseContent(
    '<p>One two.</p><ul><li><p>Item three</p></li></ul><p>Four</p>',
    editor.schema,
  );
  const L = '<p style="text-align: left">';

  test.each([
    ['at the very start: an empty first scene', 1, [`${L}</p>`, 0], [`${L}One two.</p>`, 5]],
    ['inside a paragraph', 5, [`${L}One</p>`, 1], [`${L}two.</p><ul>`, 4]],
    [
      'at the very end: an empty new scene',
      doc.content.size - 1,
      [`${L}One two.</p><ul><li>${L}Item three</p></li></ul>${L}Four</p>`, 5],
      [`${L}</p>`, 0],
    ],
  ] as const)('%s', (_name, position, first, second) => {
    const [before, after] = splitDocument(doc, position, editor.schema);
    expect(before.content).toBe(first[0]);
    expect(before.wordCount).toBe(first[1]);
    expect(after.content.startsWith(second[0])).toBe(true);
    expect(after.wordCount).toBe(second[1]);
    expect(before.wordCount + after.wordCount).toBe(5);
  });

  test('a cut inside a list item leaves two well-formed scenes', () => {
    const position = findSpanInDoc(doc, 'three')?.from ?? 0;
    const [before, after] = splitDocument(doc, position, editor.schema);
    expect(before.content).toBe(`${L}One two.</p><ul><li>${L}Item</p></li></ul>${L}</p>`);
    expect(after.content).toBe(`<ul><li>${L}three</p></li></ul>${L}Four</p>`);
  });
});

test('the context menu stays inside the window', () => {
  expect(menuPosition(990, 2, 1000)).toEqual({ left: 1000 - 210 - 8, top: 8 });
  expect(menuPosition(100, 300, 1000)).toEqual({ left: 100, top: 300 });
});
