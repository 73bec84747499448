import { Editor } from '@tiptap/core';
import { undo } from '@tiptap/pm/history';
import { afterEach, describe, expect, test } from 'vitest';
import { applyCoreContent } from '../editor/coreContent';
import { contentExtensions, writeContentHtml } from '../editor/schema';
import { editorBlocks, lineEditNote, markupWithPassage, plainTextToHtml } from './rewriteActions';

let editors: Editor[] = [];
afterEach(() => {
  for (const editor of editors) editor.destroy();
  editors = [];
});

function makeEditor(html: string): Editor {
  const editor = new Editor({ extensions: contentExtensions(), content: html });
  editors.push(editor);
  return editor;
}

/** The markup as the editor writes it back. */
const written = (html: string) => writeContentHtml(makeEditor(html).state.doc);

const SCENE = '<p>The old house stood still.</p><p>Rain fell on <em>the</em> roof.</p>';

describe('a passage result', () => {
  test('blocks carry the editor positions the core locates a passage by', () => {
    const editor = makeEditor('<p>First line<br>next</p><p>Second.</p>');
    const blocks = editorBlocks(editor.state.doc);
    expect(blocks.map((b) => b.start)).toEqual([1, 18]);
    // The line break is one position, as in the document.
    expect(blocks[0]?.text).toBe('First line\ufffcnext');
    expect(editor.state.doc.textBetween(blocks[1]!.start, blocks[1]!.start + 7)).toBe('Second.');
  });

  test('one paragraph goes inline at its range and leaves the rest of the scene', () => {
    const editor = makeEditor(SCENE);
    const [, second] = editorBlocks(editor.state.doc);
    const from = second!.start + second!.text.indexOf('fell');
    const to = second!.start + second!.text.indexOf(' roof');
    const html = markupWithPassage(editor, from, to, 'drummed on the');
    expect(html).toBe(written('<p>The old house stood still.</p><p>Rain drummed on the roof.</p>'));
    // Nothing reached the editor yet: the core takes the snapshot first.
    expect(writeContentHtml(editor.state.doc)).toBe(written(SCENE));
  });

  test('two paragraphs become two paragraphs at the range', () => {
    const editor = makeEditor(SCENE);
    const [first, second] = editorBlocks(editor.state.doc);
    const html = markupWithPassage(
      editor,
      first!.start,
      second!.start + second!.text.length,
      'The house waited.\n\nRain hammered the roof.',
    );
    expect(html).toBe(written('<p>The house waited.</p><p>Rain hammered the roof.</p>'));
  });

  test('the applied change is one step the editor undoes at once', () => {
    const editor = makeEditor(SCENE);
    const [, second] = editorBlocks(editor.state.doc);
    const html = markupWithPassage(
      editor,
      second!.start,
      second!.start + second!.text.length,
      'A & B < C.',
    );
    expect(applyCoreContent(editor, html)).toBe(true);
    expect(editor.state.doc.textContent).toBe('The old house stood still.A & B < C.');
    undo(editor.state, editor.view.dispatch);
    expect(writeContentHtml(editor.state.doc)).toBe(written(SCENE));
  });
});

test.each([
  ['One.\n\n\nTwo.', '<p>One.</p><p>Two.</p>'],
  ['  a < b & c > d  ', '<p>a &lt; b &amp; c &gt; d</p>'],
  ['line one\nline two', '<p>line one<br>line two</p>'],
  ['\n\n  \n\n', ''],
])('plain text %j becomes %j', (text, html) => {
  expect(plainTextToHtml(text)).toBe(html);
});

describe('the recorded range of a passage request', () => {
  test('follows the edits made since, and is lost with its text or its editor', async () => {
    const { useEditorHandle } = await import('../editor/handle');
    const { mappedRange, trackPassage } = await import('./rewriteActions');
    const editor = makeEditor('<p>Rain fell.</p><p>Rain fell.</p>');
    useEditorHandle.setState({ editor });
    trackPassage('rewrite', 's1');
    const second = { from: 13, to: 23 };
    expect(editor.state.doc.textBetween(second.from, second.to)).toBe('Rain fell.');
    editor.view.dispatch(editor.state.tr.insertText('Now: ', 1));
    const mapped = mappedRange('rewrite', 's1', second);
    expect(mapped).toEqual({ mappedFrom: 18, mappedTo: 28 });
    expect(editor.state.doc.textBetween(mapped!.mappedFrom, mapped!.mappedTo)).toBe('Rain fell.');
    expect(mappedRange('rewrite', 's2', second)).toBeNull();
    useEditorHandle.setState({ editor: makeEditor('<p>Other</p>') });
    expect(mappedRange('rewrite', 's1', second)).toBeNull();
    useEditorHandle.setState({ editor });
    editor.view.dispatch(editor.state.tr.delete(17, 29));
    expect(mappedRange('rewrite', 's1', second)).toBeNull();
    useEditorHandle.setState({ editor: null });
  });
});

describe('a line-edit card saved to the notebook', () => {
  test.each([
    [
      {
        type: 'Clarity',
        originalSentence: ' He walked slow. ',
        editedSentence: 'He walked slowly.',
        rationale: 'Adverb form.',
      },
      '[Line Edit · Clarity] He walked slow. → He walked slowly. (Adverb form.)',
    ],
    [
      {
        type: '',
        originalSentence: 'It was was late.',
        editedSentence: 'It was late.',
        rationale: '  ',
      },
      '[Line Edit] It was was late. → It was late.',
    ],
  ])('%o files %s', (edit, note) => {
    expect(lineEditNote(edit)).toBe(note);
  });
});
