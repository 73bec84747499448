import { useEffect, useRef, type PointerEvent as ReactPointerEvent } from 'react';
import { SceneEditor } from '../editor';
import { Inspector } from '../inspector';
import { ExportDialog } from '../export/ExportDialog';
import { FindBar } from '../find/FindBar';
import { toggleFindBar } from '../find/findActions';
import { ImportDialog } from '../import/ImportDialog';
import { AddToNotebookDialog } from '../notebook/AddToNotebookDialog';
import { NotebookView } from '../notebook/NotebookView';
import { ManuscriptTree } from '../tree';
import { SeriesMenu } from '../series/SeriesMenu';
import { useDialogStore } from '../stores/dialogStore';
import { useEditorStore } from '../stores/editorStore';
import { useFindStore } from '../stores/findStore';
import { usePersistenceStore } from '../stores/persistenceStore';
import { EDITOR_WIDTHS, usePreferences } from './preferences';
import './workspace.css';
import { GuidancePanel } from './GuidancePanel';
import { GoalsPanel } from '../goals/GoalsPanel';
import { RewritePanel } from '../rewrite/RewritePanel';
import { CompletionCard } from '../welcome/CompletionCard';
import { useOnboardingStore } from '../welcome/onboardingStore';
import { Welcome } from '../welcome/Welcome';
import { QuickOpen } from './QuickOpen';
import { ensureRailItems, shownView, useRailItems, visibleRailItems } from './rail';
import { CharactersView } from '../people/CharactersView';
import { LocationsView } from '../people/LocationsView';
import { StructureDrawer } from '../people/StructureDrawer';
import { CommentPanel } from './CommentPanel';
import { ProofreadCount, ProofreadPanel } from '../proofread/ProofreadPanel';
import { SnapshotPanel } from './SnapshotPanel';
import { useSplitPane } from './splitPane';
import { SplitView } from './SplitView';
import { StartScreen } from './StartScreen';
import { StatusBar } from './StatusBar';
import {
  clamp,
  PANEL_TITLES,
  panelShows,
  SIDEBAR_LIMITS,
  useWorkspaceStore,
  type PanelId,
} from '../stores/workspaceStore';
import {
  goBack,
  goForward,
  setActiveRailItem,
  setDrawerOpen,
  setFocusHighlight,
  setSidebarWidth,
  setTypewriterScrolling,
} from '../bridge/editor';

const RAIL_WIDTH = 64;

const report = (error: unknown) => {
  console.error('[workspace]', error);
};

/** Each rail item's icon (24-unit strokes); an item without one gets the page icon. */
const PAGE_ICON = 'M6 4h9l3 3v13H6z M9 10h6 M9 14h6 M9 18h4';
const RAIL_ICONS: Partial<Record<string, string>> = {
  write: PAGE_ICON,
  organize: 'M4 5h7v6H4z M13 5h7v6h-7z M4 13h7v6H4z M13 13h7v6h-7z',
  insights: 'M5 19V11 M10 19V6 M15 19v-5 M20 19V9',
  notebook: 'M7 4h11v16H7z M4 8h3 M4 12h3 M4 16h3',
  style: 'M12 4l2.4 5 5.6.8-4 3.9.9 5.5-4.9-2.6-4.9 2.6.9-5.5-4-3.9 5.6-.8z',
  marketing: 'M4 10v4l11 5V5z M15 8h3a2 2 0 0 1 0 8h-3',
};

function RailIcon({ path }: { path: string }) {
  return (
    <svg viewBox="0 0 24 24" width="22" height="22" aria-hidden="true">
      <path
        d={path}
        fill="none"
        stroke="currentColor"
        strokeWidth="1.6"
        strokeLinejoin="round"
        strokeLinecap="round"
      />
    </svg>
  );
}

