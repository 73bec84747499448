#pragma once
// The open project: the editor state, the persistence state around it, snapshots, autosave,
// automatic backups and the cloud-folder warning. Exactly one project is open at a time.
//
// Every operation runs under one lock, whichever thread asks (the bridge's session thread, the
// timer thread of autosave and backups). That lock is the save queue: saves, autosaves,
// snapshot writes, backups and book switches never overlap, so a clean-up never races a save
// and a backup never captures half a save.
//
// Each change is announced on the event bus: "editorStore.changed" (what changed and the data
// a mirror needs), "persistenceStore.changed" (the whole persistence state, small) and
// "snapshotStore.changed" (the scene whose snapshots changed, or a reset) and
// "styleStore.changed" (the style store's whole state) and "commentStore.changed" (the comment
// store's whole state).

#include "ai/analysis_log.h"
#include "ai/rewrite/rewrite_store.h"
#include "app/commands/storage_commands.h"
#include "app/event_bus.h"
#include "base/result.h"
#include "design/style_store.h"
#include "editing/comments.h"
#include "editing/editor_state.h"
#include "editing/find_store.h"
#include "editing/goals.h"
#include "language/spell_store.h"
#include "planning/characters.h"
#include "planning/locations.h"
#include "planning/notebook_store.h"
#include "platform/telemetry_sink.h"
#include "platform/timers.h"
#include "storage/project_create.h"
#include "storage/project_folder.h"
#include "storage/project_writer.h"
#include "storage/series.h"
#include "storage/snapshots.h"
#include "storage/typing_journal.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace folio::app {

/// The codes of the session's own failures; a failure from below keeps its own code.
namespace session_codes {
inline constexpr const char* kNoProject = "no_project";
inline constexpr const char* kInvalidPath = "invalid_path";
inline constexpr const char* kCancelled = "cancelled";
inline constexpr const char* kLoadFailed = "load_failed";
inline constexpr const char* kNotAProject = "not_a_project";
inline constexpr const char* kNotFound = "not_found";
inline constexpr const char* kUnsupported = "unsupported";
} // namespace session_codes

/// `persistenceStore`'s fields.
struct PersistenceState {
  std::optional<std::string> projectHandle;
  bool isSaving = false;
  std::optional<std::string> lastSavedAt;
  std::optional<std::string> saveError;
  std::optional<std::string> loadError;
  Json interruptedTransaction = nullptr;
  bool autosaveEnabled = true;
  int autosaveInterval = 30000;
  bool isAvailable = true;
  bool isCreatingProject = false;
  bool isOpeningProject = false;
  /// What the last load could not read, one sentence each (the project still opened).
  std::vector<std::string> loadWarnings;
  /// The sentence telling the author that unsaved text came back from the typing journal.
  std::optional<std::string> recoveryNotice;
};

/// The status bar's text for the open project and its tooltip.
struct StatusText {
  std::string label;
  std::string tooltip;
};

/// The New Project dialog's checks for a title and a container folder.
struct NewProjectCheck {
  std::optional<std::string> projectPath;
  /// The path as shown: "~/" and the last three segments when longer, with a trailing "/".
  std::string displayPath;
  std::optional<std::string> error;
  std::optional<std::string> cloudService;
  bool canCreate = false;
};

/// The names of the characters and locations among a project's side files.
editing::ReferenceNames referenceNamesOf(const std::vector<storage::SideFile>& files);
/// The author's words of a project's "reference/dictionary.json" among its side files.
std::vector<std::string> personalDictionaryOf(const std::vector<storage::SideFile>& files);
/// The names the spelling checker accepts from a character (name and aliases) or a location.
void addSpellingNames(const storage::OrderedJson& record, bool character,
                      std::vector<std::string>& names);

/// The paragraph text a rewrite of the scene sends (empty for an unknown scene).
std::string sceneTextOf(const editing::EditorState& editor, const std::string& sceneId);
/// The text a dialogue analysis of the chapter sends; none when the chapter has no scenes.
std::optional<std::string> chapterTextOf(const editing::EditorState& editor,
                                         const std::string& chapterId);

