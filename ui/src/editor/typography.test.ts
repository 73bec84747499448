import { Editor } from '@tiptap/core';
import { afterEach, describe, expect, test } from 'vitest';
import { contentExtensions } from './schema';
import { Typography } from './typography';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

/** Types character by character through the view, as a keyboard would. */
function type(text: string, start = '<p></p>'): Editor {
  const element = document.createElement('div');
  document.body.appendChild(element);
  editor = new Editor({
    element,
    extensions: [...contentExtensions(), Typography],
    content: start,
  });
  editor.commands.focus('end');
  const view = editor.view;
  for (const char of text) {
    const { from, to } = view.state.selection;
    const handled = view.someProp('handleTextInput', (f) =>
      f(view, from, to, char, () => view.state.tr),
    );
    if (!handled) view.dispatch(view.state.tr.insertText(char, from, to));
  }
  return editor;
}

const typed = (text: string) => type(text).state.doc.textContent;

describe('typing transformations', () => {
  test.each([
    ['a--b', 'a\u2014b'],
    ['wait...', 'wait\u2026'],
    ['"Hi," she said', '\u201cHi,\u201d she said'],
    ['("quoted")', '(\u201cquoted\u201d)'],
    ["'single' and it's", '\u2018single\u2019 and it\u2019s'],
    ['"\'nested\'"', '\u201c\u2018nested\u2019\u201d'],
    ['<- and ->', '\u2190 and \u2192'],
    ['(c) (r) (tm) (sm)', '\u00a9 \u00ae \u2122 \u2120'],
    ['+/- 5', '\u00b1 5'],
    ['a != b', 'a \u2260 b'],
    ['<<x>>', '\u00abx\u00bb'],
    ['3x4 and 2 * 5', '3\u00d74 and 2 \u00d7 5'],
    ['m^2 m^3', 'm\u00b2 m\u00b3'],
    ['1/2 1/4 3/4', '1/2 1/4 3/4'],
    ['box', 'box'],
  ])('%s', (input, output) => {
    expect(typed(input)).toBe(output);
  });

  test('Backspace right after a transformation undoes it', () => {
    const ed = type('a--');
    expect(ed.state.doc.textContent).toBe('a\u2014');
    ed.commands.undoInputRule();
    expect(ed.state.doc.textContent).toBe('a--');
  });

  test('pasted text is not transformed', () => {
    const ed = type('');
    ed.commands.insertContent('"quoted" -- text...');
    expect(ed.state.doc.textContent).toBe('"quoted" -- text...');
  });
});
