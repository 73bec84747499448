import { invoke } from './index';
import type { AutoBackupSettings, EditorSnapshot, SectionCategory } from '../stores/editorTypes';
import type { LabelsAnswer, RailItemInfo, SceneInOrder } from './types';

type Id = { id: string };
type NoArgs = Record<string, never>;

/**
 * The editor store's operations and their arguments. Each change comes back as an
 * `editorStore.changed` event, so most answer nothing the caller needs.
 */
export interface EditorCommands {
  goBack: NoArgs;
  goForward: NoArgs;
  toggleSidebar: NoArgs;
  addPart: NoArgs;
  addChapter: { partId?: string };
  addScene: { chapterId: string | null; insertAfterSceneId: string | null };
  addSection: { category: SectionCategory; type: string };
  deletePart: Id;
  deleteChapter: Id;
  deleteScene: Id;
  deleteSection: Id;
  moveChapterToPartEnd: { id: string; partId: string };
  moveChapterToPart: { id: string; partId: string | null };
  reorderChapters: { activeId: string; overId: string };
  reorderScenes: { activeId: string; overId: string };
  reorderSections: { category: SectionCategory; activeId: string; overId: string };
  togglePartCollapsed: { partId: string };
  setExpandedNavGroup: { group: string | null };
  navigateToView: { view: string };
  setActiveChapter: Id;
  setActiveScene: Id;
  setActiveSection: { id: string; category: SectionCategory };
  setActiveRailItem: { item: string };
  setDrawerOpen: { open: boolean };
  setSidebarWidth: { width: number };
  setTypewriterScrolling: { enabled: boolean };
  setFocusHighlight: { mode: string };
  setContinuousScrollEnabled: { enabled: boolean };
  setSceneMarkersEnabled: { enabled: boolean };
  updateSceneContent: { id: string; content: string; wordCount: number };
  updateSectionContent: { id: string; content: string; wordCount: number };
  updateSceneCursorPos: { id: string; position: number };
  updateProjectTitle: { title: string };
  updateProjectSubtitle: { subtitle: string | null };
  updateProjectAuthor: { author: string | null };
  updateProjectGenre: { genre: string | null };
  updateTrimSize: { trimSize: string };
  updateFacingPages: { facingPages: boolean };
  updateProjectLabels: { labels: { part: string; chapter: string; scene: string } | null };
  updateSceneHeaderOrder: { order: string[] };
  updateSceneHeaderVisibility: { visibility: Record<string, boolean> };
  updateAutoBackup: { changes: Partial<AutoBackupSettings> };
  confirmBackupDirectory: NoArgs;
  setChapterOrnamentOverride: { id: string; group: string; key: string; value: unknown };
  clearChapterOrnamentOverrides: Id;
}

/**
 * Answers that callers read. The rest answer whatever their edit returned (a flag, an id);
 * their effect arrives as the change event, so callers leave the answer unread.
 */
interface EditorResults {
  addScene: string;
  deletePart: boolean;
  deleteChapter: boolean;
  deleteScene: boolean;
  deleteSection: boolean;
}

export type EditorCommandName = keyof EditorCommands;
export type EditorResult<K extends EditorCommandName> = K extends keyof EditorResults
  ? EditorResults[K]
  : unknown;

/** One editor operation, named and argued as the table above says. */
export type EditorOperation = {
  [K in EditorCommandName]: { name: K; args: EditorCommands[K] };
}[EditorCommandName];

/** Runs an editor operation in the core; its change comes back as an event. */
export function editorCommand<K extends EditorCommandName>(
  name: K,
  ...rest: EditorCommands[K] extends NoArgs ? [args?: NoArgs] : [args: EditorCommands[K]]
): Promise<EditorResult<K>> {
  return invoke<EditorResult<K>>(`editorStore.${name}`, rest[0] ?? {});
}

/** Runs a planned operation (a drop, a delete) whose name was chosen at run time. */
export function runEditorOperation(operation: EditorOperation): Promise<unknown> {
  return invoke<unknown>(`editorStore.${operation.name}`, operation.args);
}

export const goBack = () => editorCommand('goBack');
export const goForward = () => editorCommand('goForward');
export const toggleSidebar = () => editorCommand('toggleSidebar');
export const addPart = () => editorCommand('addPart');
export const addChapter = (partId?: string) =>
  editorCommand('addChapter', partId === undefined ? {} : { partId });
export const addScene = (chapterId: string | null, insertAfterSceneId: string | null) =>
  editorCommand('addScene', { chapterId, insertAfterSceneId });
export const addSection = (category: SectionCategory, type: string) =>
  editorCommand('addSection', { category, type });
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
export const updateProjectLabels = (labels: EditorCommands['updateProjectLabels']['labels']) =>
  editorCommand('updateProjectLabels', { labels });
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
export const getEditorState = () => invoke<EditorSnapshot>('editorStore.getState', {});

/** The labels answer, unchecked: each reader keeps the fields it can use. */
export const getLabels = () => invoke<unknown>('editorStore.getLabels', {});
export const getLabelPresets = () => invoke<LabelsAnswer>('editorStore.getLabels', {});

/** Genres and trim sizes to choose from, unchecked. */
export const getBookOptions = () => invoke<unknown>('editorStore.getBookOptions', {});
export const getRailItems = () => invoke<RailItemInfo[]>('editorStore.getRailItems');
export const getGlobalSceneOrder = () => invoke<SceneInOrder[]>('editorStore.getGlobalSceneOrder');
