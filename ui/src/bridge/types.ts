import type { Ornamentation } from '../ornaments/ornamentation';
import type { EditorPatch } from '../stores/editorTypes';

// The types of the core's answers and events, named once for every caller. The generated
// catalogue (catalogue.gen.ts) refers to them by name.

export type {
  AutoBackupSettings,
  EditorPatch,
  EditorSnapshot,
  SectionCategory,
  StructuralLabels,
} from '../stores/editorTypes';
export type { MenuTable } from '../shell/menuTypes';

export type Face = 'desktop' | 'browser';
export type Platform = 'linux' | 'macos' | 'windows';
export type ColorScheme = 'light' | 'dark';

export interface AppInfo {
  name: string;
  version: string;
  face: Face;
  platform: Platform;
  systemColorScheme: ColorScheme;
}

/** Where the page caught an error it reports. */
export type TelemetryPageFeature = 'window.onerror' | 'unhandledrejection' | 'errorBoundary';

/** Crash and error reporting: whether this build can report, and the author's choice. */
export interface TelemetryState {
  /** A reporting endpoint is configured. */
  configured: boolean;
  /** Reports are sent: opted in and configured. */
  enabled: boolean;
  /** The author's stored choice. */
  optedIn: boolean;
}

export interface Snapshot {
  id: string;
  sceneId: string;
  label: string;
  wordCount: number;
  createdAt: string;
  trigger: string;
}

export interface DiffSegment {
  kind: 'equal' | 'insert' | 'delete';
  text: string;
  shown: string;
}

export interface SnapshotDiff {
  segments: DiffSegment[];
  insertedWords: number;
  deletedWords: number;
  unchanged: boolean;
}

export type DiffMode = 'word' | 'paragraph';

/** The snapshot store's state; with one scene's list when it concerns a scene. */
export interface SnapshotStoreState {
  activeSnapshotId: string | null;
  diffMode: DiffMode;
  hasUnsavedChanges: boolean;
  sceneId?: string;
  loaded?: boolean;
  snapshots?: Snapshot[];
}

/** A recent-projects entry; the list is checked entry by entry before use. */
export interface RecentProject {
  path: string;
  title?: string | null;
  lastOpened?: number;
}

/** A structure template: the words used for part, chapter and scene. */
export interface LabelPreset {
  id: string;
  name: string;
  labels: { part: string; chapter: string; scene: string };
}

/** The structural labels with the templates to choose from; read leniently by the tree. */
export interface LabelsAnswer {
  presets: LabelPreset[];
  [field: string]: unknown;
}

export interface RailItemInfo {
  id: string;
  label: string;
  defaultView: string;
  views: string[];
  hasDrawer: boolean;
}

export interface SceneInOrder {
  id: string;
  chapterId: string | null;
}

export interface NewProjectCheck {
  projectPath: string | null;
  /** The path as shown: "~/" and the last three segments when longer, with a trailing "/". */
  displayPath: string;
  error: string | null;
  cloudService: string | null;
  canCreate: boolean;
}

/** The sections an export leaves out, by id. */
export interface ExportSelection {
  excludedChapterIds: string[];
  excludedFrontMatterIds: string[];
  excludedBackMatterIds: string[];
}

export type DocumentFormat = 'pdf' | 'epub' | 'docx';

/** Where an import reads from: one folder, or files picked one by one. */
export type ImportSource = { folder: string } | { paths: string[] };

export interface FontEntry {
  id: string;
  label: string;
  category: string;
  fallbackChain?: string;
}

export interface FontCatalogue {
  fonts: FontEntry[];
  categories: { id: string; label: string }[];
  generic: FontEntry[];
}

/** The style tables; the page reads only the font list and checks it before use. */
export interface StyleTables {
  fontCatalogue?: FontCatalogue;
}

export type EntryKind = 'dir' | 'file';

export interface BrowseEntry {
  name: string;
  kind: EntryKind;
}

