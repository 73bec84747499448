import {
  DndContext,
  closestCenter,
  useDndContext,
  useDroppable,
  type DragEndEvent,
  type UniqueIdentifier,
} from '@dnd-kit/core';
import { SortableContext, verticalListSortingStrategy } from '@dnd-kit/sortable';
import { useId, useMemo, useState, type ReactNode } from 'react';
import { errorMessage } from '../bridge';
import { useDialogStore } from '../stores/dialogStore';
import { useEditorStore } from '../stores/editorStore';
import type {
  Chapter,
  EditorSnapshot,
  Part,
  Scene,
  Section,
  SectionCategory,
} from '../stores/editorTypes';
import { DeleteDialog } from './DeleteDialog';
import { ChevronIcon, TrashIcon } from './icons';
import {
  bodyWords,
  chapterDeleteTexts,
  chapterRowText,
  chaptersByPart,
  chapterWords,
  dragId,
  dropCommands,
  parseDragId,
  partDeleteTexts,
  partRowText,
  sceneDeleteTexts,
  sceneRowText,
  scenesOf,
  sectionDeleteTexts,
  sortByOrder,
  sumWords,
  type DeleteTexts,
  type TreeCommand,
  type TreeLabels,
} from './model';
import { SectionList } from './SectionList';
import { useTreeDnd } from './dnd';
import { SortableRow, WordTotal } from './rows';
import { useTreeLabels } from './useTreeLabels';
import './tree.css';
import * as editor from '../bridge/editor';

type NavGroup = 'front' | 'body' | 'back';

type PendingDelete =
  | { kind: 'part'; id: string }
  | { kind: 'chapter'; id: string }
  | { kind: 'scene'; id: string }
  | { kind: 'section'; id: string };

const DELETES: Record<PendingDelete['kind'], (id: string) => Promise<unknown>> = {
  part: editor.deletePart,
  chapter: editor.deleteChapter,
  scene: editor.deleteScene,
  section: editor.deleteSection,
};

function report(error: unknown): void {
  useDialogStore.getState().showNotice({
    title: 'The manuscript could not be changed',
    message: errorMessage(error),
  });
}

/** Runs editor operations one after another; the first failure stops the rest and is shown. */
async function runCommands(commands: TreeCommand[]): Promise<void> {
  try {
    for (const command of commands) await editor.runEditorOperation(command);
  } catch (error) {
    report(error);
  }
}

/** Runs one editor operation; a failure is shown. */
async function attempt(operation: () => Promise<unknown>): Promise<void> {
  try {
    await operation();
  } catch (error) {
    report(error);
  }
}

const run = (operation: () => Promise<unknown>): void => {
  void attempt(operation);
};

function currentState(): EditorSnapshot | null {
  return useEditorStore.getState().state;
}

/** Drops are planned against the mirror as it is when the drag ends, not as it was rendered. */
function handleDrop(event: DragEndEvent): void {
  const state = currentState();
  if (!state) return;
  const commands = dropCommands(state, parseDragId(event.active.id), parseDragId(event.over?.id));
  if (commands.length > 0) void runCommands(commands);
}

/** The manuscript drawer of the writing view: front matter, the body and back matter. */
export function ManuscriptTree() {
  const state = useEditorStore((s) => s.state);
  if (!state) {
    return (
      <nav className="tree tree--empty" aria-label="Manuscript">
        <p className="tree-empty">No project is open.</p>
      </nav>
    );
  }
  return <TreeView state={state} />;
}

