import { usePersistenceStore } from '../stores/persistenceStore';
import { commentCount, useCommentStore } from '../stores/commentStore';
import { useEditorStore } from '../stores/editorStore';
import { useAppStore } from '../stores/appStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { useGoalsStore } from '../goals/goalsStore';
import { manuscriptFigure, sessionFigure } from '../goals/goalsText';
import './commentPanel.css';
import '../goals/goals.css';

/** Under the writing view: the save state, today's words against the goal, and the book's. */
export function StatusBar() {
  const status = usePersistenceStore((s) => s.status);
  const state = useEditorStore((s) => s.state);
  const scene = state?.scenes.find((s) => s.id === state.activeSceneId) ?? null;
  const goals = useGoalsStore();
  const session = sessionFigure(goals);
  const manuscript = manuscriptFigure(goals);
  const comments = useCommentStore((s) => commentCount(s));
  const unresolved = useCommentStore((s) => s.unresolvedCount);
  const commentsOpen = useWorkspaceStore((s) => s.panel === 'comments');
  const proofreadOpen = useWorkspaceStore((s) => s.panel === 'proofread');
  const proofreadKey = useAppStore((s) => s.info?.platform) === 'macos' ? '⌘⌥G' : 'Ctrl+Alt+G';
  const tone =
    status.label === 'Load error' || status.label === 'Save error'
      ? 'error'
      : status.label === 'Saved'
        ? 'calm'
        : 'busy';
  return (
    <footer className="status-bar" aria-label="Status">
      <span
        className={`status-bar__state status-bar__state--${tone}`}
        title={status.tooltip}
        data-testid="save-status"
      >
        <span className="status-bar__dot" aria-hidden="true" />
        {status.label}
      </span>
      <span className="status-bar__spacer" />
      {state?.projectId && session ? (
        <span
          className={`status-bar__count status-bar__count--session${
            session.met ? ' status-bar__session--met' : ''
          }`}
          title={session.tooltip}
          data-testid="session-words"
        >
          {session.text}
        </span>
      ) : null}
      {state?.projectId && manuscript ? (
        <span
          className="status-bar__count status-bar__count--session"
          data-testid="manuscript-words"
        >
          {manuscript}
        </span>
      ) : null}
      {state?.projectId ? (
        <button
          type="button"
          className="status-bar__count status-bar__comments"
          title={`${unresolved.toLocaleString()} unresolved`}
          aria-pressed={commentsOpen}
          onClick={() => {
            useWorkspaceStore.getState().togglePanel('comments');
          }}
        >
          {comments.toLocaleString()} {comments === 1 ? 'comment' : 'comments'}
        </button>
      ) : null}
      {scene ? (
        <button
          type="button"
          className="status-bar__count status-bar__proofread"
          aria-pressed={proofreadOpen}
          onClick={() => {
            useWorkspaceStore.getState().togglePanel('proofread');
          }}
        >
          {`Proofread: ${proofreadOpen ? 'On' : 'Off'} (${proofreadKey})`}
        </button>
      ) : null}
    </footer>
  );
}