/** One folder as `fileSystem.browse` answers it. */
export interface FolderListing {
  path: string;
  parent: string | null;
  entries: BrowseEntry[];
  /** The places that can be browsed; the first is the home folder. */
  roots: string[];
}

/** The native pickers the core offers, by their command names under "fileSystem.". */
export type PickerName =
  | 'openProjectDirectory'
  | 'openContainerDirectory'
  | 'openArchiveFile'
  | 'openRestoreLocation'
  | 'openBackupDirectory'
  | 'openImageFile'
  | 'openResearchFile'
  | 'openImportFolder'
  | 'openFilesForImport'
  | 'saveExportFile';

/** What the native dialog of a picker would be asked (`fileSystem.pickerRequest`). */
export interface PickerRequest {
  title: string;
  kind: 'directory' | 'file' | 'files' | 'save';
  defaultPath: string | null;
  /** The suggested name of a new file ("save"). */
  defaultName?: string;
  filters: { name: string; extensions: string[] }[];
}

/** Extra arguments of a picker: the export picker's format and suggested name. */
export type PickerArgs = Record<string, string>;

/** The preference keys the page may store in the application settings. */
export type PreferenceKey =
  'theme' | 'editorWidth' | 'measurementSystem' | 'hiddenToolbarButtons' | 'structuralLabels';

export type StyleTarget = 'chapter_title' | 'scene_break';

/** A style target as the style store resolves it for the book. */
export interface ResolvedStyle {
  style?: { ornamentation?: Ornamentation };
}

export type { OrnamentCatalogue, OrnamentDisplayEntry, OrnamentRecord } from '../ornaments/types';

/** `ornaments.search`: the matching ornaments' ids, best first. */
export interface OrnamentSearchAnswer {
  ids: string[];
}

/** `assets.addImage`: where the picture now lives in the project. */
export interface StoredImage {
  path: string;
}

export interface OrnamentRemoveAnswer {
  removed: boolean;
  usedIn?: string[];
}

// Event payloads.

/** `editorStore.changed`: what an edit changed, and the patch the mirror applies. */
export interface EditorChangePayload {
  changes: unknown;
  patch: EditorPatch;
}

/** `editorStore.getBookOptions`: the genres and trim sizes the book settings offer. */
export interface BookOptions {
  genres: { key: string; label: string }[];
  trimSizes: { id: string; label: string }[];
}

/** `persistenceStore.changed`: the persistence state as a whole; read leniently. */
export interface PersistenceState {
  projectHandle: string | null;
  isSaving: boolean;
  lastSavedAt: string | null;
  saveError: string | null;
  loadError: string | null;
  hasUnsavedChanges: boolean;
  status: { label: string; tooltip: string };
  [field: string]: unknown;
}

/** `styleStore.changed`: the style store as a whole; readers ask for what they need. */
export type StyleStoreState = Record<string, unknown>;

/** `menu-state`: every custom menu item's enabled state, by item id. */
export type MenuEnabledState = Record<string, boolean>;

// The find store (`findStore.*`): its state is the core's; every field arrives unchecked and
// is read through ui/src/stores/findStore.ts.

export type FindScope = 'scene' | 'chapter' | 'all';
export type FormattingFilter = 'bold' | 'italic' | 'underline';
export type FindContentType = 'scene' | 'section' | 'chapter' | 'part';

/** A range in one unit's text: the textblock's index and UTF-16 offsets inside it. */
export interface FindBlockRange {
  block: number;
  start: number;
  end: number;
}

export interface FindRange extends FindBlockRange {
  contentId: string;
}

export interface FindPreview {
  before: string;
  match: string;
  after: string;
}

export interface FindMatchUnit {
  contentId: string;
  contentType: FindContentType;
  chapterId: string | null;
  category: 'front' | 'back' | null;
  count: number;
  contentCount: number;
  metadataCount: number;
  title: string;
  chapterTitle: string | null;
  preview: FindPreview | null;
}

