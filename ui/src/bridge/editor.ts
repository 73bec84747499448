import { invoke } from './index';
import type { AutoBackupSettings, EditorSnapshot, SectionCategory } from '../stores/editorTypes';
import type { CallArgs, CommandName, ResultOf } from './typing';
import type { LabelsAnswer, RailItemInfo, SceneInOrder } from './types';

type EditorCommand = Extract<CommandName, `editorStore.${string}`>;

/** The editor store's operations, by their names under "editorStore.". */
export type EditorCommandName = EditorCommand extends `editorStore.${infer Name}` ? Name : never;

type CommandOf<K extends EditorCommandName> = `editorStore.${K}` & EditorCommand;

export type EditorArgs<K extends EditorCommandName> = CallArgs<CommandOf<K>>;
export type EditorResult<K extends EditorCommandName> = ResultOf<CommandOf<K>>;

/** One editor operation, named and argued as its row says. */
export type EditorOperation = {
  [K in EditorCommandName]: { name: K; args: NonNullable<EditorArgs<K>[0]> };
}[EditorCommandName];

/**
 * Runs an editor operation in the core. Each change comes back as an `editorStore.changed`
 * event, so most answers are left unread.
 */
export function editorCommand<K extends EditorCommandName>(
  name: K,
  ...rest: EditorArgs<K>
): Promise<EditorResult<K>> {
  // The same type as invoke's answer; TypeScript cannot see that through the template key.
  return invoke(`editorStore.${name}` as CommandOf<K>, ...rest) as Promise<EditorResult<K>>;
}

/** Runs a planned operation (a drop, a delete) whose name was chosen at run time. */
export function runEditorOperation(operation: EditorOperation): Promise<unknown> {
  const run = editorCommand as (name: EditorCommandName, args: object) => Promise<unknown>;
  return run(operation.name, operation.args);
}

export const goBack = () => editorCommand('goBack', {});
export const goForward = () => editorCommand('goForward', {});
export const toggleSidebar = () => editorCommand('toggleSidebar', {});
export const addPart = () => editorCommand('addPart', {});
export const addChapter = (partId?: string) =>
  editorCommand('addChapter', partId === undefined ? {} : { partId });
/** Answers the new scene's id. */
export const addScene = (
  chapterId: string | null,
  insertAfterSceneId: string | null,
): Promise<string> => invoke('editorStore.addScene', { chapterId, insertAfterSceneId });
export const addSection = (category: SectionCategory, type: string) =>
  editorCommand('addSection', { category, type });
/** Each delete answers false when nothing was deleted. */
export const deletePart = (id: string): Promise<unknown> =>
  invoke('editorStore.deletePart', { id });
export const deleteChapter = (id: string): Promise<unknown> =>
  invoke('editorStore.deleteChapter', { id });
export const deleteScene = (id: string): Promise<unknown> =>
  invoke('editorStore.deleteScene', { id });
export const deleteSection = (id: string): Promise<unknown> =>
  invoke('editorStore.deleteSection', { id });
export const togglePartCollapsed = (partId: string) =>
  editorCommand('togglePartCollapsed', { partId });
export const setExpandedNavGroup = (group: string | null) =>
  editorCommand('setExpandedNavGroup', { group });
export const navigateToView = (view: string) => editorCommand('navigateToView', { view });
export const setActiveChapter = (id: string) => editorCommand('setActiveChapter', { id });
export const setActiveScene = (id: string) => editorCommand('setActiveScene', { id });
export const setActiveSection = (id: string, category: SectionCategory) =>
  editorCommand('setActiveSection', { id, category });
export const setActiveRailItem = (item: string) => editorCommand('setActiveRailItem', { item });
export const setDrawerOpen = (open: boolean) => editorCommand('setDrawerOpen', { open });
export const setSidebarWidth = (width: number) => editorCommand('setSidebarWidth', { width });
export const setTypewriterScrolling = (enabled: boolean) =>
  editorCommand('setTypewriterScrolling', { enabled });
export const setFocusHighlight = (mode: string) => editorCommand('setFocusHighlight', { mode });
export const setContinuousScrollEnabled = (enabled: boolean) =>
  editorCommand('setContinuousScrollEnabled', { enabled });
export const setSceneMarkersEnabled = (enabled: boolean) =>
  editorCommand('setSceneMarkersEnabled', { enabled });
export const updateSceneContent = (id: string, content: string, wordCount: number) =>
  editorCommand('updateSceneContent', { id, content, wordCount });
export const updateSectionContent = (id: string, content: string, wordCount: number) =>
  editorCommand('updateSectionContent', { id, content, wordCount });
export const updateSceneCursorPos = (id: string, position: number) =>
  editorCommand('updateSceneCursorPos', { id, position });
export const updateProjectTitle = (title: string) => editorCommand('updateProjectTitle', { title });
export const updateProjectSubtitle = (subtitle: string | null) =>
  editorCommand('updateProjectSubtitle', { subtitle });
export const updateProjectAuthor = (author: string | null) =>
  editorCommand('updateProjectAuthor', { author });
export const updateProjectGenre = (genre: string | null) =>
  editorCommand('updateProjectGenre', { genre });
export const updateTrimSize = (trimSize: string) => editorCommand('updateTrimSize', { trimSize });
export const updateFacingPages = (facingPages: boolean) =>
  editorCommand('updateFacingPages', { facingPages });
export const updateProjectLabels = (
  labels: { part: string; chapter: string; scene: string } | null,
) => editorCommand('updateProjectLabels', { labels });
export const updateSceneHeaderOrder = (order: string[]) =>
  editorCommand('updateSceneHeaderOrder', { order });
export const updateSceneHeaderVisibility = (visibility: Record<string, boolean>) =>
  editorCommand('updateSceneHeaderVisibility', { visibility });
export const updateAutoBackup = (changes: Partial<AutoBackupSettings>) =>
  editorCommand('updateAutoBackup', { changes });
export const confirmBackupDirectory = () => editorCommand('confirmBackupDirectory', {});
export const setChapterOrnamentOverride = (
  id: string,
  group: string,
  key: string,
  value: unknown,
) => editorCommand('setChapterOrnamentOverride', { id, group, key, value });
export const clearChapterOrnamentOverrides = (id: string) =>
  editorCommand('clearChapterOrnamentOverrides', { id });

// Queries: they answer from the core's state and change nothing.

/** The whole editor state, fetched at start and after reconnecting. */
export const getEditorState = (): Promise<EditorSnapshot> => invoke('editorStore.getState', {});

/** The labels answer, unchecked: each reader keeps the fields it can use. */
export const getLabels = (): Promise<unknown> => invoke('editorStore.getLabels', {});
export const getLabelPresets = (): Promise<LabelsAnswer> => invoke('editorStore.getLabels', {});

/** Genres and trim sizes to choose from, unchecked. */
export const getBookOptions = (): Promise<unknown> => invoke('editorStore.getBookOptions', {});
export const getRailItems = (): Promise<RailItemInfo[]> => invoke('editorStore.getRailItems');
export const getGlobalSceneOrder = (): Promise<SceneInOrder[]> =>
  invoke('editorStore.getGlobalSceneOrder');
