import { Extension, type Editor } from '@tiptap/core';
import { Fragment, Slice, type Mark, type Node as PMNode } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import type { EditorView, MarkView } from '@tiptap/pm/view';
import { addComment, setActiveComment } from '../bridge/comments';
import { errorMessage } from '../bridge/errors';
import { findComment, useCommentStore } from '../stores/commentStore';
import type { CommentStoreState } from '../bridge/comments';
import type { EditTarget } from './editBuffer';

interface CommentLayerStorage {
  /** The scene or section this editor shows; comments exist in scenes only. */
  target: EditTarget | null;
}

declare module '@tiptap/core' {
  interface Storage {
    commentLayer: CommentLayerStorage;
  }
}

function commentIdOf(mark: Mark): string | null {
  if (mark.type.name !== 'comment') return null;
  const id: unknown = mark.attrs.commentId;
  return typeof id === 'string' ? id : null;
}

/** Every comment id the document carries. */
export function commentIdsIn(doc: PMNode): Set<string> {
  const ids = new Set<string>();
  doc.descendants((node) => {
    for (const mark of node.marks) {
      const id = commentIdOf(mark);
      if (id) ids.add(id);
    }
  });
  return ids;
}

/**
 * Whether a pasted span keeps its comment mark. A span is the comment's only anchor: it
 * keeps its mark when it is the passage itself moving (cut here or from another scene, whose
 * record is then left without its span), never when it is a copy of a passage that still
 * stands, or a span of a comment this project does not have. Sections carry no comments.
 */
export function keepsPastedComment(
  id: string,
  target: EditTarget | null,
  comments: Pick<CommentStoreState, 'sceneComments'>,
  idsInDocument: ReadonlySet<string>,
): boolean {
  if (target?.kind !== 'scene') return false;
  const found = findComment(comments, id);
  if (!found) return false;
  if (found.sceneId === target.id) return !idsInDocument.has(id);
  return !found.record.attached;
}

function filterFragment(fragment: Fragment, keep: (id: string) => boolean): Fragment {
  const nodes: PMNode[] = [];
  fragment.forEach((node) => {
    if (node.isText) {
      const marks = node.marks.filter((mark) => {
        const id = commentIdOf(mark);
        return id === null || keep(id);
      });
      nodes.push(marks.length === node.marks.length ? node : node.mark(marks));
    } else {
      nodes.push(node.copy(filterFragment(node.content, keep)));
    }
  });
  return Fragment.fromArray(nodes);
}

export function filterPastedComments(
  slice: Slice,
  view: EditorView,
  target: EditTarget | null,
): Slice {
  const comments = useCommentStore.getState();
  // A passage dragged within this document leaves its place in the same step: it moves.
  const present = view.dragging?.move ? new Set<string>() : commentIdsIn(view.state.doc);
  const content = filterFragment(slice.content, (id) =>
    keepsPastedComment(id, target, comments, present),
  );
  return new Slice(content, slice.openStart, slice.openEnd);
}

/**
 * Takes this comment's mark off every run that carries it, as one undoable step. Other
 * comments' marks stay, even inside the passage.
 */
export function removeCommentMarks(editor: Editor, id: string): boolean {
  const { state } = editor;
  const tr = state.tr;
  state.doc.descendants((node, pos) => {
    if (!node.isText) return;
    for (const mark of node.marks) {
      if (commentIdOf(mark) === id) tr.removeMark(pos, pos + node.nodeSize, mark);
    }
  });
  if (!tr.docChanged) return false;
  editor.view.dispatch(tr);
  return true;
}

/**
 * Opens a comment's popover: a click on its span makes it active. A span that has no record
 * (pasted from elsewhere, or its record lost) gets one, so it opens as a new comment and can
 * be removed.
 */
export async function openCommentAt(id: string, target: EditTarget | null): Promise<void> {
  const store = useCommentStore.getState();
  try {
    if (!findComment(store, id)) {
      if (target?.kind !== 'scene') return;
      await addComment(target.id, id);
    } else {
      await setActiveComment(id);
    }
    store.setNotice(null);
  } catch (error) {
    store.setNotice(errorMessage(error));
  }
}