function TreeView({ state }: { state: EditorSnapshot }) {
  const labels = useTreeLabels(state.projectId, state.projectLabels);
  const [pending, setPending] = useState<PendingDelete | null>(null);
  const expanded = state.expandedNavGroup;
  const front = useMemo(() => sortByOrder(state.frontMatter), [state.frontMatter]);
  const back = useMemo(() => sortByOrder(state.backMatter), [state.backMatter]);

  const toggleGroup = (group: NavGroup): void => {
    run(() => editor.setExpandedNavGroup(expanded === group ? null : group));
  };

  const showWritingView = (): void => {
    if (currentState()?.activeView !== 'write') run(() => editor.navigateToView('write'));
  };

  const openSection = (section: Section): void => {
    void attempt(() => editor.setActiveSection(section.id, section.category)).then(showWritingView);
  };

  const addSection = (category: SectionCategory, type: string): void => {
    run(() => editor.addSection(category, type));
  };

  const activeCategory = state.activeSectionId ? state.activeSectionCategory : null;

  // Front and back matter: a group holding its sections.
  const sectionGroup = (category: 'front' | 'back', title: string, sections: typeof front) => (
    <TreeGroup
      title={title}
      words={sumWords(sections)}
      expanded={expanded === category}
      active={activeCategory === category}
      onToggle={() => {
        toggleGroup(category);
      }}
    >
      <SectionList
        category={category}
        sections={sections}
        activeSectionId={state.activeSectionId}
        onOpen={openSection}
        onDelete={(section) => {
          setPending({ kind: 'section', id: section.id });
        }}
        onAdd={addSection}
        onDragEnd={handleDrop}
      />
    </TreeGroup>
  );

  return (
    <nav className="tree" aria-label="Manuscript">
      {sectionGroup('front', 'Front Matter', front)}
      <TreeGroup
        title="Body Matter"
        words={bodyWords(state)}
        expanded={expanded === 'body'}
        active={state.activeChapterId !== null}
        onToggle={() => {
          toggleGroup('body');
        }}
      >
        <BodyMatter
          state={state}
          labels={labels}
          onDelete={setPending}
          onOpenScene={(scene) => {
            void attempt(() => editor.setActiveScene(scene.id)).then(showWritingView);
          }}
        />
      </TreeGroup>
      {sectionGroup('back', 'Back Matter', back)}
      {pending ? (
        <PendingDeleteDialog
          pending={pending}
          state={state}
          labels={labels}
          onClose={() => {
            setPending(null);
          }}
        />
      ) : null}
    </nav>
  );
}

interface TreeGroupProps {
  title: string;
  words: number;
  expanded: boolean;
  active: boolean;
  onToggle: () => void;
  children: ReactNode;
}

function TreeGroup({ title, words, expanded, active, onToggle, children }: TreeGroupProps) {
  const bodyId = useId();
  return (
    <section
      className={`tree-group${expanded ? ' is-expanded' : ''}${active ? ' is-active' : ''}`}
      aria-label={title}
    >
      <h2 className="tree-group__heading">
        <button
          type="button"
          className="tree-group__header"
          aria-expanded={expanded}
          aria-controls={expanded ? bodyId : undefined}
          onClick={onToggle}
        >
          <ChevronIcon open={expanded} />
          <span className="tree-group__title">{title}</span>
          <WordTotal words={words} />
        </button>
      </h2>
      {expanded ? (
        <div className="tree-group__body" id={bodyId}>
          {children}
        </div>
      ) : null}
    </section>
  );
}

interface BodyMatterProps {
  state: EditorSnapshot;
  labels: TreeLabels;
  onDelete: (target: PendingDelete) => void;
  onOpenScene: (scene: Scene) => void;
}

