import { useMemo, useState } from 'react';
import { deleteComment, setActiveComment } from '../bridge/comments';
import { setActiveChapter, setActiveScene } from '../bridge/editor';
import { errorMessage } from '../bridge/errors';
import { useEditorHandle } from '../editor/handle';
import { parseContent } from '../editor/schema/load';
import { useCommentStore } from '../stores/commentStore';
import { useEditorStore } from '../stores/editorStore';
import { commentPassages, contentSchema, panelGroups } from './commentGroups';
import '../editor/comments.css';
import './commentPanel.css';

const passagesOfContent = (content: string) =>
  commentPassages(parseContent(content, contentSchema()));

/** Every comment of the book: by scene with its passage, resolved ones paler, the detached last. */
export function CommentPanel() {
  const state = useEditorStore((s) => s.state);
  const sceneComments = useCommentStore((s) => s.sceneComments);
  const activeSelection = useEditorHandle((s) => s.activeSelection);
  const [failure, setFailure] = useState<string | null>(null);
  const groups = useMemo(
    () => (state ? panelGroups(state, sceneComments, passagesOfContent) : null),
    [state, sceneComments],
  );
  if (!state || !groups) return null;

  const attempt = (action: () => Promise<unknown>) => {
    action()
      .then(() => {
        setFailure(null);
      })
      .catch((error: unknown) => {
        setFailure(errorMessage(error));
      });
  };
  const open = (sceneId: string, id: string) => {
    attempt(async () => {
      const scene = state.scenes.find((s) => s.id === sceneId);
      if (scene?.chapterId && scene.chapterId !== state.activeChapterId) {
        await setActiveChapter(scene.chapterId);
      }
      if (state.activeSceneId !== sceneId || state.activeSectionId) await setActiveScene(sceneId);
      await setActiveComment(id);
    });
  };
  // The selection it attaches to must be text in the open scene.
  const canAttach =
    state.activeSceneId !== null &&
    !state.activeSectionId &&
    activeSelection.sceneId === state.activeSceneId &&
    activeSelection.selectionRange !== null;
  const attach = (id: string) => {
    const editor = useEditorHandle.getState().editor;
    if (!editor || editor.state.selection.empty) {
      setFailure('Select the passage to attach the comment to first.');
      return;
    }
    editor.chain().focus().setComment(id).run();
    setFailure(null);
  };

  const empty = groups.scenes.length === 0 && groups.detached.length === 0;
  return (
    <div className="comment-panel">
      {failure && (
        <div className="comment-panel__error" role="alert">
          {failure}
        </div>
      )}
      {empty && <p className="comment-panel__empty">No comments yet.</p>}
      {groups.scenes.map((scene) => (
        <section key={scene.sceneId} className="comment-panel__scene">
          <h3 className="comment-panel__heading">{scene.title}</h3>
          <ul className="comment-panel__list">
            {scene.entries.map(({ record, passage }) => (
              <li
                key={record.id}
                className={`comment-panel__item${record.resolved ? ' comment-panel__item--resolved' : ''}`}
                data-comment-row={record.id}
              >
                <button
                  type="button"
                  className="comment-panel__open"
                  onClick={() => {
                    open(scene.sceneId, record.id);
                  }}
                >
                  <span className="comment-panel__passage">{passage}</span>
                  <span className="comment-panel__text">{record.text || 'Empty comment'}</span>
                </button>
              </li>
            ))}
          </ul>
        </section>
      ))}
      {groups.detached.length > 0 && (
        <section className="comment-panel__scene comment-panel__detached">
          <h3 className="comment-panel__heading">Detached</h3>
          <ul className="comment-panel__list">
            {groups.detached.map(({ sceneId, sceneTitle, record }) => (
              <li
                key={record.id}
                className={`comment-panel__item${record.resolved ? ' comment-panel__item--resolved' : ''}`}
                data-comment-row={record.id}
              >
                <span className="comment-panel__text">{record.text || 'Empty comment'}</span>
                <span className="comment-panel__from">{sceneTitle}</span>
                <span className="comment-panel__actions">
                  <button
                    type="button"
                    disabled={!canAttach}
                    title={canAttach ? undefined : 'Select text in a scene first'}
                    onMouseDown={(event) => {
                      event.preventDefault();
                    }}
                    onClick={() => {
                      attach(record.id);
                    }}
                  >
                    Attach to selection
                  </button>
                  <button
                    type="button"
                    onClick={() => {
                      attempt(() => deleteComment(sceneId, record.id));
                    }}
                  >
                    Delete comment
                  </button>
                </span>
              </li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}