export interface FindActiveMatch extends FindBlockRange {
  contentId: string;
  contentType: FindContentType;
  kind: 'text' | 'metadata';
  field: string | null;
  text: string;
  revision: number;
}

export interface SavedSearch {
  id: string;
  name: string;
  searchTerm: string;
  caseSensitive: boolean;
  wholeWord: boolean;
  useRegex: boolean;
  scope: FindScope;
  includeMetadata: boolean;
  formattingFilter: FormattingFilter | null;
  createdAt: string;
}

export interface FindState {
  isOpen: boolean;
  showReplace: boolean;
  searchTerm: string;
  replaceTerm: string;
  caseSensitive: boolean;
  wholeWord: boolean;
  useRegex: boolean;
  preserveCase: boolean;
  findInSelection: boolean;
  includeMetadata: boolean;
  selection: FindRange | null;
  scope: FindScope;
  formattingFilter: FormattingFilter | null;
  regexError: string | null;
  searchError: string | null;
  /** The query changed and its count has not come yet; the matches are the last count's. */
  counting: boolean;
  totalMatches: number;
  contentMatches: number;
  metadataMatches: number;
  activeMatchIndex: number;
  matchesPerContent: FindMatchUnit[];
  activeMatch: FindActiveMatch | null;
  openMatches: FindBlockRange[];
  openContentId: string | null;
  searchHistory: string[];
  savedSearches: SavedSearch[];
  canUndoReplace: boolean;
  undoDescription: string | null;
}

/** The replacement the open editor makes itself, once it has checked the text is still there. */
export interface FindEdit extends FindBlockRange {
  contentId: string;
  expected: string;
  replacement: string;
}

/** New content of the unit open in the editor, which takes it as one history step. */
export interface OpenContent {
  contentId: string;
  html: string;
}

export interface FindReplaceCurrentResult {
  state: FindState;
  edit: FindEdit | null;
}

export interface FindReplaceAllResult {
  state: FindState;
  replaced: number;
  units: number;
  message: string;
  openContent: OpenContent | null;
}

export interface FindUndoResult {
  state: FindState;
  message: string;
  openContent: OpenContent | null;
  keptEdited: string[];
}

export interface FindSaveResult {
  state: FindState;
  message: string;
}

// The comment store (`commentStore.*`).

/** One comment's record as the core keeps it, with whether its span still stands. */
export interface CommentRecord {
  id: string;
  text: string;
  createdAt: string;
  modifiedAt: string;
  resolved: boolean;
  /** False when the passage it was pinned to is gone (deleted, covered, replaced). */
  attached: boolean;
}

/** The comment store's state, sent whole with every "commentStore.changed". */
export interface CommentStoreState {
  /** Scene id → its records, oldest first (only scenes that have any). */
  sceneComments: Record<string, CommentRecord[]>;
  activeCommentId: string | null;
  dirty: boolean;
  unresolvedCount: number;
  /** Why new comments are refused (the comments file could not be read); null otherwise. */
  refusal: string | null;
}

export interface CommentChanges {
  text?: string;
  resolved?: boolean;
}

// The series (`seriesStore.*`, and the persistence actions that create and switch books).

/** One book of the open series. */
export interface SeriesBook {
  id: string;
  title: string;
  /** The book's folder under the series' books/ folder. */
  dirname: string;
  order: number;
  /** Why the book cannot be opened (series.json names an unusable folder); null otherwise. */
  problem: string | null;
}

/** The open series, or nulls and no books when none is open. */
export interface SeriesState {
  seriesHandle: string | null;
  seriesId: string | null;
  seriesTitle: string | null;
  /** By order. */
  books: SeriesBook[];
  activeBookId: string | null;
  /** One sentence for each entry of series.json that cannot be used. */
  problems: string[];
}

// Characters and locations (`characterStore.*`, `locationStore.*`).

