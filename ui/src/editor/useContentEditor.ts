import { useEditor, type Editor } from '@tiptap/react';
import { EditorState, TextSelection } from '@tiptap/pm/state';
import { useEffect, useLayoutEffect, useMemo, useState, type RefObject } from 'react';
import { updateSceneContent, updateSceneCursorPos, updateSectionContent } from '../bridge/editor';
import { setCommentTarget } from './comments';
import { isCoreContentStep, keepsEditorContent } from './coreContent';
import { EditBuffer, type EditSink, type EditTarget } from './editBuffer';
import { editorExtensions } from './extensions';
import { registerEditBuffer } from './flush';
import { writeContentHtml } from './schema';
import { parseContent } from './schema/load';
import { editorWordCount } from './wordCount';
import type { ScrollDirection } from './continuousScroll';

/** A continuous-scroll move in progress: the scene it goes to and from which side. */
let pendingMove: { sceneId: string; direction: ScrollDirection } | null = null;

export function announceContinuousMove(sceneId: string, direction: ScrollDirection): void {
  pendingMove = { sceneId, direction };
}

function takeMove(sceneId: string | undefined): ScrollDirection | null {
  const move = pendingMove;
  pendingMove = null;
  return move && move.sceneId === sceneId ? move.direction : null;
}

const KNOWN_LIMIT = 20;

export interface ContentEditorOptions {
  kind: 'main' | 'reference';
  target: EditTarget | null;
  /** The stored content of the target, from the mirror. */
  content: string | null;
  lastCursorPos: number | null;
  editable: boolean;
  scrollRef: RefObject<HTMLElement | null>;
  /** Called on every selection change outside loading. */
  onSelection?: (editor: Editor) => void;
}

class LiveValues {
  loading = true;
  known: string[] = [];
  /** The stored content the document was last loaded from. */
  shown: string | null = null;
  onSelection: ((editor: Editor) => void) | undefined;

  constructor(
    public target: EditTarget | null,
    public content: string | null,
    public caret: number | null,
  ) {}

  update(
    target: EditTarget | null,
    content: string | null,
    caret: number | null,
    onSelection: ((editor: Editor) => void) | undefined,
  ): void {
    this.target = target;
    this.content = content;
    this.caret = caret;
    this.onSelection = onSelection;
  }

  setLoading(loading: boolean): void {
    this.loading = loading;
  }

  markShown(): void {
    this.shown = this.content;
  }

  /** Content this editor has sent and whose echo has not come back yet. */
  remember(html: string): void {
    this.known.push(html);
    if (this.known.length > KNOWN_LIMIT) this.known.shift();
  }

  resetKnown(): void {
    this.known = [];
  }
}

const clamp = (value: number, low: number, high: number) =>
  Math.max(low, Math.min(high, Math.max(low, value)));

/**
 * One editor bound to one scene or section: opens its content without reporting an edit,
 * writes changes back through a buffer, remembers the caret, and reloads when the stored
 * content changes from elsewhere (a restored snapshot, a replace across the manuscript).
 */
