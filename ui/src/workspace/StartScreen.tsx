import { useEffect, useState } from 'react';
import { getRecentProjects, removeRecentProject } from '../bridge/files';
import type { RecentProject } from '../bridge/types';
import { menuItemShortcut } from '../shell/menuModel';
import { useAppStore } from '../stores/appStore';
import { useMenuStore } from '../stores/menuStore';
import { usePersistenceStore } from '../stores/persistenceStore';
import { folderName, shortenPath } from './paths';
import { openProject, reopenRecent, restoreFromArchive } from './projectActions';
import { useWorkspaceStore } from '../stores/workspaceStore';

function isRecent(value: unknown): value is RecentProject {
  return (
    typeof value === 'object' && value !== null && typeof (value as RecentProject).path === 'string'
  );
}

/** The four ways into a book, each named by the menu item whose shortcut it shows. */
const ACTIONS: readonly { menuId: string; title: string; run: () => void }[] = [
  {
    menuId: 'new_project',
    title: 'Create Project',
    run: () => {
      useWorkspaceStore.getState().openDialog('new-project');
    },
  },
  { menuId: 'open_project', title: 'Open Project', run: () => void openProject() },
  {
    menuId: 'import_manuscript',
    title: 'Import Manuscript',
    run: () => {
      useWorkspaceStore.getState().openDialog('import');
    },
  },
  {
    menuId: 'restore_from_archive',
    title: 'Restore from Archive',
    run: () => void restoreFromArchive(),
  },
];

/** A project that did not load: which one, and why, until another opens or it is closed. */
function LoadProblem() {
  const handle = usePersistenceStore((s) => s.projectHandle);
  const loadError = usePersistenceStore((s) => s.loadError);
  const tooltip = usePersistenceStore((s) => s.status.tooltip);
  if (!handle || !loadError) return null;
  return (
    <div className="start__problem" role="alert">
      <span className="start__problem-title">{folderName(handle)}</span>
      <span className="start__problem-text">{tooltip}</span>
    </div>
  );
}

/** The writing view without a project: what an author can do, and the books they had open. */
export function StartScreen({ version }: { version: string }) {
  const [recent, setRecent] = useState<RecentProject[]>([]);
  const table = useMenuStore((s) => s.table);
  const platform = useAppStore((s) => s.info?.platform ?? 'linux');
  const refresh = () => {
    getRecentProjects()
      .then((list) => {
        setRecent(Array.isArray(list) ? list.filter(isRecent) : []);
      })
      .catch((error: unknown) => {
        console.error('[start] Recent projects could not be read:', error);
        setRecent([]);
      });
  };
  useEffect(refresh, []);

  return (
    <section className="start" aria-labelledby="start-title">
      <div className="start__inner">
        <h1 className="start__title" id="start-title">
          Welcome to Folioforge
        </h1>
        <p className="start__lead">
          Open an existing project, create a new project, or import a manuscript to start shaping
          your story.
        </p>
        <p className="start__version" data-testid="app-version">
          Version {version}
        </p>
        <LoadProblem />
        <div className="start__actions">
          {ACTIONS.map((action) => {
            const shortcut = menuItemShortcut(table, action.menuId, platform);
            return (
              <button
                key={action.menuId}
                type="button"
                className="start__action"
                // The first-run checklist card points at the way to a first book.
                data-onboarding-target={action.menuId === 'import_manuscript' ? '' : undefined}
                onClick={action.run}
              >
                <span className="start__action-title">{action.title}</span>
                {shortcut ? <kbd className="start__action-keys">{shortcut}</kbd> : null}
              </button>
            );
          })}
        </div>
        {recent.length > 0 ? (
          <div className="start__recent">
            <h2 className="start__heading">Open Recent Projects</h2>
            <ul className="recent-list">
              {recent.map((entry) => (
                <li key={entry.path} className="recent-list__item">
                  <button
                    type="button"
                    className="recent-list__open"
                    onClick={() => void reopenRecent(entry.path)}
                  >
                    <span className="recent-list__title">
                      {entry.title ?? folderName(entry.path)}
                    </span>
                    <span className="recent-list__path">{shortenPath(entry.path, 2)}</span>
                  </button>
                  <button
                    type="button"
                    className="icon-button recent-list__remove"
                    title="Remove from recent projects"
                    aria-label="Remove from recent projects"
                    onClick={() => {
                      removeRecentProject(entry.path)
                        .catch((error: unknown) => {
                          console.error('[start] Could not remove the recent entry:', error);
                        })
                        .finally(refresh);
                    }}
                  >
                    ×
                  </button>
                </li>
              ))}
            </ul>
          </div>
        ) : null}
      </div>
    </section>
  );
}