/** A character as the core keeps it: the Part's fields plus whatever else its file holds. */
export interface CharacterRecord {
  id: string;
  type?: string;
  name: string;
  aliases: string[];
  source: string;
  confirmed: boolean;
  scope: string;
  profile: { description: string; notes: string; [key: string]: unknown };
  appearances: unknown[];
  lastAnalyzedAt: string | null;
  aiSummary: string | null;
  /** An object of observation kinds (each a text or a list), or a list in older files. */
  aiObservations: unknown;
  aiAliases: string[];
  portrait: string | null;
  createdAt?: string;
  modifiedAt?: string;
  /** The file it was read from or last written to; null before its first save. */
  fileName: string | null;
  [key: string]: unknown;
}

export interface DuplicateSuggestion {
  primaryId: string;
  duplicateId: string;
  reason: string;
}

/** The character store's state, sent whole with every "characterStore.changed". */
export interface CharacterStoreState {
  characters: CharacterRecord[];
  activeCharacterId: string | null;
  dirtyCharacterIds: string[];
  duplicateSuggestions: DuplicateSuggestion[];
}

export interface CharacterChanges {
  name?: string;
  aliases?: string[];
  profile?: { description?: string; notes?: string };
  portrait?: string | null;
}

export interface LocationRecord {
  id: string;
  type?: string;
  name: string;
  description: string;
  scope: string;
  portrait: string | null;
  createdAt?: string;
  modifiedAt?: string;
  fileName: string | null;
  [key: string]: unknown;
}

/** The location store's state, sent whole with every "locationStore.changed". */
export interface LocationStoreState {
  locations: LocationRecord[];
  activeLocationId: string | null;
  dirtyLocationIds: string[];
  duplicateSuggestions: DuplicateSuggestion[];
}

export interface LocationChanges {
  name?: string;
  description?: string;
  portrait?: string | null;
}

/** What "Replace All" of "Rename in Manuscript" did, with its toast text. */
export interface RenameInManuscriptResult {
  replaced: number;
  scenes: number;
  message: string;
  /** True when the find bar's undo stack holds it ("Undo"). */
  undoable: boolean;
}

// The notebook (`notebookStore.*`).

/** What a research file became when it was copied into the project. */
export interface NotebookAttachment {
  filename: string;
  originalName: string;
  mimeType: string;
  size: number;
  addedAt: string;
}

/** A note or a research file's item; content is already in the note vocabulary. */
/** A note as the list shows it; its body comes on its own (`getNoteContent`). */
export interface NotebookItem {
  id: string;
  title: string;
  tags: string[];
  linkedSceneIds: string[];
  folderId: string | null;
  order: number;
  createdAt: string;
  modifiedAt: string;
  itemType?: 'attachment';
  attachment?: NotebookAttachment | null;
  /** The stored file, project-relative; null when its stored name is not one plain segment. */
  attachmentPath?: string | null;
}

export interface NotebookFolder {
  id: string;
  name: string;
  /** Null for the top level, also when the stored parent is missing or in a cycle. */
  parentId: string | null;
  order: number;
  createdAt: string;
}

/** The notebook's state, sent whole with every "notebookStore.changed". */
export interface NotebookState {
  items: NotebookItem[];
  folders: NotebookFolder[];
  activeItemId: string | null;
  /** Null: "All Notes". */
  activeFolderId: string | null;
  searchQuery: string;
  filterTags: string[];
  /** The text waiting to be filed; not empty while the filing dialog is open. */
  addToNotebookText: string;
  /** The ids of the items the list shows, in order. */
  filteredItemIds: string[];
  allTags: string[];
}

export interface GoalDay {
  wordsWritten: number;
  goalMet: boolean;
}