/** The class a resolved comment's spans carry in the editor: they are drawn paler. */
export const RESOLVED_COMMENT_CLASS = 'is-resolved';

function isResolved(state: Pick<CommentStoreState, 'sceneComments'>, id: string): boolean {
  return findComment(state, id)?.record.resolved === true;
}

/** Puts each comment span's resolved look in line with the comment store. */
export function markResolvedSpans(
  root: ParentNode,
  state: Pick<CommentStoreState, 'sceneComments'> = useCommentStore.getState(),
): void {
  for (const element of root.querySelectorAll('[data-comment-id]')) {
    const id = element.getAttribute('data-comment-id') ?? '';
    element.classList.toggle(RESOLVED_COMMENT_CLASS, isResolved(state, id));
  }
}

/**
 * A comment span drawn as the stored HTML has it, plus the resolved look from the store. The
 * look is the page's alone: it never reaches the content, and the editor does not read the
 * class change as an edit.
 */
function commentMarkView(mark: Mark): MarkView {
  const dom = document.createElement('span');
  const id = commentIdOf(mark) ?? '';
  dom.setAttribute('data-comment-id', id);
  dom.className = 'comment-highlight';
  dom.classList.toggle(RESOLVED_COMMENT_CLASS, isResolved(useCommentStore.getState(), id));
  return {
    dom,
    ignoreMutation: (mutation) =>
      mutation.type === 'attributes' &&
      mutation.target === dom &&
      mutation.attributeName === 'class',
  };
}

/** Comment spans in the editor: clicks open their popover, pastes keep only moving spans. */
export const CommentLayer = Extension.create<Record<string, never>, CommentLayerStorage>({
  name: 'commentLayer',
  addStorage() {
    return { target: null };
  },
  addProseMirrorPlugins() {
    const storage = this.storage;
    return [
      new Plugin({
        key: new PluginKey('commentLayer'),
        view: (view) => {
          const stop = useCommentStore.subscribe((next, previous) => {
            if (next.sceneComments !== previous.sceneComments) markResolvedSpans(view.dom, next);
          });
          return { destroy: stop };
        },
        props: {
          markViews: { comment: commentMarkView },
          transformPasted: (slice, view) => filterPastedComments(slice, view, storage.target),
          handleClick: (view, _pos, event) => {
            const element = event.target instanceof Element ? event.target : null;
            const span = element?.closest('[data-comment-id]');
            if (!span || !view.dom.contains(span)) return false;
            const id = span.getAttribute('data-comment-id');
            if (!id) return false;
            void openCommentAt(id, storage.target);
            return false;
          },
        },
      }),
    ];
  },
});

/** Tells an editor's comment layer what it shows. */
export function setCommentTarget(editor: Editor, target: EditTarget | null): void {
  const storage = (editor.storage as Partial<{ commentLayer: CommentLayerStorage }>).commentLayer;
  if (storage) storage.target = target;
}

export const POPOVER_WIDTH = 280;
const POPOVER_GAP = 8;
const WINDOW_MARGIN = 8;
/** About the popover's height; it opens below the span when that much room is not above. */
const POPOVER_ROOM = 190;

export interface PopoverPlace {
  left: number;
  /** The popover's bottom edge when above the span, its top edge when below. */
  top: number;
  below: boolean;
}

/** Centred 8 px above the span (below it near the top of the window), inside the window. */
export function popoverPlace(
  box: { left: number; top: number; bottom: number; width: number },
  windowWidth: number,
): PopoverPlace {
  const centre = box.left + box.width / 2;
  const left = Math.min(
    Math.max(WINDOW_MARGIN, centre - POPOVER_WIDTH / 2),
    Math.max(WINDOW_MARGIN, windowWidth - POPOVER_WIDTH - WINDOW_MARGIN),
  );
  if (box.top - POPOVER_GAP < POPOVER_ROOM) {
    return { left, top: box.bottom + POPOVER_GAP, below: true };
  }
  return { left, top: box.top - POPOVER_GAP, below: false };
}
