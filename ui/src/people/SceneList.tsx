import { navigateToView, setActiveChapter, setActiveScene } from '../bridge/editor';
import { useEditorStore } from '../stores/editorStore';
import type { Scene } from '../stores/editorTypes';
import { scenesByChapter } from './sceneGroups';

const report = (error: unknown) => {
  console.error('[people]', error);
};

async function openScene(scene: Scene): Promise<void> {
  if (scene.chapterId) await setActiveChapter(scene.chapterId);
  await setActiveScene(scene.id);
  await navigateToView('write');
}

/** The scenes a record is used in, by chapter; each opens in the editor. */
export function SceneList({ uses }: { uses: (scene: Scene) => boolean }) {
  const state = useEditorStore((s) => s.state);
  const groups = state ? scenesByChapter(state, uses) : [];
  if (!groups.length) return <p className="people__empty">Not used in any scenes</p>;
  return (
    <div className="people__scenes">
      {groups.map((group) => (
        <div key={group.chapterId ?? 'unassigned'} className="people__scene-group">
          <h4 className="people__scene-chapter">{group.title}</h4>
          <ul>
            {group.scenes.map((scene) => (
              <li key={scene.id}>
                <button
                  type="button"
                  className="people__scene"
                  onClick={() => void openScene(scene).catch(report)}
                >
                  {scene.title || 'Untitled Scene'}
                </button>
              </li>
            ))}
          </ul>
        </div>
      ))}
    </div>
  );
}