function useDrag(onMove: (dx: number) => void, onEnd?: () => void) {
  const start = useRef<{ x: number } | null>(null);
  return (event: ReactPointerEvent<HTMLDivElement>) => {
    start.current = { x: event.clientX };
    const target = event.currentTarget;
    target.setPointerCapture(event.pointerId);
    const move = (e: PointerEvent) => {
      if (start.current) onMove(e.clientX - start.current.x);
    };
    const up = () => {
      start.current = null;
      target.removeEventListener('pointermove', move);
      target.removeEventListener('pointerup', up);
      onEnd?.();
    };
    target.addEventListener('pointermove', move);
    target.addEventListener('pointerup', up);
  };
}

function Rail({ activeRailItem, drawerOpen }: { activeRailItem: string; drawerOpen: boolean }) {
  const openDialog = useWorkspaceStore((s) => s.openDialog);
  const panel = useWorkspaceStore((s) => s.panel);
  const table = useRailItems((s) => s.items);
  useEffect(() => {
    void ensureRailItems();
  }, []);
  const items = visibleRailItems(table ?? []);
  return (
    <nav className="rail" aria-label="Workspace">
      {items.map((item) => (
        <button
          key={item.id}
          type="button"
          className={`rail__item${activeRailItem === item.id ? ' is-active' : ''}`}
          title={item.label}
          aria-pressed={activeRailItem === item.id}
          onClick={() => {
            // The active item toggles its drawer; another item is chosen with its drawer open.
            if (activeRailItem === item.id && item.hasDrawer) {
              void setDrawerOpen(!drawerOpen).catch(report);
            } else {
              void setActiveRailItem(item.id).catch(report);
            }
          }}
        >
          <RailIcon path={RAIL_ICONS[item.id] ?? PAGE_ICON} />
          <span className="rail__label">{item.label}</span>
        </button>
      ))}
      <span className="rail__spacer" />
      <button
        type="button"
        className={`rail__item${panel === 'guidance' ? ' is-active' : ''}`}
        title="Guidance"
        aria-pressed={panel === 'guidance'}
        onClick={() => {
          useWorkspaceStore.getState().togglePanel('guidance');
        }}
      >
        <RailIcon path="M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18z M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.6.3-1 .9-1 1.6V14 M12 17.2v.1" />
        <span className="rail__label">Guidance</span>
      </button>
      <button
        type="button"
        className="rail__item"
        title="Send Feedback"
        onClick={() => {
          useDialogStore.getState().openDialog('feedback');
        }}
      >
        <svg viewBox="0 0 24 24" width="22" height="22" aria-hidden="true">
          <path
            d="M4 5h16v11H9l-5 4z"
            fill="none"
            stroke="currentColor"
            strokeWidth="1.6"
            strokeLinejoin="round"
          />
        </svg>
        <span className="rail__label">Feedback</span>
      </button>
      <button
        type="button"
        className="rail__item"
        title="Settings"
        onClick={() => {
          openDialog('settings', 'project');
        }}
      >
        <svg viewBox="0 0 24 24" width="22" height="22" aria-hidden="true">
          <circle cx="12" cy="12" r="3.2" fill="none" stroke="currentColor" strokeWidth="1.6" />
          <path
            d="M12 3v3M12 18v3M3 12h3M18 12h3M5.6 5.6l2.1 2.1M16.3 16.3l2.1 2.1M5.6 18.4l2.1-2.1M16.3 7.7l2.1-2.1"
            stroke="currentColor"
            strokeWidth="1.6"
            strokeLinecap="round"
          />
        </svg>
        <span className="rail__label">Settings</span>
      </button>
    </nav>
  );
}

