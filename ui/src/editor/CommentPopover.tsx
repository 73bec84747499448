import type { Editor } from '@tiptap/react';
import { useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import {
  clearActiveComment,
  deleteComment,
  resolveComment,
  unresolveComment,
  updateComment,
} from '../bridge/comments';
import { errorMessage } from '../bridge/errors';
import { findComment, useCommentStore } from '../stores/commentStore';
import { POPOVER_WIDTH, popoverPlace, removeCommentMarks, type PopoverPlace } from './comments';
import './comments.css';

export interface CommentPopoverProps {
  editor: Editor;
  /** The scene the editor shows; the popover opens only on this scene's comments. */
  sceneId: string;
  /** Sends the editor's pending text, so the core sees a mark removal before the delete. */
  flush: () => Promise<void>;
}

function firstSpan(editor: Editor, id: string): Element | null {
  if (editor.isDestroyed) return null;
  for (const element of editor.view.dom.querySelectorAll('[data-comment-id]')) {
    if (element.getAttribute('data-comment-id') === id) return element;
  }
  return null;
}

/** The popover of the active comment, above the first span that carries its id. */
export function CommentPopover({ editor, sceneId, flush }: CommentPopoverProps) {
  const activeId = useCommentStore((s) => s.activeCommentId);
  const sceneComments = useCommentStore((s) => s.sceneComments);
  const found = activeId ? findComment({ sceneComments }, activeId) : null;
  const notice = useCommentStore((s) => s.notice);
  const [, setTick] = useState(0);

  // The span appears with the editor's next transaction (a new comment's mark) and moves as
  // the page scrolls.
  useEffect(() => {
    const again = () => {
      setTick((n) => n + 1);
    };
    editor.on('transaction', again);
    window.addEventListener('scroll', again, true);
    window.addEventListener('resize', again);
    return () => {
      editor.off('transaction', again);
      window.removeEventListener('scroll', again, true);
      window.removeEventListener('resize', again);
    };
  }, [editor]);

  const span = activeId && found?.sceneId === sceneId ? firstSpan(editor, activeId) : null;
  const place = span ? popoverPlace(span.getBoundingClientRect(), window.innerWidth) : null;

  if (!activeId || !found || found.sceneId !== sceneId || !span || !place) {
    return notice ? (
      <div className="comment-notice" role="alert">
        {notice}
        <button
          type="button"
          aria-label="Dismiss"
          onClick={() => {
            useCommentStore.getState().setNotice(null);
          }}
        >
          {'\u00d7'}
        </button>
      </div>
    ) : null;
  }
  // Outside the editor's own element, so its context menu, wheel and key handling stay out.
  return createPortal(
    <CommentCard
      key={activeId}
      editor={editor}
      sceneId={sceneId}
      flush={flush}
      place={place}
      id={activeId}
      text={found.record.text}
      resolved={found.record.resolved}
    />,
    document.body,
  );
}

interface CardProps extends CommentPopoverProps {
  place: PopoverPlace;
  id: string;
  text: string;
  resolved: boolean;
}

function CommentCard({ editor, sceneId, flush, place, id, text, resolved }: CardProps) {
  const ref = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLTextAreaElement>(null);
  const [draft, setDraft] = useState(text);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    field.current?.focus();
  }, []);

  const close = () => {
    void clearActiveComment().catch((error: unknown) => {
      setFailure(errorMessage(error));
    });
  };
  const attempt = (action: () => Promise<unknown>) => {
    action()
      .then(() => {
        setFailure(null);
      })
      .catch((error: unknown) => {
        setFailure(errorMessage(error));
      });
  };
  const save = () => {
    attempt(async () => {
      await updateComment(sceneId, id, { text: draft });
      await clearActiveComment();
    });
  };
  const remove = () => {
    attempt(async () => {
      removeCommentMarks(editor, id);
      await flush();
      await deleteComment(sceneId, id);
    });
  };

  // A click anywhere else closes without storing the text. The span's own click reopens it.
  useEffect(() => {
    const onPointer = (event: MouseEvent) => {
      const target = event.target instanceof Node ? event.target : null;
      if (!target || ref.current?.contains(target)) return;
      const span = target instanceof Element ? target.closest('[data-comment-id]') : null;
      if (span?.getAttribute('data-comment-id') === id) return;
      close();
    };
    document.addEventListener('mousedown', onPointer);
    return () => {
      document.removeEventListener('mousedown', onPointer);
    };
  }, [id]);

  const title = text === '' ? 'New Comment' : 'Comment';
  return (
    <div
      ref={ref}
      className={`comment-popover${place.below ? ' comment-popover--below' : ''}`}
      role="dialog"
      aria-label={title}
      style={{ left: place.left, top: place.top, width: POPOVER_WIDTH }}
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          // Escape closes this popover only, not whatever else the window would close.
          event.preventDefault();
          event.stopPropagation();
          close();
        } else if (event.key === 'Enter' && (event.metaKey || event.ctrlKey)) {
          event.preventDefault();
          save();
        }
      }}
    >
      <div className="comment-popover__header">
        <span className="comment-popover__title">{title}</span>
        {text !== '' && (
          <button
            type="button"
            className={`comment-popover__icon${resolved ? ' is-active' : ''}`}
            title={resolved ? 'Unresolve' : 'Resolve'}
            aria-label={resolved ? 'Unresolve' : 'Resolve'}
            onClick={() => {
              attempt(() => (resolved ? unresolveComment : resolveComment)(sceneId, id));
            }}
          >
            {'\u2713'}
          </button>
        )}
        <button
          type="button"
          className="comment-popover__icon"
          title="Delete comment"
          aria-label="Delete comment"
          onClick={remove}
        >
          <TrashIcon />
        </button>
        <button
          type="button"
          className="comment-popover__icon"
          title="Close"
          aria-label="Close"
          onClick={close}
        >
          {'\u00d7'}
        </button>
      </div>
      <textarea
        ref={field}
        className="comment-popover__field"
        placeholder="Add a note..."
        aria-label="Comment text"
        value={draft}
        rows={3}
        onChange={(event) => {
          setDraft(event.target.value);
        }}
      />
      {failure && (
        <div className="comment-popover__error" role="alert">
          {failure}
        </div>
      )}
      <div className="comment-popover__footer">
        <span className="comment-popover__hint">⌘↵ to save</span>
        <button type="button" className="comment-popover__save" onClick={save}>
          Save
        </button>
      </div>
    </div>
  );
}

function TrashIcon() {
  return (
    <svg width="14" height="14" viewBox="0 0 16 16" aria-hidden="true" fill="none">
      <path
        d="M3 4h10M6.5 4V2.5h3V4M4.5 4l.6 9.5h5.8l.6-9.5M7 6.5v5M9 6.5v5"
        stroke="currentColor"
        strokeWidth="1.3"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}
