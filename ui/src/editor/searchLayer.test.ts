import { Editor } from '@tiptap/core';
import { undo } from '@tiptap/pm/history';
import { afterAll, afterEach, describe, expect, test, vi } from 'vitest';
import { applyCoreContent, holdContentReloads, keepsEditorContent } from './coreContent';
import { contentExtensions } from './schema';
import { parseContent } from './schema/load';
import { writeContentHtml } from './schema';
import {
  blockRangeToPositions,
  currentPositions,
  drawSearchMatches,
  markSearchBase,
  SearchLayer,
  selectionBlockRange,
  setSearchLayerEditListener,
  setSearchLayerSource,
  setSearchLayerTracking,
  textblockStarts,
  type BlockRange,
  type SearchLayerInput,
} from './searchLayer';

let editors: Editor[] = [];
afterEach(() => {
  for (const editor of editors) editor.destroy();
  editors = [];
  setSearchLayerSource(() => ({ unit: null, input: { matches: [], active: null } }));
  setSearchLayerEditListener(() => undefined);
});

function makeEditor(html: string, unit = 's1', input?: SearchLayerInput): Editor {
  setSearchLayerSource(() => ({ unit, input: input ?? { matches: [], active: null } }));
  const editor = new Editor({
    extensions: [...contentExtensions(), SearchLayer],
    content: html,
  });
  editors.push(editor);
  return editor;
}

const marked = (editor: Editor, selector = '.search-match') =>
  Array.from(editor.view.dom.querySelectorAll(selector), (el) => el.textContent);

const MIXED =
  '<p>One <strong>bold</strong> line</p><ul><li><p>Item text</p></li></ul>' +
  '<blockquote><p>Quoted</p></blockquote><p>a<br>b<span class="ornament-inline" data-ornament-id="x"></span>cat</p>';

describe('block ranges', () => {
  const editor = new Editor({ extensions: contentExtensions() });
  afterAll(() => {
    editor.destroy();
  });
  const doc = parseContent(MIXED, editor.schema);
  const starts = textblockStarts(doc);

  test('every textblock is numbered in document order, nested ones included', () => {
    expect(starts.map((pos) => doc.nodeAt(pos)?.textContent)).toEqual([
      'One bold line',
      'Item text',
      'Quoted',
      'abcat',
    ]);
  });

  test.each<[BlockRange, string | null]>([
    [{ block: 0, start: 4, end: 8 }, 'bold'],
    [{ block: 1, start: 5, end: 9 }, 'text'],
    [{ block: 2, start: 0, end: 6 }, 'Quoted'],
    // A hard break and an inline ornament are one unit each: "a", break, "b", ornament, "cat".
    [{ block: 3, start: 4, end: 7 }, 'cat'],
    [{ block: 3, start: 2, end: 3 }, 'b'],
    [{ block: 4, start: 0, end: 1 }, null],
    [{ block: 0, start: 10, end: 14 }, null],
    [{ block: 0, start: 5, end: 4 }, null],
    [{ block: -1, start: 0, end: 1 }, null],
  ])('%j holds %j', (range, text) => {
    const at = blockRangeToPositions(doc, starts, range);
    expect(at ? doc.textBetween(at.from, at.to) : null).toBe(text);
  });
});