function AppBar({ title }: { title: string }) {
  const quickOpen = useWorkspaceStore((s) => s.quickOpen);
  const setQuickOpen = useWorkspaceStore((s) => s.setQuickOpen);
  const panel = useWorkspaceStore((s) => s.panel);
  const togglePanel = useWorkspaceStore((s) => s.togglePanel);
  const focusMode = useWorkspaceStore((s) => s.focusMode);
  const hidden = usePreferences((s) => s.hiddenToolbarButtons);
  const toolbarVisible = useWorkspaceStore((s) => s.toolbarVisible);
  const state = useEditorStore((s) => s.state);
  const canBack = state?.navigation.canGoBack ?? false;
  const canForward = state?.navigation.canGoForward ?? false;
  const split = useSplitPane((s) => s.isOpen);
  const findOpen = useFindStore((s) => s.state.isOpen);
  return (
    <header className="app-bar">
      <div className="app-bar__nav">
        <button
          type="button"
          className="icon-button"
          title="Go Back"
          aria-label="Go Back"
          disabled={!canBack}
          onClick={() => void goBack().catch(report)}
        >
          ‹
        </button>
        <button
          type="button"
          className="icon-button"
          title="Go Forward"
          aria-label="Go Forward"
          disabled={!canForward}
          onClick={() => void goForward().catch(report)}
        >
          ›
        </button>
      </div>
      <SeriesMenu />
      <div className="app-bar__title" title={title}>
        {title}
      </div>
      <div className="app-bar__search">
        {quickOpen ? (
          <QuickOpen
            onClose={() => {
              setQuickOpen(false);
            }}
          />
        ) : (
          <button
            type="button"
            className="search-box"
            onClick={() => {
              setQuickOpen(true);
            }}
          >
            Jump to scene, chapter, character…
          </button>
        )}
      </div>
      <div className="app-bar__tools" hidden={!toolbarVisible}>
        {!hidden.includes('typewriter') && state ? (
          <button
            type="button"
            className={`tool-button${state.typewriterScrolling ? ' is-on' : ''}`}
            aria-pressed={state.typewriterScrolling}
            onClick={() => void setTypewriterScrolling(!state.typewriterScrolling).catch(report)}
          >
            Typewriter
          </button>
        ) : null}
        {!hidden.includes('highlight') && state ? (
          <button
            type="button"
            className={`tool-button${state.focusHighlight !== 'off' ? ' is-on' : ''}`}
            title="Focus highlight: paragraph or sentence dimming"
            onClick={() => {
              const next =
                state.focusHighlight === 'off'
                  ? 'paragraph'
                  : state.focusHighlight === 'paragraph'
                    ? 'sentence'
                    : 'off';
              void setFocusHighlight(next).catch(report);
            }}
          >
            Highlight{state.focusHighlight !== 'off' ? `: ${state.focusHighlight}` : ''}
          </button>
        ) : null}
        {!hidden.includes('focus') ? (
          <button
            type="button"
            className={`tool-button${focusMode ? ' is-on' : ''}`}
            aria-pressed={focusMode}
            onClick={() => {
              useWorkspaceStore.getState().toggleFocusMode();
            }}
          >
            Focus
          </button>
        ) : null}
        {!hidden.includes('split') ? (
          <button
            type="button"
            className={`tool-button${split ? ' is-on' : ''}`}
            aria-pressed={split}
            title="Split editor with reference pane"
            onClick={() => {
              useSplitPane.getState().toggle();
            }}
          >
            Split
          </button>
        ) : null}
        {!hidden.includes('find') && state?.activeView === 'write' ? (
          <button
            type="button"
            className={`tool-button${findOpen ? ' is-on' : ''}`}
            aria-pressed={findOpen}
            title="Find and replace"
            onClick={() => void toggleFindBar().catch(report)}
          >
            Find
          </button>
        ) : null}
        {!hidden.includes('goals') ? (
          <button
            type="button"
            className={`tool-button${panel === 'goals' ? ' is-on' : ''}`}
            aria-pressed={panel === 'goals'}
            title="Writing Goals"
            onClick={() => {
              togglePanel('goals');
            }}
          >
            Goals
          </button>
        ) : null}
        {!hidden.includes('snapshot') ? (
          <button
            type="button"
            className={`tool-button${panel === 'snapshots' ? ' is-on' : ''}`}
            aria-pressed={panel === 'snapshots'}
            onClick={() => {
              togglePanel('snapshots');
            }}
          >
            Snapshot
          </button>
        ) : null}
      </div>
    </header>
  );
}