/** The writing goals, sent whole with every "goalsStore.changed", with today's figures. */
export interface GoalsState {
  projectGoal: number;
  /** "YYYY-MM-DD" or null. */
  projectDeadline: string | null;
  dailyGoal: number;
  /** By local day, "YYYY-MM-DD". */
  history: Record<string, GoalDay>;
  currentStreak: number;
  longestStreak: number;
  sprintDuration: number;
  sessionActive: boolean;
  sessionDate: string | null;
  sessionStartWordCount: number | null;
  sprintActive: boolean;
  sprintPaused: boolean;
  sprintStartWordCount: number;
  /** Seconds. */
  sprintElapsed: number;
  sprintRemaining: number;
  sprintWords: number;
  dirty: boolean;
  /** The local day the figures are for. */
  today: string;
  todayWords: number;
  todayMet: boolean;
  manuscriptTotal: number;
  manuscriptType: string;
  recommendedDaily: number;
}

/** The first-run welcome's state, sent whole with every "onboardingStore.changed". */
export interface OnboardingState {
  isInitialized: boolean;
  isFirstRun: boolean;
  onboardingDismissed: boolean;
  /** Milliseconds since the epoch. */
  onboardingStartedAt: number | null;
  /** 0 the opening page, 1–3 the explanation pages, 4 the action page. */
  currentStep: number;
  checkpoints: { manuscriptImported: boolean; analysisRun: boolean };
  isActivated: boolean;
  activatedAt: number | null;
  celebrationDismissed: boolean;
  /** The welcome shows in place of the start screen. */
  showsWelcome: boolean;
}

export interface NotebookItemChanges {
  title?: string;
  content?: string;
  tags?: string[];
  linkedSceneIds?: string[];
}

/** A language-model provider as the AI settings screen lists it. */
export interface AIProviderEntry {
  id: string;
  label: string;
  allowsCustomModel: boolean;
  keyPlaceholder: string;
  keyUrl: string;
  defaultBaseUrl: string;
  models: { value: string; label: string }[];
}

/** The AI settings: never a key, only whether one is stored. */
export interface AISettingsState {
  provider: string;
  model: string;
  currentModelKey: string;
  topP: Record<string, number | null>;
  keysStored: Record<string, boolean>;
  baseUrls: Record<string, string>;
  keyringAvailable: boolean;
  catalogue: { providers: AIProviderEntry[]; pricesAsOf: string };
}

export interface AIKeySaveResult {
  stored: boolean;
  /** Set when no keyring runs and the key is kept only until the application quits. */
  notice: string | null;
}

/** What a request would cost at most, before it is sent. */
export interface AIEstimate {
  inputTokens: number;
  maxOutputTokens: number;
  /** Null for a model without a known price. */
  worstCaseUsd: number | null;
  monthUsd: number;
  monthUnpricedTokens: number;
  monthlyLimitUsd: number;
  cached: boolean;
  /** The cap the request would pass, or null when it fits. */
  refusal: string | null;
  provider: string;
  model: string;
}

/** reference/ai-usage.json: per month ("YYYY-MM") totals and per provider, model and feature. */
export interface AIUsageRecord {
  version: number;
  months: Record<string, unknown>;
}

/** Where the editor holds a finding: a textblock's index and UTF-16 offsets in it. */
export interface ProofreadBlockRange {
  block: number;
  start: number;
  end: number;
}

export type ProofreadLayer = 'spelling' | 'grammar' | 'style';
export type ProofreadSeverity = 'error' | 'warning' | 'suggestion';

export interface ProofreadFinding {
  id: string;
  layer: ProofreadLayer;
  category: string;
  severity: ProofreadSeverity;
  message: string;
  details: string | null;
  span: string;
  /** Offsets in the scene's plain text (grammar and style). */
  rangeStart: number | null;
  rangeEnd: number | null;
  blockRange: ProofreadBlockRange | null;
  replacement: string | null;
  replacements: string[];
  rule: string;
  confidence: number;
}

/** A misspelt word the spell checker found, as the proofreading panel takes it. */
export interface SpellingMark {
  block: number;
  offset: number;
  length: number;
  word: string;
}

