import { Editor } from '@tiptap/core';
import { bench, describe } from 'vitest';
import { editorExtensions } from '../extensions';
import { writeContentHtml } from '../schema';
import { editorWordCount } from '../wordCount';

// A 20,000-word scene: 400 paragraphs of 50 words.
const paragraph = `<p style="text-align: left">${'word '.repeat(49)}end.</p>`;
const html = paragraph.repeat(400);

const element = document.createElement('div');
document.body.appendChild(element);
const editor = new Editor({ element, extensions: editorExtensions('main'), content: html });
editor.commands.setTextSelection(editor.state.doc.content.size / 2);

describe('20,000-word scene', () => {
  bench('one keystroke (transaction applied to the view)', () => {
    const { from } = editor.state.selection;
    editor.view.dispatch(editor.state.tr.insertText('a', from, from));
  });

  bench('one flush: written form and word count', () => {
    writeContentHtml(editor.state.doc);
    editorWordCount(editor.state.doc);
  });
});
