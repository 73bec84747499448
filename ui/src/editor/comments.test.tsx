import { Editor } from '@tiptap/core';
import { DOMParser as PMDOMParser } from '@tiptap/pm/model';
import { EditorState, TextSelection } from '@tiptap/pm/state';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { CommentRecord } from '../bridge/comments';
import { useCommentStore } from '../stores/commentStore';
import { editorExtensions } from './extensions';
import { writeContentHtml } from './schema';
import { parseContent } from './schema/load';

const invoke = vi.fn<(...args: unknown[]) => Promise<unknown>>(() => Promise.resolve(null));
vi.mock('../bridge', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../bridge')>()),
  invoke: (...args: unknown[]) => invoke(...args),
}));

const {
  commentIdsIn,
  keepsPastedComment,
  openCommentAt,
  popoverPlace,
  removeCommentMarks,
  setCommentTarget,
} = await import('./comments');
const { CommentPopover } = await import('./CommentPopover');

const A1 = 'a1aaaaaaaaaaaaaaaaaaa';
const A2 = 'a2aaaaaaaaaaaaaaaaaaa';
const B1 = 'b1bbbbbbbbbbbbbbbbbbb';
const span = (id: string, text: string) =>
  `<span data-comment-id="${id}" class="comment-highlight">${text}</span>`;

function record(id: string, text = '', attached = true, resolved = false): CommentRecord {
  return { id, text, createdAt: '', modifiedAt: '', resolved, attached };
}

function setComments(
  sceneComments: Record<string, CommentRecord[]>,
  activeCommentId: string | null = null,
) {
  useCommentStore.setState({ sceneComments, activeCommentId, notice: null, refusal: null });
}

function editorWith(html: string, sceneId: string | null = 's1'): Editor {
  const editor = new Editor({ extensions: editorExtensions('main') });
  const doc = parseContent(html, editor.schema);
  editor.view.updateState(EditorState.create({ doc, plugins: editor.state.plugins }));
  setCommentTarget(editor, sceneId ? { kind: 'scene', id: sceneId } : { kind: 'section', id: 'x' });
  return editor;
}

/** What a paste does (jsdom has no clipboard events): parse, transform, insert. */
function pasteHtml(editor: Editor, html: string) {
  const holder = document.createElement('div');
  holder.innerHTML = html;
  let slice = PMDOMParser.fromSchema(editor.schema).parseSlice(holder);
  editor.view.someProp('transformPasted', (transform) => {
    slice = transform(slice, editor.view, false);
  });
  editor.view.dispatch(editor.state.tr.replaceSelection(slice));
}

const calls = (name: string) => invoke.mock.calls.filter((call) => call[0] === name);

beforeEach(() => {
  invoke.mockClear();
});
afterEach(() => {
  // Unmount what was rendered before the body is emptied, or React removes nodes already gone.
  cleanup();
  setComments({});
  document.body.innerHTML = '';
});

describe('pasted comment spans', () => {
  const scene = { kind: 'scene', id: 's1' } as const;
  const state = {
    sceneComments: {
      s1: [record(A1)],
      s2: [record(A2, 'still there'), record(B1, 'cut away', false)],
    },
  };
  test.each([
    ['a copy of a passage still in this scene', A1, scene, new Set([A1]), false],
    ['a passage cut from this scene and pasted back', A1, scene, new Set<string>(), true],
    ['a copy of a passage that stands in another scene', A2, scene, new Set<string>(), false],
    ['a passage cut from another scene', B1, scene, new Set<string>(), true],
    [
      'a span of no comment of this project',
      'zzzzzzzzzzzzzzzzzzzzz',
      scene,
      new Set<string>(),
      false,
    ],
    [
      'anything pasted into a section',
      B1,
      { kind: 'section', id: 'f1' } as const,
      new Set<string>(),
      false,
    ],
  ])('%s', (_name, id, target, present, kept) => {
    expect(keepsPastedComment(id, target, state, present)).toBe(kept);
  });

  test('a copy pasted into the same scene loses its mark, the rest of the text stays', () => {
    setComments({ s1: [record(A1, 'note')] });
    const editor = editorWith(`<p>One ${span(A1, 'two')} three</p>`);
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    pasteHtml(editor, `<p>${span(A1, 'two')}</p>`);
    expect(editor.state.doc.textContent).toBe('One two threetwo');
    expect(writeContentHtml(editor.state.doc).split('data-comment-id').length - 1).toBe(1);
    editor.destroy();
  });

  test('a passage cut from another scene keeps its mark; a section drops it', () => {
    setComments({ s2: [record(B1, 'moving', false)] });
    const editor = editorWith('<p>Here</p>');
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    pasteHtml(editor, `<p>${span(B1, 'moved')}</p>`);
    expect(commentIdsIn(editor.state.doc)).toEqual(new Set([B1]));
    editor.destroy();

    const section = editorWith('<p>Here</p>', null);
    pasteHtml(section, `<p>${span(B1, 'moved')}</p>`);
    expect(commentIdsIn(section.state.doc)).toEqual(new Set());
    expect(section.state.doc.textContent).toContain('moved');
    section.destroy();
  });
});