export interface ProofreadState {
  sceneId: string | null;
  panelOpen: boolean;
  spellingIssues: ProofreadFinding[];
  grammarIssues: ProofreadFinding[];
  styleIssues: ProofreadFinding[];
  styleHasResult: boolean;
  grammarAnalyzing: boolean;
  styleAnalyzing: boolean;
  grammarLastAnalyzedAt: number | null;
  styleLastAnalyzedAt: number | null;
  styleError: string | null;
  allIssues: ProofreadFinding[];
  dismissedIds: string[];
  ignoredRules: string[];
  appliedFixIds: string[];
  disabledCategories: string[];
}

/** One paragraph sent to the spelling checker: its key, its text and where that text starts. */
export interface SpellParagraph {
  key: string | number;
  text: string;
  startPos: number;
}

/** A misspelled word at document positions. */
export interface SpellFinding {
  word: string;
  from: number;
  to: number;
}

/** The spelling checker's state, sent whole with every "spellCheckStore.changed". */
export interface SpellCheckState {
  enabled: boolean;
  ready: boolean;
  /** By paragraph key; at most 500 findings in document order, of `misspelledTotal`. */
  misspelledWords: Record<string, SpellFinding[]>;
  misspelledTotal: number;
  ignoredWords: string[];
  personalDictionaryCount: number;
  /** Raised with every change of the results: the spelling layer redraws on it. */
  _version: number;
}

/** The four operations of the rewrite panel. */
export type RewriteOperation = 'rewrite' | 'lineEdit' | 'expansion' | 'dialogue';

export interface RewriteSelectionRange {
  from: number;
  to: number;
}

export interface RewriteResult {
  status: 'success';
  rewrittenText: string;
  originalText: string;
  isSelectionScoped: boolean;
  selectionRange: RewriteSelectionRange | null;
}

export interface ExpansionResult {
  status: 'expanded';
  expandedText: string;
  originalText: string;
  isSelectionScoped: boolean;
  selectionRange: RewriteSelectionRange | null;
}

export interface MicroEdit {
  type: string;
  originalSentence: string;
  editedSentence: string;
  rationale: string;
}

export interface LineEditResult {
  status: 'edited' | 'clean';
  microEdits: MicroEdit[];
}

export interface DialogueIssue {
  character: string;
  issue: string;
  excerpt: string;
  suggestion: string;
  /** "high", "medium" or "low", as the model gave it. */
  severity: string;
}

export interface DialogueResult {
  status: 'analyzed' | 'clean';
  issues: DialogueIssue[];
}

export interface RewriteOperationState<R> {
  running: boolean;
  result: R | null;
  /** The scene (the chapter for dialogue) the result or the running request belongs to. */
  targetId: string | null;
  error: string | null;
  /** The text changed since the result was made. */
  outdated: boolean;
  /** For a rewrite or expansion result: the word diff and its counted entries. */
  diff: RewriteDiff | null;
}

export interface RewriteDiff {
  entries: { type: 'equal' | 'insert' | 'delete'; value: string }[];
  inserted: number;
  deleted: number;
}

export interface RewriteStoreState {
  mode: string;
  /** The active dimensions in their fixed order. */
  dimensions: string[];
  operations: {
    rewrite: RewriteOperationState<RewriteResult>;
    lineEdit: RewriteOperationState<LineEditResult>;
    expansion: RewriteOperationState<ExpansionResult>;
    dialogue: RewriteOperationState<DialogueResult>;
  };
  canUndo: boolean;
  canRedo: boolean;
  /** The project skips the usage confirmation before AI actions. */
  skipCostConfirm: boolean;
}

/** Text of a running request so far. */
export interface RewriteProgress {
  operation: RewriteOperation;
  targetId: string;
  requestId: string;
  text: string;
}

export interface RewriteEstimate extends AIEstimate {
  /** The answer will probably not fit in what the request allows. */
  likelyTruncated: boolean;
}

/** Where a passage result goes in the open editor. */
export type RewritePassage = RewriteSelectionRange;

/** A scene the core changed for the panel; `html` is null when nothing changed. */
export interface RewriteSceneChange {
  sceneId: string | null;
  html: string | null;
  warning: string | null;
  state: RewriteStoreState;
}