function Editor() {
  const state = useEditorStore((s) => s.state);
  const width = EDITOR_WIDTHS[usePreferences((s) => s.editorWidth)];
  const split = useSplitPane((s) => s.isOpen);
  if (!state) return null;
  if (state.activeView === 'notebook') return <NotebookView />;
  const sceneId = state.activeSceneId;
  const sectionId = state.activeSectionId;
  const editor = sectionId ? (
    <SceneEditor key={`section:${sectionId}`} sectionId={sectionId} />
  ) : sceneId ? (
    <SceneEditor key={`scene:${sceneId}`} sceneId={sceneId} />
  ) : (
    <p className="editor-area__empty">Choose a scene in the manuscript to start writing.</p>
  );
  return (
    <div className="editor-area" style={{ ['--editor-width' as string]: `${width}px` }}>
      {split ? <SplitView primary={editor} /> : editor}
    </div>
  );
}

function PanelContent({ panel }: { panel: PanelId }) {
  const activeSceneId = useEditorStore((s) => s.state?.activeSceneId ?? null);
  const activeView = useEditorStore((s) => s.state?.activeView ?? 'write');
  switch (panel) {
    case 'snapshots':
      return <SnapshotPanel key={activeSceneId ?? 'none'} sceneId={activeSceneId} />;
    case 'details':
      return <Inspector />;
    case 'guidance':
      return <GuidancePanel view={activeView} />;
    case 'comments':
      return <CommentPanel />;
    case 'goals':
      return <GoalsPanel />;
    case 'proofread':
      return <ProofreadPanel />;
    case 'rewrite':
      return <RewritePanel />;
  }
}

/** Export needs the open book; import makes a new one and is offered with or without one. */
function BookDialogs({ projectOpen }: { projectOpen: boolean }) {
  const dialog = useWorkspaceStore((s) => s.dialog);
  const closeDialog = useWorkspaceStore((s) => s.closeDialog);
  if (dialog === 'export' && projectOpen) return <ExportDialog onClose={closeDialog} />;
  if (dialog === 'import') return <ImportDialog onClose={closeDialog} />;
  return null;
}