describe('the search layer', () => {
  test('marks every match and the current one, and skips empty or impossible ranges', () => {
    const editor = makeEditor('<p>cat and cat</p><p>a cat</p>');
    drawSearchMatches(editor, 's1', {
      matches: [
        { block: 0, start: 0, end: 3 },
        { block: 0, start: 8, end: 11 },
        { block: 1, start: 2, end: 5 },
        { block: 1, start: 2, end: 2 },
        { block: 7, start: 0, end: 3 },
      ],
      active: { block: 0, start: 8, end: 11 },
    });
    expect(marked(editor)).toEqual(['cat', 'cat', 'cat']);
    expect(marked(editor, '.search-match-active')).toEqual(['cat']);
    const active = editor.view.dom.querySelector('.search-match-active');
    expect(active?.previousSibling?.textContent).toBe(' and ');
  });

  test('an editor showing another unit is left as it is', () => {
    const editor = makeEditor('<p>cat</p>', 's1');
    drawSearchMatches(editor, 's2', { matches: [{ block: 0, start: 0, end: 3 }], active: null });
    expect(marked(editor)).toEqual([]);
  });

  test('a unit opens with what the source says', () => {
    const editor = makeEditor('<p>the cat</p>', 's1', {
      matches: [],
      active: { block: 0, start: 4, end: 7 },
    });
    expect(marked(editor, '.search-match-active')).toEqual(['cat']);
  });

  test('marks follow the text while the author types, and a later answer lands on its text', () => {
    const editor = makeEditor('<p>a cat sat</p>');
    markSearchBase(editor);
    drawSearchMatches(editor, 's1', { matches: [{ block: 0, start: 2, end: 5 }], active: null });
    // Typing before the match moves it.
    editor.view.dispatch(editor.state.tr.insertText('big ', 3));
    expect(marked(editor)).toEqual(['cat']);
    expect(editor.state.doc.textContent).toBe('a big cat sat');
    // An answer about the text the core was sent ("a cat sat") is carried through that typing.
    drawSearchMatches(editor, 's1', {
      matches: [{ block: 0, start: 6, end: 9 }],
      active: { block: 0, start: 2, end: 5 },
    });
    expect(marked(editor, '.search-match-active')).toEqual(['cat']);
    expect(marked(editor)).toEqual(['cat', 'sat']);
    expect(currentPositions(editor, { block: 0, start: 2, end: 5 })).toEqual({ from: 7, to: 10 });
  });

  test('a range whose text was deleted has no current position', () => {
    const editor = makeEditor('<p>a cat sat</p>');
    markSearchBase(editor);
    editor.view.dispatch(editor.state.tr.delete(3, 6));
    expect(currentPositions(editor, { block: 0, start: 2, end: 5 })).toBeNull();
  });

  test('the author’s edits are reported, loading and selecting are not', () => {
    const edited = vi.fn();
    const editor = makeEditor('<p>text</p>');
    setSearchLayerEditListener(edited);
    editor.commands.setTextSelection(2);
    drawSearchMatches(editor, 's1', { matches: [], active: null });
    expect(edited).not.toHaveBeenCalled();
    editor.view.dispatch(editor.state.tr.insertText('x', 2));
    expect(edited).toHaveBeenCalledTimes(1);
    applyCoreContent(editor, '<p>other</p>');
    expect(edited).toHaveBeenCalledTimes(1);
  });

  test('a selection inside one paragraph is a block range; across paragraphs none', () => {
    const editor = makeEditor('<p>first</p><p>second line</p>');
    editor.commands.setTextSelection({ from: 8, to: 14 });
    expect(selectionBlockRange(editor.state)).toEqual({ block: 1, start: 0, end: 6 });
    editor.commands.setTextSelection({ from: 2, to: 12 });
    expect(selectionBlockRange(editor.state)).toBeNull();
  });
});

describe('content the core rewrote', () => {
  test('arrives as one undo step that leaves the rest of the text and the earlier history', () => {
    const editor = makeEditor('<p>John met Anna.</p><p>Later John left.</p>');
    editor.view.dispatch(editor.state.tr.insertText('!', editor.state.doc.content.size - 1));
    expect(applyCoreContent(editor, '<p>Marcus met Anna.</p><p>Later Marcus left.!</p>')).toBe(
      true,
    );
    expect(editor.state.doc.textContent).toBe('Marcus met Anna.Later Marcus left.!');
    undo(editor.state, editor.view.dispatch);
    expect(editor.state.doc.textContent).toBe('John met Anna.Later John left.!');
    undo(editor.state, editor.view.dispatch);
    expect(editor.state.doc.textContent).toBe('John met Anna.Later John left.');
  });

  test('the same content changes nothing', () => {
    const editor = makeEditor('<p>Same.</p>');
    expect(applyCoreContent(editor, writeContentHtml(editor.state.doc))).toBe(false);
  });

  test('its echo, and any content while held, leave the main editor alone', () => {
    const editor = makeEditor('<p>a</p>');
    applyCoreContent(editor, '<p>b</p>');
    expect(keepsEditorContent('s1', '<p>b</p>')).toBe(true);
    // Consumed: the same text arriving again later is a change from elsewhere.
    expect(keepsEditorContent('s1', '<p>b</p>')).toBe(false);
    const release = holdContentReloads('s1');
    expect(keepsEditorContent('s1', '<p>anything</p>')).toBe(true);
    expect(keepsEditorContent('s2', '<p>anything</p>')).toBe(false);
    release();
    release();
    expect(keepsEditorContent('s1', '<p>anything</p>')).toBe(false);
  });
});

describe('while nothing is searched', () => {
  test('the current text is the base, so no mapping piles up', () => {
    const editor = makeEditor('<p>a cat</p>');
    setSearchLayerTracking(() => false);
    editor.view.dispatch(editor.state.tr.insertText('big ', 3));
    // Ranges now describe the text as it is.
    expect(currentPositions(editor, { block: 0, start: 6, end: 9 })).toEqual({ from: 7, to: 10 });
    setSearchLayerTracking(() => true);
  });
});
