import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { CommentRecord } from '../bridge/comments';
import { useCommentStore } from '../stores/commentStore';
import { useEditorStore } from '../stores/editorStore';
import type { EditorSnapshot, Scene } from '../stores/editorTypes';
import { useWorkspaceStore } from '../stores/workspaceStore';

const invoke = vi.fn<(...args: unknown[]) => Promise<unknown>>(() => Promise.resolve(null));
vi.mock('../bridge', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../bridge')>()),
  invoke: (...args: unknown[]) => invoke(...args),
}));

const { CommentPanel } = await import('./CommentPanel');
const { StatusBar } = await import('./StatusBar');
const { commentPassages, contentSchema } = await import('./commentGroups');
const { parseContent } = await import('../editor/schema/load');

const A1 = 'a1aaaaaaaaaaaaaaaaaaa';
const A2 = 'a2aaaaaaaaaaaaaaaaaaa';
const B1 = 'b1bbbbbbbbbbbbbbbbbbb';
const span = (id: string, text: string) =>
  `<span data-comment-id="${id}" class="comment-highlight">${text}</span>`;

function scene(id: string, title: string, order: number, content: string): Scene {
  return {
    id,
    chapterId: 'c1',
    title,
    content,
    synopsis: '',
    wordCount: 0,
    status: 'draft',
    characters: [],
    purpose: [],
    lastCursorPos: null,
    order,
    createdAt: '',
    modifiedAt: '',
  };
}

function record(id: string, text: string, attached = true, resolved = false): CommentRecord {
  return { id, text, createdAt: '', modifiedAt: '', resolved, attached };
}

beforeEach(() => {
  invoke.mockClear();
  const state = {
    projectId: 'p1',
    scenes: [
      // Listed out of reading order on purpose.
      scene('s2', 'Harbour', 1, `<p>${span(B1, 'The boats')} left.</p>`),
      scene('s1', 'Lighthouse', 0, `<p>${span(A1, 'The lamp')} and more</p>`),
    ],
    chapters: [{ id: 'c1', title: 'One' }],
    parts: [],
    frontMatter: [],
    backMatter: [],
    activeSceneId: 's1',
    activeSectionId: null,
    activeChapterId: 'c1',
  } as unknown as EditorSnapshot;
  useEditorStore.setState({ loaded: true, state });
  useCommentStore.setState({
    sceneComments: {
      s1: [record(A1, 'Brighter?'), record(A2, 'Lost passage', false)],
      s2: [record(B1, 'Done', true, true)],
    },
    activeCommentId: null,
    unresolvedCount: 2,
    notice: null,
    refusal: null,
  });
});
afterEach(() => {
  useEditorStore.setState({ loaded: false, state: null });
  useCommentStore.setState({ sceneComments: {}, unresolvedCount: 0 });
});

describe('the comment list', () => {
  test('by scene in reading order with each passage, resolved paler, the detached apart', () => {
    render(<CommentPanel />);
    const headings = screen.getAllByRole('heading').map((h) => h.textContent);
    expect(headings).toEqual(['Scene 1: Lighthouse', 'Scene 2: Harbour', 'Detached']);
    const lamp = screen.getByText('The lamp').closest('li');
    expect(lamp?.textContent).toContain('Brighter?');
    expect(lamp?.className).not.toContain('resolved');
    expect(screen.getByText('The boats').closest('li')?.className).toContain(
      'comment-panel__item--resolved',
    );
    const detached = screen.getByText('Detached').closest('section');
    expect(detached).not.toBeNull();
    const row = within(detached as HTMLElement);
    expect(row.getByText('Lost passage')).toBeTruthy();
    expect(row.getByText('Attach to selection')).toBeTruthy();
    expect(row.getByText('Delete comment')).toBeTruthy();
  });

  test('a row opens its scene and comment; a detached one is deleted from the list', async () => {
    render(<CommentPanel />);
    await act(async () => {
      fireEvent.click(screen.getByText('The boats'));
      await Promise.resolve();
      await Promise.resolve();
    });
    const names = invoke.mock.calls.map((call) => call[0]);
    expect(names).toEqual(['editorStore.setActiveScene', 'commentStore.setActiveComment']);
    expect(invoke.mock.calls[1]?.[1]).toEqual({ id: B1 });

    invoke.mockClear();
    await act(async () => {
      fireEvent.click(screen.getByText('Delete comment'));
      await Promise.resolve();
    });
    expect(invoke.mock.calls).toEqual([['commentStore.deleteComment', { sceneId: 's1', id: A2 }]]);
  });

  test('without a selection in a scene, a detached comment cannot be attached', () => {
    render(<CommentPanel />);
    expect(screen.getByText<HTMLButtonElement>('Attach to selection').disabled).toBe(true);
  });

  test("a passage is the text of its id's runs only", () => {
    const doc = parseContent(
      `<p>${span(A1, 'one')} two ${span(A2, 'three')}</p><p>${span(A1, 'four')}</p>`,
      contentSchema(),
    );
    const passages = commentPassages(doc);
    expect(passages.get(A1)).toBe('one four');
    expect(passages.get(A2)).toBe('three');
  });
});

describe('the status bar', () => {
  test('counts the comments and opens the list', () => {
    useWorkspaceStore.setState({ panel: null });
    render(<StatusBar />);
    const button = screen.getByText('3 comments');
    expect(button.getAttribute('title')).toBe('2 unresolved');
    fireEvent.click(button);
    expect(useWorkspaceStore.getState().panel).toBe('comments');
  });
});