describe('deleting a comment', () => {
  test("removes only that comment's marks, as one undoable step", () => {
    const html = `<p>${span(A2, 'x ')}${span(A1, 'y')}${span(A2, ' z')} and ${span(B1, 'w')}</p>`;
    const editor = editorWith(html);
    const before = writeContentHtml(editor.state.doc);
    expect(removeCommentMarks(editor, A2)).toBe(true);
    expect(commentIdsIn(editor.state.doc)).toEqual(new Set([A1, B1]));
    expect(editor.state.doc.textContent).toBe('x y z and w');
    editor.commands.undo();
    expect(writeContentHtml(editor.state.doc)).toBe(before);
    expect(removeCommentMarks(editor, 'nonenonenonenonenonen')).toBe(false);
    editor.destroy();
  });

  test('a newer comment over part of a passage takes that part', () => {
    const editor = editorWith(`<p>${span(A1, 'one two')}</p>`);
    editor.view.dispatch(
      editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 1, 4)),
    );
    editor.commands.setComment(B1);
    const html = writeContentHtml(editor.state.doc);
    expect(html).toContain(span(B1, 'one'));
    expect(html).toContain(span(A1, ' two'));
    editor.destroy();
  });
});

describe('opening a comment', () => {
  test('a span with a record makes it active; one without gets a record first', async () => {
    setComments({ s1: [record(A1, 'note')] });
    await openCommentAt(A1, { kind: 'scene', id: 's1' });
    expect(invoke).toHaveBeenLastCalledWith('commentStore.setActiveComment', { id: A1 });
    await openCommentAt(B1, { kind: 'scene', id: 's1' });
    expect(invoke).toHaveBeenLastCalledWith('commentStore.addComment', { sceneId: 's1', id: B1 });
  });

  test('a refusal is shown as its sentence', async () => {
    invoke.mockRejectedValueOnce(new Error('New comments cannot be added.'));
    await openCommentAt(B1, { kind: 'scene', id: 's1' });
    expect(useCommentStore.getState().notice).toBe('New comments cannot be added.');
  });

  test('the popover sits centred 8 px above the span, inside the window', () => {
    const box = (left: number, top: number, width: number) => ({
      left,
      top,
      width,
      bottom: top + 20,
    });
    expect(popoverPlace(box(400, 300, 100), 1200)).toEqual({ left: 310, top: 292, below: false });
    expect(popoverPlace(box(0, 300, 20), 1200).left).toBe(8);
    expect(popoverPlace(box(1180, 300, 20), 1200).left).toBe(1200 - 280 - 8);
    // Without room above, it opens 8 px below.
    expect(popoverPlace(box(400, 60, 100), 1200)).toEqual({ left: 310, top: 88, below: true });
  });
});