function BodyMatter({ state, labels, onDelete, onOpenScene }: BodyMatterProps) {
  const showParts = state.parts.length > 1;
  const groups = useMemo(
    () => chaptersByPart(state.chapters, state.parts),
    [state.chapters, state.parts],
  );
  const collapsed = new Set(state.collapsedPartIds);

  const names = new Map<UniqueIdentifier, string>();
  for (const chapter of state.chapters) {
    names.set(dragId('chapter', chapter.id), chapterRowText(chapter, state.chapters, labels));
  }
  let partNumber = 0;
  const headed = groups.map((group) => {
    if (!group.part) return { group, number: 0 };
    partNumber += 1;
    names.set(dragId('part', group.part.id), partRowText(group.part, partNumber, labels));
    return { group, number: partNumber };
  });

  const visibleChapters = showParts
    ? headed.flatMap(({ group }) =>
        group.part && collapsed.has(group.part.id) ? [] : group.chapters,
      )
    : state.chapters;

  const { sensors, accessibility } = useTreeDnd((id) => names.get(id) ?? 'the item');

  const chapterRow = (chapter: Chapter) => (
    <ChapterRow
      key={chapter.id}
      chapter={chapter}
      state={state}
      labels={labels}
      onDelete={onDelete}
      onOpenScene={onOpenScene}
    />
  );

  const addChapterLabel = `+ Add ${labels.chapter}`;
  const addPart = (
    <button
      type="button"
      className="tree-add"
      onClick={() => {
        run(editor.addPart);
      }}
    >
      + Add {labels.part}
    </button>
  );

  return (
    <DndContext
      sensors={sensors}
      collisionDetection={closestCenter}
      accessibility={accessibility}
      onDragEnd={handleDrop}
    >
      <SortableContext
        items={visibleChapters.map((c) => dragId('chapter', c.id))}
        strategy={verticalListSortingStrategy}
      >
        {showParts ? (
          headed.map(({ group, number }, index) => {
            const part = group.part;
            if (!part) {
              return (
                <ul className="tree-list" key={`loose-${String(index)}`}>
                  {group.chapters.map(chapterRow)}
                </ul>
              );
            }
            const open = !collapsed.has(part.id);
            return (
              <div className="tree-part" key={`${part.id}-${String(index)}`}>
                <PartHeader
                  part={part}
                  text={partRowText(part, number, labels)}
                  words={sumWords(
                    state.scenes.filter((s) => group.chapters.some((c) => c.id === s.chapterId)),
                  )}
                  open={open}
                  deleteHint={`Delete ${labels.part.toLowerCase()}`}
                  onToggle={() => {
                    run(() => editor.togglePartCollapsed(part.id));
                  }}
                  onDelete={() => {
                    onDelete({ kind: 'part', id: part.id });
                  }}
                />
                {open ? (
                  <>
                    <ul className="tree-list tree-list--in-part">
                      {group.chapters.map(chapterRow)}
                    </ul>
                    <button
                      type="button"
                      className="tree-add tree-add--in-part"
                      onClick={() => {
                        run(() => editor.addChapter(part.id));
                      }}
                    >
                      {addChapterLabel}
                    </button>
                  </>
                ) : null}
              </div>
            );
          })
        ) : (
          <>
            <ul className="tree-list">{state.chapters.map(chapterRow)}</ul>
            <button
              type="button"
              className="tree-add"
              onClick={() => {
                run(() => editor.addChapter());
              }}
            >
              {addChapterLabel}
            </button>
          </>
        )}
      </SortableContext>
      {addPart}
    </DndContext>
  );
}

interface PartHeaderProps {
  part: Part;
  text: string;
  words: number;
  open: boolean;
  deleteHint: string;
  onToggle: () => void;
  onDelete: () => void;
}

function PartHeader({ part, text, words, open, deleteHint, onToggle, onDelete }: PartHeaderProps) {
  const { setNodeRef, isOver } = useDroppable({ id: dragId('part', part.id) });
  const { active } = useDndContext();
  const target = isOver && parseDragId(active?.id)?.kind === 'chapter';
  return (
    <div
      ref={setNodeRef}
      className={`tree-row tree-row--part${target ? ' is-drop-target' : ''}`}
      data-drag-id={dragId('part', part.id)}
    >
      <button type="button" className="tree-row__main" aria-expanded={open} onClick={onToggle}>
        <ChevronIcon open={open} />
        <span className="tree-row__text">{text}</span>
        <WordTotal words={words} />
      </button>
      <button
        type="button"
        className="tree-row__action"
        title={deleteHint}
        aria-label={deleteHint}
        onClick={onDelete}
      >
        <TrashIcon />
      </button>
    </div>
  );
}

interface ChapterRowProps {
  chapter: Chapter;
  state: EditorSnapshot;
  labels: TreeLabels;
  onDelete: (target: PendingDelete) => void;
  onOpenScene: (scene: Scene) => void;
}

function ChapterRow({ chapter, state, labels, onDelete, onOpenScene }: ChapterRowProps) {
  const active = chapter.id === state.activeChapterId;
  const text = chapterRowText(chapter, state.chapters, labels);
  return (
    <SortableRow
      id={dragId('chapter', chapter.id)}
      className="tree-row--chapter"
      text={text}
      words={chapterWords(state.scenes, chapter.id)}
      active={active}
      onOpen={() => {
        run(() => editor.setActiveChapter(chapter.id));
      }}
      deleteHint={`Delete ${labels.chapter.toLowerCase()}`}
      onDelete={() => {
        onDelete({ kind: 'chapter', id: chapter.id });
      }}
    >
      {active ? (
        <SceneList
          chapter={chapter}
          scenes={scenesOf(state.scenes, chapter.id)}
          activeSceneId={state.activeSceneId}
          labels={labels}
          onOpen={onOpenScene}
          onDelete={(scene) => {
            onDelete({ kind: 'scene', id: scene.id });
          }}
        />
      ) : null}
    </SortableRow>
  );
}