export function Workspace({ version }: { version: string }) {
  const state = useEditorStore((s) => s.state);
  const projectHandle = usePersistenceStore((s) => s.projectHandle);
  const loadFailed = usePersistenceStore((s) => Boolean(s.projectHandle && s.loadError));
  const panel = useWorkspaceStore((s) => s.panel);
  const panelWidth = useWorkspaceStore((s) => s.panelWidth);
  const focusMode = useWorkspaceStore((s) => s.focusMode);
  const showsWelcome = useOnboardingStore((s) => s.showsWelcome);
  const sidebarRef = useRef<number>(0);
  const panelRef = useRef<number>(0);
  const open = Boolean(projectHandle && state?.projectId);
  const shownPanel = panel && !focusMode && state && panelShows(panel, state) ? panel : null;

  const sidebarWidth = state?.sidebarWidth ?? 400;
  const drawerOpen = state?.drawerOpen ?? true;
  const sidebarCollapsed = state?.sidebarCollapsed ?? false;
  const showSidebar = open && !focusMode && !sidebarCollapsed && (state?.chapters.length ?? 0) > 0;
  const railTable = useRailItems((s) => s.items);
  // An item without a drawer (the notebook) gives the whole width to its view.
  const activeHasDrawer =
    railTable?.find((item) => item.id === state?.activeRailItem)?.hasDrawer ?? true;
  const showDrawer = showSidebar && drawerOpen && activeHasDrawer;
  const view = state ? shownView(state.activeView, state.activeRailItem, railTable ?? []) : 'write';

  const startSidebarDrag = useDrag(
    (dx) => {
      const next = clamp(sidebarRef.current + dx, SIDEBAR_LIMITS.min, SIDEBAR_LIMITS.max);
      document.documentElement.style.setProperty('--sidebar-width', `${next}px`);
    },
    () => {
      const value = getComputedStyle(document.documentElement).getPropertyValue('--sidebar-width');
      const width = clamp(
        parseInt(value, 10) || sidebarWidth,
        SIDEBAR_LIMITS.min,
        SIDEBAR_LIMITS.max,
      );
      void setSidebarWidth(width).catch(report);
    },
  );
  const startPanelDrag = useDrag((dx) => {
    useWorkspaceStore.getState().setPanelWidth(panelRef.current - dx);
  });

  useEffect(() => {
    document.documentElement.style.setProperty('--sidebar-width', `${sidebarWidth}px`);
  }, [sidebarWidth]);

  if (!open || !state) {
    return (
      <div className="workspace workspace--empty">
        {showsWelcome ? <Welcome version={version} /> : <StartScreen version={version} />}
        <CompletionCard />
        {/* A project that failed to load keeps its status bar, with the reason. */}
        {loadFailed ? <StatusBar /> : null}
        <BookDialogs projectOpen={false} />
      </div>
    );
  }
  return (
    <div className={`workspace${focusMode ? ' workspace--focus' : ''}`}>
      <AppBar title={state.projectTitle} />
      <div className="workspace__body">
        {showSidebar ? (
          <aside
            className="sidebar"
            style={{ width: showDrawer ? 'var(--sidebar-width)' : `${RAIL_WIDTH}px` }}
          >
            <Rail activeRailItem={state.activeRailItem} drawerOpen={drawerOpen} />
            {showDrawer ? (
              <div className="drawer">
                {state.activeRailItem === 'organize' ? (
                  <StructureDrawer view={view} />
                ) : (
                  <ManuscriptTree />
                )}
              </div>
            ) : null}
            {showDrawer ? (
              <div
                className="resize-handle resize-handle--sidebar"
                title="Drag to resize sidebar"
                onPointerDown={(e) => {
                  sidebarRef.current = sidebarWidth;
                  startSidebarDrag(e);
                }}
              />
            ) : null}
          </aside>
        ) : null}
        <main className="content">
          {view === 'characters' ? (
            <CharactersView />
          ) : view === 'locations' ? (
            <LocationsView />
          ) : (
            <>
              <FindBar />
              <Editor />
              <StatusBar />
            </>
          )}
        </main>
        {shownPanel ? (
          <aside
            className="panel"
            style={{ width: panelWidth }}
            aria-label={PANEL_TITLES[shownPanel]}
          >
            <div
              className="resize-handle resize-handle--panel"
              title="Drag to resize, double-click to close"
              onPointerDown={(e) => {
                panelRef.current = panelWidth;
                startPanelDrag(e);
              }}
              onDoubleClick={() => {
                useWorkspaceStore.getState().togglePanel(shownPanel);
              }}
            />
            <div className="panel__header">
              <h2 className="panel__title">
                {PANEL_TITLES[shownPanel]}
                {shownPanel === 'proofread' ? <ProofreadCount /> : null}
              </h2>
              <button
                type="button"
                className="icon-button"
                aria-label="Close"
                onClick={() => {
                  useWorkspaceStore.getState().togglePanel(shownPanel);
                }}
              >
                ×
              </button>
            </div>
            <div className="panel__body">
              <PanelContent panel={shownPanel} />
            </div>
          </aside>
        ) : null}
      </div>
      <BookDialogs projectOpen />
      <AddToNotebookDialog />
      <CompletionCard />
    </div>
  );
}
