import { useEffect, useState } from 'react';
import { invoke } from '../bridge';
import { folderName, shortenPath } from './paths';
import { openProject, reopenRecent, restoreFromArchive } from './projectActions';
import { useWorkspaceStore } from './workspaceStore';

interface RecentProject {
  path: string;
  title?: string | null;
  lastOpened?: number;
}

function isRecent(value: unknown): value is RecentProject {
  return (
    typeof value === 'object' && value !== null && typeof (value as RecentProject).path === 'string'
  );
}

/** The writing view without a project: what an author can do, and the books they had open. */
export function StartScreen({ version }: { version: string }) {
  const [recent, setRecent] = useState<RecentProject[]>([]);
  const refresh = () => {
    invoke<unknown[]>('fileSystem.getRecentProjects', {})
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
          Start writing
        </h1>
        <p className="start__lead">Create a new book, or pick up where you left off.</p>
        <p className="start__version" data-testid="app-version">
          Version {version}
        </p>
        <div className="start__actions">
          <button
            type="button"
            className="start__action"
            onClick={() => {
              useWorkspaceStore.getState().openDialog('new-project');
            }}
          >
            <span className="start__action-title">New Project</span>
            <span className="start__action-hint">An empty book with its first chapter</span>
          </button>
          <button type="button" className="start__action" onClick={() => void openProject()}>
            <span className="start__action-title">Open Project</span>
            <span className="start__action-hint">A project folder on this computer</span>
          </button>
          <button type="button" className="start__action" onClick={() => void restoreFromArchive()}>
            <span className="start__action-title">Restore from Archive</span>
            <span className="start__action-hint">A project saved as a ZIP archive</span>
          </button>
          <button
            type="button"
            className="start__action"
            onClick={() => {
              useWorkspaceStore.getState().openDialog('import');
            }}
          >
            <span className="start__action-title">Import Manuscript</span>
            <span className="start__action-hint">
              Markdown, Word or EPUB files as a new project
            </span>
          </button>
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
                      invoke('fileSystem.removeRecentProject', { path: entry.path })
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