export function useContentEditor(options: ContentEditorOptions) {
  const { kind, target, content, lastCursorPos, editable, scrollRef } = options;
  // Values the editor's callbacks read when they run, not when they were created.
  const [live] = useState(() => new LiveValues(target, content, lastCursorPos));
  useLayoutEffect(() => {
    live.update(target, content, lastCursorPos, options.onSelection);
  });

  const buffer = useMemo(() => {
    const sink: EditSink = {
      sendContent: async (to, html, wordCount) => {
        live.remember(html);
        const update = to.kind === 'scene' ? updateSceneContent : updateSectionContent;
        await update(to.id, html, wordCount);
      },
      sendCaret: async (sceneId, position) => {
        await updateSceneCursorPos(sceneId, position);
      },
    };
    return new EditBuffer(sink, (doc) => ({
      content: writeContentHtml(doc),
      wordCount: editorWordCount(doc),
    }));
  }, [live]);

  useEffect(() => {
    const unregister = registerEditBuffer(buffer);
    return () => {
      unregister();
      buffer.flush().catch((error: unknown) => {
        console.error('[editor] Saving the text into the manuscript failed:', error);
      });
    };
  }, [buffer]);

  const editor = useEditor({
    // The page's policy refuses injected style elements; editor.css carries these rules.
    injectCSS: false,
    extensions: editorExtensions(kind),
    editable,
    editorProps: {
      attributes: { spellcheck: 'false', class: 'content-editor' },
    },
    onUpdate: ({ editor: ed, transaction }) => {
      const to = live.target;
      if (live.loading || !to || !transaction.docChanged || isCoreContentStep(transaction)) return;
      buffer.noteChange(to, ed.state.doc);
    },
    onSelectionUpdate: ({ editor: ed }) => {
      if (live.loading) return;
      const to = live.target;
      if (to?.kind === 'scene' && kind === 'main') {
        buffer.noteCaret(to.id, ed.state.selection.from);
      }
      live.onSelection?.(ed);
    },
  });

  // Until the stored text is known, a key typed here would replace it when sent.
  const canEdit = editable && content !== null;
  useEffect(() => {
    editor.setEditable(canEdit);
  }, [editor, canEdit]);

  useLayoutEffect(() => {
    setCommentTarget(editor, target);
  }, [editor, target]);

  const load = (keepSelection: boolean) => {
    live.markShown();
    const html = live.content ?? '';
    const doc = parseContent(html, editor.schema);
    const previous = editor.state.selection;
    const state = EditorState.create({ doc, plugins: editor.state.plugins });
    editor.view.updateState(state);
    live.resetKnown();
    if (keepSelection) {
      const size = doc.content.size;
      const from = clamp(previous.from, 1, Math.max(1, size - 1));
      editor.view.dispatch(
        editor.state.tr
          .setSelection(TextSelection.near(doc.resolve(from)))
          .setMeta('addToHistory', false),
      );
    }
  };

  /** Takes stored content that changed since the document was loaded or last sent. */
  const takeStoredContent = () => {
    const stored = live.content;
    if (live.loading || stored === null || editor.isDestroyed) return;
    // The echo of a send of ours: it and every older send have arrived.
    const echoed = live.known.indexOf(stored);
    if (echoed >= 0) {
      live.known.splice(0, echoed + 1);
      return;
    }
    if (buffer.hasPendingContent()) return;
    if (kind === 'main' && keepsEditorContent(live.target?.id, stored)) return;
    // Anything else is a change from elsewhere (a restored snapshot may bring back text this
    // editor showed before), unless the document already says the same.
    if (writeContentHtml(editor.state.doc) === stored) return;
    live.setLoading(true);
    load(true);
    live.setLoading(false);
  };

  const targetKey = target ? `${target.kind}:${target.id}` : '';
  useLayoutEffect(() => {
    if (editor.isDestroyed) return;
    buffer.flush().catch((error: unknown) => {
      console.error('[editor] Saving the text into the manuscript failed:', error);
    });
    live.setLoading(true);
    load(false);
    const direction = takeMove(live.target?.id);
    const frame = requestAnimationFrame(() => {
      if (editor.isDestroyed) return;
      const { doc } = editor.state;
      const size = doc.content.size;
      const area = scrollRef.current;
      const place = (position: number) => {
        const at = clamp(position, 1, Math.max(1, size - 1));
        editor.view.dispatch(
          editor.state.tr
            .setSelection(TextSelection.near(doc.resolve(at)))
            .setMeta('addToHistory', false),
        );
      };
      if (direction) {
        place(direction === 'forward' ? 1 : size - 1);
        if (editable) editor.view.dom.focus({ preventScroll: true });
        if (area) area.scrollTop = direction === 'forward' ? 0 : area.scrollHeight;
      } else if (typeof live.caret === 'number' && kind === 'main') {
        place(live.caret);
        if (editable) editor.view.dom.focus({ preventScroll: true });
        centreCaret(editor, area);
      } else {
        place(1);
        if (area) area.scrollTop = 0;
      }
      live.setLoading(false);
      // Content that arrived while the scene was opening was not taken then: take it now, or
      // the editor would show the text it opened with and a key would write that back.
      if (live.content !== live.shown) takeStoredContent();
    });
    return () => {
      cancelAnimationFrame(frame);
      live.setLoading(false);
    };
    // Loading happens when the open item changes, not when its stored content echoes back.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor, targetKey]);

  useEffect(() => {
    takeStoredContent();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [content]);

  return { editor, buffer };
}

/** Scrolls so the caret sits at the vertical middle of the text area. */
export function centreCaret(editor: Editor, area: HTMLElement | null): void {
  if (!area) return;
  try {
    const coords = editor.view.coordsAtPos(editor.state.selection.head);
    const box = area.getBoundingClientRect();
    area.scrollTop += coords.top - box.top - area.clientHeight / 2;
  } catch {
    // No layout (hidden pane): nothing to centre.
  }
}