describe('the comment popover', () => {
  function mount(text: string, resolved = false) {
    setComments({ s1: [record(A1, text, true, resolved)] }, A1);
    const editor = editorWith(`<p>One ${span(A1, 'two')} three</p>`);
    document.body.appendChild(editor.view.dom);
    const flush = vi.fn(() => Promise.resolve());
    render(<CommentPopover editor={editor} sceneId="s1" flush={flush} />);
    return { editor, flush };
  }

  test('a new comment: "New Comment", the field focused, Save stores the text and closes', async () => {
    const { editor } = mount('');
    expect(screen.getByText('New Comment')).toBeTruthy();
    expect(screen.queryByTitle('Resolve')).toBeNull();
    const field = screen.getByPlaceholderText('Add a note...');
    expect(document.activeElement).toBe(field);
    expect(screen.getByText('⌘↵ to save')).toBeTruthy();
    fireEvent.change(field, { target: { value: 'Check the year' } });
    await act(async () => {
      fireEvent.click(screen.getByText('Save'));
      await Promise.resolve();
    });
    expect(calls('commentStore.updateComment')).toEqual([
      [
        'commentStore.updateComment',
        { sceneId: 's1', id: A1, changes: { text: 'Check the year' } },
      ],
    ]);
    expect(calls('commentStore.clearActiveComment')).toHaveLength(1);
    editor.destroy();
  });

  test('Escape closes without storing; Ctrl+Enter stores', async () => {
    const { editor } = mount('Old note');
    const field = screen.getByPlaceholderText('Add a note...');
    fireEvent.change(field, { target: { value: 'Not kept' } });
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(calls('commentStore.updateComment')).toHaveLength(0);
    expect(calls('commentStore.clearActiveComment')).toHaveLength(1);
    await act(async () => {
      fireEvent.keyDown(field, { key: 'Enter', ctrlKey: true });
      await Promise.resolve();
    });
    expect(calls('commentStore.updateComment')[0]?.[1]).toEqual({
      sceneId: 's1',
      id: A1,
      changes: { text: 'Not kept' },
    });
    editor.destroy();
  });

  test('"Comment" with its resolve toggle; "Delete comment" takes the mark off, then the record', async () => {
    const { editor, flush } = mount('A note', true);
    expect(screen.getByText('Comment')).toBeTruthy();
    fireEvent.click(screen.getByTitle('Unresolve'));
    expect(calls('commentStore.unresolveComment')).toHaveLength(1);
    await act(async () => {
      fireEvent.click(screen.getByTitle('Delete comment'));
      await Promise.resolve();
      await Promise.resolve();
    });
    expect(commentIdsIn(editor.state.doc)).toEqual(new Set());
    expect(flush).toHaveBeenCalled();
    expect(calls('commentStore.deleteComment')).toEqual([
      ['commentStore.deleteComment', { sceneId: 's1', id: A1 }],
    ]);
    editor.destroy();
  });

  test('nothing opens for a comment of another scene or without its span', () => {
    setComments({ s2: [record(A1, 'elsewhere')] }, A1);
    const editor = editorWith(`<p>One ${span(A1, 'two')}</p>`);
    document.body.appendChild(editor.view.dom);
    const { container } = render(
      <CommentPopover editor={editor} sceneId="s1" flush={() => Promise.resolve()} />,
    );
    expect(container.textContent).toBe('');
    editor.destroy();
  });
});

describe('resolved comments in the editor', () => {
  test('are drawn paler from the store, and the look never reaches the content', async () => {
    setComments({ s1: [record(A1, 'a note', true, true), record(A2, 'open')] });
    const editor = editorWith(`<p>${span(A1, 'old')} and ${span(A2, 'new')}</p>`);
    const spanOf = (id: string) => editor.view.dom.querySelector(`[data-comment-id="${id}"]`);
    expect(spanOf(A1)?.classList.contains('is-resolved')).toBe(true);
    expect(spanOf(A2)?.classList.contains('is-resolved')).toBe(false);
    const html = editor.getHTML();
    expect(html).not.toContain('is-resolved');

    const transactions: unknown[] = [];
    editor.on('transaction', (event) => transactions.push(event));
    act(() => {
      setComments({ s1: [record(A1, 'a note'), record(A2, 'open', true, true)] });
    });
    expect(spanOf(A1)?.classList.contains('is-resolved')).toBe(false);
    expect(spanOf(A2)?.classList.contains('is-resolved')).toBe(true);
    // The editor's DOM watcher runs after the change: it must not read the class as an edit.
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(transactions).toHaveLength(0);
    expect(editor.getHTML()).toBe(html);
    expect(writeContentHtml(editor.state.doc)).not.toContain('is-resolved');

    // A span drawn anew (typing inside it re-renders the run) keeps the look.
    editor.commands.insertContentAt(2, 'x');
    expect(spanOf(A2)?.classList.contains('is-resolved')).toBe(true);
    editor.destroy();
  });
});