interface SceneListProps {
  chapter: Chapter;
  scenes: Scene[];
  activeSceneId: string | null;
  labels: TreeLabels;
  onOpen: (scene: Scene) => void;
  onDelete: (scene: Scene) => void;
}

/** Its own drag context: scenes only trade places within their chapter here. */
function SceneList({ chapter, scenes, activeSceneId, labels, onOpen, onDelete }: SceneListProps) {
  const texts = scenes.map((scene, index) => sceneRowText(scene, index + 1, labels));
  const { sensors, accessibility } = useTreeDnd((id) => {
    const index = scenes.findIndex((s) => dragId('scene', s.id) === id);
    return texts[index] ?? 'the scene';
  });
  const last = scenes[scenes.length - 1];
  const deletable = scenes.length > 1;
  return (
    <div className="tree-scenes">
      <DndContext
        sensors={sensors}
        collisionDetection={closestCenter}
        accessibility={accessibility}
        onDragEnd={handleDrop}
      >
        <SortableContext
          items={scenes.map((s) => dragId('scene', s.id))}
          strategy={verticalListSortingStrategy}
        >
          <ul className="tree-list" aria-label={labels.scenes}>
            {scenes.map((scene, index) => {
              const text = texts[index] ?? '';
              return (
                <SortableRow
                  key={scene.id}
                  id={dragId('scene', scene.id)}
                  className="tree-row--scene"
                  text={text}
                  words={scene.wordCount}
                  active={scene.id === activeSceneId}
                  onOpen={() => {
                    onOpen(scene);
                  }}
                  {...(deletable
                    ? {
                        deleteHint: `Delete ${labels.scene.toLowerCase()}`,
                        onDelete: () => {
                          onDelete(scene);
                        },
                      }
                    : {})}
                />
              );
            })}
          </ul>
        </SortableContext>
      </DndContext>
      <button
        type="button"
        className="tree-add tree-add--scene"
        onClick={() => {
          run(() => editor.addScene(chapter.id, last?.id ?? null));
        }}
      >
        + Add {labels.scene}
      </button>
    </div>
  );
}

function deleteTexts(
  pending: PendingDelete,
  state: EditorSnapshot,
  labels: TreeLabels,
): DeleteTexts | null {
  switch (pending.kind) {
    case 'part': {
      const part = state.parts.find((p) => p.id === pending.id);
      return part ? partDeleteTexts(state, part, labels) : null;
    }
    case 'chapter': {
      const chapter = state.chapters.find((c) => c.id === pending.id);
      return chapter ? chapterDeleteTexts(state, chapter, labels) : null;
    }
    case 'scene': {
      const scene = state.scenes.find((s) => s.id === pending.id);
      if (!scene) return null;
      const siblings = sortByOrder(
        state.scenes.filter((s) => (s.chapterId ?? null) === (scene.chapterId ?? null)),
      );
      return sceneDeleteTexts(sceneRowText(scene, siblings.indexOf(scene) + 1, labels), labels);
    }
    case 'section': {
      const section =
        state.frontMatter.find((s) => s.id === pending.id) ??
        state.backMatter.find((s) => s.id === pending.id);
      return section ? sectionDeleteTexts(section) : null;
    }
  }
}

interface PendingDeleteDialogProps {
  pending: PendingDelete;
  state: EditorSnapshot;
  labels: TreeLabels;
  onClose: () => void;
}

function PendingDeleteDialog({ pending, state, labels, onClose }: PendingDeleteDialogProps) {
  const texts = deleteTexts(pending, state, labels);
  // Once the item is gone (the delete went through, or it was removed elsewhere) there is
  // nothing left to ask about.
  if (!texts) return null;
  const noun = pending.kind === 'section' ? 'section' : labels[pending.kind].toLowerCase();
  return (
    <DeleteDialog
      key={`${pending.kind}:${pending.id}`}
      texts={texts}
      onClose={onClose}
      onConfirm={async () => {
        const done = await DELETES[pending.kind](pending.id);
        if (done === false) throw new Error(`The ${noun} could not be deleted.`);
      }}
    />
  );
}