class Session {
public:
  struct Options {
    storage::StorageServices* services = nullptr;
    EventBus* events = nullptr;
    Timers* timers = nullptr;
    /// Usage events, persistence breadcrumbs and caught errors; dropped when null.
    platform::TelemetrySink* telemetry = nullptr;
    /// ISO timestamps for records and files; the system clock when empty.
    std::function<std::string()> now;
    /// Where backups go when the project names no folder; resolved lazily when empty.
    std::filesystem::path defaultBackupDirectory;
    /// For the cloud-folder check: the home folder and platform name; from the system when empty.
    std::string homeDirectory;
    std::string platform;
    /// Where typing journals go; "journals" beside the settings file when empty (no journal
    /// without services).
    std::filesystem::path journalDirectory;
    /// Log lines ("Autosave failed: …"); standard error when empty.
    std::function<void(const std::string&)> log;
  };

  explicit Session(Options options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// Where usage events, persistence breadcrumbs and caught errors go (never null).
  platform::TelemetrySink& telemetry() { return *telemetry_; }

  /// Told after every project load (opened, created or imported), under the session's lock:
  /// whether the manuscript holds a chapter or a scene, and its words. Must not call back.
  /// A line for the session's log (what Options::log receives).
  void logLine(const std::string& line) const { log(line); }

  using ProjectOpenedListener = std::function<void(bool hasManuscript, int wordCount)>;
  void setProjectOpenedListener(ProjectOpenedListener listener);

  // ---- Lifecycle. Each answers success or the reason it failed; the reason also goes to
  // saveError or loadError where the author's status bar shows it.
  Status createProject(const std::string& title, const std::string& projectPath,
                       const std::optional<model::StructuralLabels>& labels);
  Status createProjectFromImport(const storage::ImportData& data, const std::string& title,
                                 const std::string& projectPath);
  /// Holds a parsed import until the author confirms it (`importResult`).
  void setImportResult(std::optional<storage::ImportData> data);
  bool hasImportResult() const;
  Status createProjectFromPendingImport(const std::string& title, const std::string& projectPath);
  /// An import that stopped: its reason becomes the save error and any held import is dropped.
  void failImport(const std::string& message);
  /// Asks for a folder, then opens it.
  Status openProject();
  Status openProjectAt(const std::string& path);
  /// What reopening a recent project came to. Only `NoProject` sends the author to the picker;
  /// a project that fails to load or to close the open one answers its reason instead (code
  /// `load_failed` when the project itself could not be read).
  enum class Reopen { Opened, NoProject };
  Result<Reopen> reopenProject(const std::string& path);
  Status openProjectFromArchive();
  Status openProjectFromArchive(const std::string& archivePath, const std::string& destinationDir);
  Status duplicateProject();
  Status duplicateProjectTo(const std::string& destination);
  Status loadProject();
  /// Full save; the failure also goes to saveError.
  Status saveProject();
  /// Incremental save; never throws.
  Status saveDirty();
  Status saveProjectJson();
  Status deleteChapter(const std::string& id);
  Status deletePart(const std::string& id);
  Status deleteScene(const std::string& id);
  Status deleteSection(const std::string& id);
  Status acknowledgeInterruptedTransaction();
  /// Saves what is dirty, then resets every store. When the save fails the project stays open
  /// with its unsaved work and the answer is the save's failure; `discard` skips the save (the
  /// author chose not to save).
  Status closeProject(bool discard = false);
  bool isProjectClosing() const { return closing_.load(); }

  NewProjectCheck checkNewProject(const std::string& title, const std::string& container);
  std::optional<std::string> detectCloudSyncRoot(const std::string& path) const;

  // ---- Editor operations: run `op` on the editor state, announce and schedule autosave.
  template <class F> auto edit(F&& op) {
    std::lock_guard lock(mutex_);
    auto result = op(editor_);
    afterEdit(result.changes);
    return result;
  }

  /// The caret of a scene: kept for the next save (and the one at close) without counting as
  /// an edit, so a caret write right after typing never pushes the quiet-time save back.
  editing::Edit<> updateCaret(std::string_view sceneId, std::optional<long long> position);

  // ---- Style store: loaded with the project, saved with every save and autosave.
  /// Runs `op` on the style store; a change is announced and autosave scheduled.
  template <class F> auto styles(F&& op) {
    std::lock_guard lock(mutex_);
    const std::uint64_t before = styles_.revision();
    auto result = op(styles_);
    afterStyleEdit(before);
    return result;
  }
  template <class F> decltype(auto) readStyles(F&& read) const {
    std::lock_guard lock(mutex_);
    return read(static_cast<const design::StyleStore&>(styles_));
  }
  /// Removes a project template from the store, then its file (never a file that failed to
  /// load).
  Result<std::string> deleteStyleTemplate(const std::string& templateId);
  Json styleStateJson() const;

  // ---- Comment store: loaded with the project, written with a save when dirty.
  /// Runs `op(store, editor)` on the comment store; a change is announced and autosave
  /// scheduled.
  template <class F> auto comments(F&& op) {
    std::lock_guard lock(mutex_);
    const std::uint64_t before = comments_.revision();
    auto result = op(comments_, static_cast<const editing::EditorState&>(editor_));
    afterCommentEdit(before);
    return result;
  }
  Json commentStateJson() const;

  // ---- Series (session_series.cpp). Opening a folder with series.json, or a book folder of a
  // series, opens the series with that book; the recent list keeps the series.
  /// A new series `title` in `containerPath` (its folder name made unique against the disk).
  /// With `fromOpenProject` the open project, saved first, is copied in as the first book. With
  /// `open` the series is opened afterwards. Answers the series folder.
  Result<std::string> createSeries(const std::string& title, const std::string& containerPath,
                                   bool fromOpenProject, bool open = true);
  /// A new book in the open series (not opened); answers its entry.
  Result<storage::SeriesBook> addBookToSeries(const std::string& title);
  /// Saves the open book, opens `bookId`, and only then names it active in series.json. When
  /// the book cannot be loaded the outgoing book opens again and the answer is the failure.
  Status switchBook(const std::string& bookId);
  /// Forgets the book (its folder stays). The open book is switched away from first; the only
  /// book of a series is never removed.
  Status removeBookFromSeries(const std::string& bookId);
  Status reorderBooks(const std::vector<std::string>& ids);
  Status saveSeriesJson();
  /// Writes the series record (`scope` "series") with that id into the series' reference/.
  Status saveSeriesCharacter(const std::string& id);
  Status saveSeriesLocation(const std::string& id);
  /// Where records with `scope` "series" live: the open series' reference/ folder (canonical);
  /// none without a series.
  std::optional<std::filesystem::path> seriesReferenceDir() const;
  Json seriesStateJson() const;
  // ---- Characters and locations (session_people.cpp): loaded with the project, each dirty
  // record written by the next save or autosave.
  /// Runs `op` on the character store; a change is announced and autosave scheduled.
  template <class F> auto characters(F&& op) {
    std::lock_guard lock(mutex_);
    const auto before = peopleRevisions();
    auto result = op(characters_);
    afterPeopleEdit(before);
    return result;
  }
  template <class F> auto locations(F&& op) {
    std::lock_guard lock(mutex_);
    const auto before = peopleRevisions();
    auto result = op(locations_);
    afterPeopleEdit(before);
    return result;
  }
  Json characterStateJson() const;
  Json locationStateJson() const;
  /// Removes the character and its file; scenes that name it keep their references.
  Status deleteCharacter(const std::string& id);
  /// Clears the location from every scene that uses it, then removes it and its file.
  Status deleteLocation(const std::string& id);
  /// Merges the duplicate into the primary, scenes included (POV and cast lists).
  Status mergeCharacter(const std::string& primaryId, const std::string& duplicateId);
  /// Merges the duplicate location into the primary; every scene set in the duplicate is set in
  /// the primary in the same step.
  Status mergeLocation(const std::string& primaryId, const std::string& duplicateId);
  /// Replaces `oldText` by `newText` as a whole word in every scene; answers the counts and
  /// what undoing it restores (none when nothing was replaced).
  struct ManuscriptRename {
    int replaced = 0;
    int scenes = 0;
    std::optional<editing::ReplaceUndoEntry> undo;
  };
  Result<ManuscriptRename> renameInManuscript(const std::string& oldText,
                                              const std::string& newText);
  // ---- Notebook (session_notebook.cpp): loaded with the project, written with a save.
  /// Runs `op(store, editor)` on the notebook; a change is announced and autosave scheduled.
  template <class F> auto notebook(F&& op) {
    std::lock_guard lock(mutex_);
    const std::uint64_t before = notebook_.revision();
    auto result = op(notebook_, static_cast<const editing::EditorState&>(editor_));
    afterNotebookEdit(before);
    return result;
  }
  Json notebookStateJson() const;
  /// Copies the file at `source` into assets/research and files it as an attachment item of
  /// `folderId`; answers the new item's id.
  Result<std::string> attachResearchFile(const std::optional<std::string>& folderId,
                                         const std::filesystem::path& source);
  /// The stored file of an attachment item, confined to the project's research folder.
  Result<std::filesystem::path> researchFilePath(const std::string& itemId) const;

  // ---- Writing goals (session_goals.cpp): loaded with the project from its settings; the
  // session is recorded every minute while a project is open, at the local day change, before
  // every save and when the project closes.
  /// What a goals operation sees: the manuscript total, the local day and monotonic time.
  struct GoalsContext {
    int total = 0;
    std::string today;
    std::int64_t nowMs = 0;
  };
  /// Runs `op(store, context)` on the goals store; a change is announced and a change of a
  /// saved field schedules autosave.
  template <class F> auto goals(F&& op) {
    std::lock_guard lock(mutex_);
    const std::uint64_t before = goals_.revision();
    const bool wasDirty = goals_.isDirty();
    auto result = op(goals_, goalsContextLocked());
    afterGoalsEdit(before, wasDirty);
    return result;
  }
  Json goalsStateJson() const;
  /// Records the running session now (what the minute timer does).
  void recordGoals();
  /// The sum of the scenes' word counts (front and back matter excluded).
  int manuscriptTotal() const;
  // ---- Spelling (session_spelling.cpp): the checker's store, the personal dictionary file
  // ("reference/dictionary.json", loaded after the characters and locations, written under the
  // session's lock) and the name words of the cast and places.
  language::SpellCheckStore& spelling() { return *spelling_; }
  /// Accepts the word; a word new to the project goes into its dictionary file. A failed write
  /// is logged, not shown.
  void addToPersonalDictionary(const std::string& word);
  /// Flips the project's "spellCheckEnabled" setting and writes project.json; answers the new
  /// value.
  Result<bool> toggleSpellCheck();

  // ---- Rewrites (session_rewrite.cpp): the panel's store, its caches loaded with the project
  // and written with every save, its undo history kept for this run.
  /// Runs `op(store, editor)` on the rewrite store; the panel hears of the new state.
  template <class F> auto rewrites(F&& op) {
    std::lock_guard lock(mutex_);
    auto result = op(rewrite_, static_cast<const editing::EditorState&>(editor_));
    publishRewrites();
    return result;
  }
  Json rewriteStateJson() const;
  /// Applies the rewrite or expansion result of `sceneId` (`editedSceneHtml`: the scene with
  /// the text put at its passage, for a passage result). The "before" snapshot is written to
  /// disk first; when it cannot be, nothing changes. Answers the scene's new markup.
  Result<std::string> applyRewrite(const std::string& sceneId, ai::rewrite::RewriteOp which,
                                   const std::string& text,
                                   const std::optional<std::string>& editedSceneHtml);
  Result<ai::rewrite::LineEditOutcome> acceptLineEdit(const std::string& sceneId,
                                                      std::size_t index);
  Result<ai::rewrite::LineEditOutcome> acceptAllLineEdits(const std::string& sceneId);
  /// The scene and its markup after the step, none when there was nothing to undo (redo).
  std::optional<std::pair<std::string, std::string>> undoRewrite();
  std::optional<std::pair<std::string, std::string>> redoRewrite();
  /// The open project's analysis log. Its writes wait for the session's lock, so it is never
  /// called while that lock is held.
  ai::AnalysisLog& analysisLog();

  /// Runs `op` under the session's lock: work that writes project files (importing an
  /// ornament) never overlaps a save. `op` may call the session's other operations.
  template <class F> decltype(auto) exclusive(F&& op) {
    std::lock_guard lock(mutex_);
    return op();
  }

  // ---- Snapshots.
  std::optional<storage::Snapshot> createSnapshot(const std::string& sceneId,
                                                  std::optional<std::string> label,
                                                  std::string trigger = "manual");
  bool deleteSnapshot(const std::string& sceneId, const std::string& snapshotId);
  bool renameSnapshot(const std::string& sceneId, const std::string& snapshotId,
                      const std::string& label);
  bool restoreSnapshot(const std::string& snapshotId);
  void setActiveSnapshot(std::optional<std::string> id);
  void setDiffMode(const std::string& mode);
  std::optional<std::vector<content::DiffSegment>> computeDiff(const std::string& snapshotId);
  /// Reads the scene's snapshots from disk once; answers the list, newest first.
  std::vector<storage::Snapshot> loadSnapshots(const std::string& sceneId);
  Json snapshotStateJson(const std::optional<std::string>& sceneId);

  // ---- Autosave and backups.
  void setAutosaveEnabled(bool enabled);
  void setAutosaveInterval(int milliseconds);
  /// Any unsaved change of any store (what autosave and closing look at).
  bool hasUnsavedChanges() const;
  /// Makes a backup now (the timer's run); false when skipped or failed.
  bool runBackup();
  std::optional<std::string> lastBackupPath() const;
  /// The open project's typing journal file (it may not exist), or empty.
  std::filesystem::path journalFile() const;
  /// Remembers on this machine that the author chose `directory` for the open project's
  /// backups. A folder named only by project.json (a project received from someone else) is
  /// never written to: backups go to the default folder until the author confirms it.
  void chooseBackupDirectory(const std::string& directory);
  /// "Use this folder": the folder project.json names becomes the chosen one. False when it
  /// names none.
  bool confirmBackupDirectory();
  /// The folder project.json names when the author has not chosen it here, else none.
  std::optional<std::string> unconfirmedBackupDirectory() const;

  // ---- Cloud-folder warning.
  Json cloudWarningJson() const;
  void dismissCloudWarning();
  void snoozeCloudWarning();

  // ---- Reading.
  PersistenceState persistenceState() const;
  StatusText statusText() const;
  Json persistenceJson() const;
  Json editorJson() const;
  /// The process-wide settings, pickers and recent projects (may be null in tools and tests).
  storage::StorageServices* services() const { return options_.services; }
  /// The open project's folder, or empty.
  std::string projectPath() const;
  /// Changes whenever a project is loaded or closed, also when the same folder opens again:
  /// state kept beside the session for one project is stale once this moves.
  std::uint64_t projectGeneration() const;
  /// The names of the open project's characters and locations, for the find operators.
  editing::ReferenceNames referenceNames() const;
  /// Runs `read` with the editor state under the lock.
  template <class F> decltype(auto) read(F&& read) const {
    std::lock_guard lock(mutex_);
    return read(static_cast<const editing::EditorState&>(editor_));
  }

private:
  void log(const std::string& line) const;
  std::string now() const;
  void publishPersistence();
  void publishEditor(const editing::ChangeSet& changes);
  void publishSnapshots(const std::optional<std::string>& sceneId);
  void publishStyles();
  void afterStyleEdit(std::uint64_t revisionBefore);
  void loadStylesLocked(const storage::LoadReport& report);
  /// Writes the dirty templates and stages the active id and overrides for project.json.
  /// Answers the template failure, if any, and the staged overrides revision.
  std::optional<std::string> saveTemplatesLocked(std::optional<std::uint64_t>& staged);
  void afterEdit(const editing::ChangeSet& changes);
  // Comments (session_comments.cpp).
  void publishComments();
  void afterCommentEdit(std::uint64_t revisionBefore);
  /// Takes the comments file over from the side files and reads every scene's anchors.
  void loadCommentsLocked();
  /// Tells the comment store what the changed scenes' content now carries.
  void noteCommentAnchorsLocked(const editing::ChangeSet& changes);
  /// Writes or removes the comments file when the store is dirty; the failure, if any.
  std::optional<std::string> saveCommentsLocked();
  // Series (session_series.cpp).
  void publishSeries();
  /// The series to open for `path` (a series folder, or a book folder of one) and the book.
  std::optional<storage::BookOfSeries> seriesToOpen(const std::string& path) const;
  Status openSeriesLocked(const storage::BookOfSeries& target, const char* failureLog,
                          bool setSaveError);
  Status saveSeriesRecordLocked(storage::SideKind kind, const std::string& id);
  void resetSeriesLocked();
  void noteSeriesProblemsLocked();
  // Characters and locations (session_people.cpp).
  std::pair<std::uint64_t, std::uint64_t> peopleRevisions() const {
    return {characters_.revision(), locations_.revision()};
  }
  void afterPeopleEdit(std::pair<std::uint64_t, std::uint64_t> before);
  void publishPeople(bool characters, bool locations);
  /// Takes the character and location files over from the side files.
  void loadPeopleLocked();
  void clearPeopleLocked();
  /// Writes the dirty characters and locations; the failure, if any.
  std::optional<std::string> savePeopleLocked(bool everything);
  // Spelling (session_spelling.cpp).
  std::unique_ptr<language::SpellCheckStore> makeSpellingStore();
  void loadSpellingLocked();
  void syncSpellingNamesLocked();
  void saveDictionaryLocked();
  // Notebook (session_notebook.cpp).
  void publishNotebook();
  void afterNotebookEdit(std::uint64_t revisionBefore);
  /// Takes the notebook item files over from the side files and the folders from project.json.
  void loadNotebookLocked();
  /// Reads, a slice at a time in the background, the note bodies a search needs, so the first
  /// search after opening does not wait for them all.
  void scheduleNotebookSearchLocked(std::int64_t delayMs);
  /// Puts the folder list into project.json's settings when it changed; true when it did.
  bool stageNotebookFoldersLocked();
  /// Writes dirty items and removes deleted items' files; the failure, if any.
  std::optional<std::string> saveNotebookLocked();
  /// The comments, characters and locations, and the notebook, after the manuscript: each
  /// store's dirty files, stopping at the first failure, which goes into `report`.
  void saveReferenceStoresLocked(storage::SaveReport& report);
  // Writing goals (session_goals.cpp).
  GoalsContext goalsContextLocked() const;
  int manuscriptTotalLocked() const;
  void publishGoals();
  void afterGoalsEdit(std::uint64_t revisionBefore, bool wasDirty);
  /// Reads `writingGoals` from project.json, starts the session and its timers.
  void loadGoalsLocked();
  /// Records the session under `day` (today when empty); true when a saved field changed.
  bool recordGoalsLocked(const std::string& day = {});
  /// Puts `writingGoals` into project.json's settings when the goals are dirty; true when it did.
  bool stageGoalsLocked();
  /// project.json holds what was staged.
  void markGoalsSavedLocked();
  void scheduleGoalsRecording();
  void scheduleGoalsDayChange();
  void scheduleSprintTick();
  /// After an edit: announces the goals figures when the manuscript total moved.
  void noteGoalsAfterEditLocked();
  void resetGoalsLocked();
  // Rewrites (session_rewrite.cpp).
  void publishRewrites();
  void startRewrites();
  void stopRewrites();
  ai::rewrite::SnapshotHook rewriteSnapshotHookLocked();
  Status setSceneFromRewriteLocked(const std::string& sceneId, const std::string& html);
  void scheduleAutosave();
  void runAutosave();
  void scheduleNavigationFlush();
  void startBackupTimer(std::int64_t firstDelayMs);
  bool backupLocked();
  bool backupDirectoryChosenLocked(const std::string& directory) const;
  void startCloudCheck();

  // Typing journal.
  std::filesystem::path journalDirectoryLocked() const;
  /// Replays what the project's journal holds beyond the files on disk; answers the edits.
  editing::ChangeSet openJournalLocked();
  void journalLocked(const editing::ChangeSet& changes);
  void scheduleJournalSync();
  void syncJournalLocked();
  /// Drops the entries of scenes a save made durable.
  void dropSavedJournalLocked();
  void closeJournalLocked(bool removeFile);

  Status closeLocked(bool discard);
  void resetLocked();
  Status loadLocked(const std::string& path);
  Status openFolderLocked(const std::string& path, const char* failureLog, bool setSaveError);
  Status saveProjectLocked();
  Status saveDirtyLocked();
  void applySaveReport(const storage::SaveReport& report);
  /// Removes a file of the open project (best effort); `failureLog` names the failure.
  void removeProjectFile(const std::string& rel, const char* failureLog);
  /// Removes a shared record's file (series-relative, inside `folder`) from the series' folder.
  void removeSeriesRecordFile(const std::string& rel, const char* folder, const char* failureLog);
  void removeChapterDirectory(const std::optional<std::string>& dirname);
  void forgetSnapshots(const std::vector<std::string>& sceneIds);
  Status deleteChapterLocked(const std::string& id);
  /// Runs `remove` (memory and disk) and the full save inside a transaction marker; a failure
  /// leaves the marker for the next open and answers its reason.
  Status removeInTransaction(const char* operation, const char* suffixKey, const std::string& id,
                             const char* failureLog, const std::function<Status()>& remove);
  /// Logs the failure under `logPrefix`, records it as the save error (unless told not to) and
  /// answers it.
  Status fail(const char* logPrefix, Error error, bool setSaveError = true);

  Options options_;
  platform::NullTelemetrySink nullTelemetry_;
  platform::TelemetrySink* telemetry_ = nullptr;
  std::unique_ptr<Timers> ownTimers_;
  Timers* timers_ = nullptr;
  mutable std::recursive_mutex mutex_;
  editing::EditorState editor_;
  design::StyleStore styles_;
  storage::SnapshotStore snapshots_;
  editing::CommentStore comments_;
  storage::SeriesStore series_;
  /// A book switch closes the outgoing book without closing the series.
  bool keepSeries_ = false;
  planning::CharacterStore characters_;
  planning::LocationStore locations_;
  planning::NotebookStore notebook_;
  editing::GoalsStore goals_;
  ai::rewrite::RewriteStore rewrite_;
  std::unique_ptr<ai::AnalysisLog> analysisLog_;
  ProjectOpenedListener projectOpened_;
  /// The manuscript total the page last heard of.
  int goalsPublishedTotal_ = -1;
  std::optional<storage::ProjectFolder> folder_;
  PersistenceState state_;
  std::optional<storage::ImportData> importResult_;
  std::atomic<bool> closing_{false};
  /// Bumped whenever a project opens or closes, so timers of an old project do nothing.
  std::uint64_t generation_ = 0;

  std::int64_t lastAutosaveMs_ = 0;
  int autosaveFailures_ = 0;
  std::optional<std::int64_t> lastBackupMs_;
  std::optional<std::string> lastBackupPath_;
  std::optional<std::filesystem::path> defaultBackupDir_;
  std::optional<editing::AutoBackup> backupSettings_;

  std::unique_ptr<storage::TypingJournal> journal_;
  /// The newest journalled text of each scene not saved since.
  std::map<std::string, storage::JournalEntry> journaled_;
  std::map<std::string, std::uint64_t> journalRevisions_;
  /// Checksums of the scene texts as last loaded, saved or journalled.
  std::map<std::string, std::uint32_t> contentChecksums_;
  std::optional<std::int64_t> lastJournalSyncMs_;

  std::set<std::string> cloudWarned_;
  std::optional<std::string> cloudWarningService_;
  /// Its worker's callbacks publish through options_: declared last, so destroyed first.
  std::unique_ptr<language::SpellCheckStore> spelling_ = makeSpellingStore();
};

} // namespace folio::app
