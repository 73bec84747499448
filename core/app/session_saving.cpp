/*
 * Writes a session's work to disk by three routes: project saves, timed backups, and a typing
 * journal that holds text no save has written yet. A save stages styles, notebook folders and
 * goals, writes the project, then uses the report to publish changes and drop journal entries for
 * scenes that are no longer dirty. Autosave, navigation flush, backup and journal sync run from
 * separate timers, whose callbacks take mutex_ and quit if generation_ has changed. On opening,
 * journal text is put back into the editor or kept aside. Methods ending in Locked take no lock
 * themselves and rely on the caller holding mutex_.
 */
#include "app/session.h"

#include "app/session_internal.h"
#include "design/style_store_files.h"
#include "storage/backups.h"
#include "storage/file_io.h"
#include "storage/file_system.h"
#include "storage/project_writer.h"
#include "storage/typing_journal.h"

#include <fmt/format.h>

#include <algorithm>

namespace folio::app {

namespace fs = std::filesystem;

namespace {

/// While writes keep coming the journal reaches the disk at most this often...
constexpr std::int64_t kJournalSyncSpacingMs = 500;
/// ...and this long after the last write, when typing has stopped (the editor sends a write at
/// least every 200 ms while the text changes).
constexpr std::int64_t kJournalQuietMs = 250;
/// A journal grown past this is rewritten with only the newest text of each scene.
constexpr std::uint64_t kJournalCompactBytes = 8u << 20;
// Delay before an autosave when the last run is more recent than the interval. It is also the base
// of the retry backoff in scheduleAutosave.
constexpr std::int64_t kQuietDelayMs = 2000;
// Least time between two successful backups. backupLocked refuses to run sooner, and
// confirmBackupDirectory plans its timer around that refusal.
constexpr std::int64_t kMinBackupSpacingMs = 60'000;
/// Application setting: the backup folders authors chose on this machine, as a list of
/// {projectId, projectPath, directory}.
constexpr const char* kChosenBackupFolders = "chosenBackupDirectories";

// Works on the text alone, so "/a/./b/../c" becomes "/a/c" without touching the disk, and symbolic
// links are not followed. Paths must pass through here on both sides before they are compared.
std::string normalPath(const std::string& path) {
  return fs::path(path).lexically_normal().string();
}

/// A save step as a persistence breadcrumb: how long it took and how it ended, never a path.
Json persistenceData(std::int64_t startedMs, std::int64_t nowMs,
                     const std::optional<storage::Error>& error) {
  Json data{{"ok", !error}, {"durationMs", nowMs - startedMs}};
  if (error)
    data["errorCode"] = error->code;
  return data;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Saving.

void Session::applySaveReport(const storage::SaveReport& report) {
  // The journal is trimmed even when the report carries an error: dropSavedJournalLocked goes by
  // the editor's dirty flags, so after a partly failed save the scenes that are still dirty keep
  // their journal entries.
  publishEditor(report.changes);
  dropSavedJournalLocked();
  for (const std::string& warning : report.warnings)
    log("[save] " + warning);
}

// Writes comments, people and notebook in that order and stops at the first failure, which becomes
// the report's error. A report that already failed is left as it is, so the first cause is the one
// the author sees.
void Session::saveReferenceStoresLocked(storage::SaveReport& report) {
  if (!report.ok())
    return;
  std::optional<std::string> failed = saveCommentsLocked();
  if (!failed)
    failed = savePeopleLocked(false);
  if (!failed)
    failed = saveNotebookLocked();
  if (failed)
    report.error = storage::Error{storage::codes::kIo, *failed, {}};
}

// Full save on request. Steps run in a fixed order, and things are marked saved only once the
// report is still good after the write that holds them; a failure therefore leaves them pending
// for the next save.
Status Session::saveProjectLocked() {
  if (!folder_ || !state_.projectHandle)
    return fail("Failed to save project:", noProject());
  state_.isSaving = true;
  state_.saveError.reset();
  publishPersistence();
  const std::int64_t startedMs = timers_->nowMs();
  storage::SaveOptions options;
  options.now = [this] { return now(); };
  // Remembered so that styles are published once at the end, and only if staging or marking them
  // moved the revision.
  const std::uint64_t stylesBefore = styles_.revision();
  // Set when style changes were staged for this save. The value is handed back to
  // markOverridesSaved, so what gets marked is the state that was staged.
  std::optional<std::uint64_t> staged;
  // Templates first: project.json names the active template only once its file exists. A
  // template that cannot be written does not hold back the manuscript.
  const std::optional<std::string> templateFailure = saveTemplatesLocked(staged);
  // Folders and goals must be staged before the project is written, because they are stored in
  // project.json. Goals are recorded first so that the staged copy includes the latest figures.
  const bool foldersStaged = stageNotebookFoldersLocked();
  recordGoalsLocked();
  const bool goalsStaged = stageGoalsLocked();
  rewrite_.saveIntoFolder(*folder_);
  storage::SaveReport report = storage::saveProject(*folder_, editor_, options);
  applySaveReport(report);
  // project.json, written just now, holds the staged notebook folders and goals.
  if (report.ok() && foldersStaged)
    notebook_.markFoldersSaved();
  if (report.ok() && goalsStaged)
    markGoalsSavedLocked();
  saveReferenceStoresLocked(report);
  if (report.ok() && staged)
    styles_.markOverridesSaved(*staged);
  if (styles_.revision() != stylesBefore)
    publishStyles();
  // Raised only now, so that a template failure neither stops the manuscript from being written
  // nor hides a more serious error from it.
  if (report.ok() && templateFailure)
    report.error = storage::Error{storage::codes::kIo, *templateFailure, {}};
  if (report.ok()) {
    if (auto saved = snapshots_.saveDirtySnapshots(*state_.projectHandle); !saved) {
      report.error = saved.error();
    }
  }
  state_.isSaving = false;
  telemetry().reportPersistence("save", "project",
                                persistenceData(startedMs, timers_->nowMs(), report.error));
  if (!report.ok())
    return fail("Failed to save project:", *report.error);
  state_.lastSavedAt = now();
  // A successful manual save also ends the autosave backoff, so the next autosave uses its normal
  // delay.
  autosaveFailures_ = 0;
  publishPersistence();
  return {};
}

// Save used by autosave. Without an open project it succeeds and does nothing, where
// saveProjectLocked reports an error. It leaves autosaveFailures_ alone; runAutosave does the
// counting.
Status Session::saveDirtyLocked() {
  if (!folder_ || !state_.projectHandle)
    return {};
  state_.isSaving = true;
  publishPersistence();
  const std::int64_t startedMs = timers_->nowMs();
  storage::SaveOptions options;
  options.now = [this] { return now(); };
  const std::uint64_t stylesBefore = styles_.revision();
  std::optional<std::uint64_t> staged;
  const std::optional<std::string> templateFailure = saveTemplatesLocked(staged);
  if (templateFailure)
    log("Style template autosave failed: " + *templateFailure);
  const bool foldersStaged = stageNotebookFoldersLocked();
  recordGoalsLocked();
  const bool goalsStaged = stageGoalsLocked();
  rewrite_.saveIntoFolder(*folder_);
  storage::SaveReport report = storage::saveDirty(*folder_, editor_, options);
  applySaveReport(report);
  saveReferenceStoresLocked(report);
  // saveDirty may have had no reason to write project.json, yet staged folders and goals are
  // stored there. The report's list of written files tells whether an extra write is needed before
  // they can be marked saved.
  if (report.ok() && (foldersStaged || goalsStaged)) {
    const bool manifestWritten = std::find(report.written.begin(), report.written.end(),
                                           storage::kProjectFileName) != report.written.end();
    if (!manifestWritten) {
      // The name is added to the written list on success, so the style step below does not write
      // the file again. With goals and styles both staged and only a scene dirty, project.json is
      // written once here and the second check finds it.
      storage::SaveReport manifest = storage::saveProjectJson(*folder_, editor_, options);
      applySaveReport(manifest);
      if (!manifest.ok())
        report.error = manifest.error;
      else
        report.written.push_back(storage::kProjectFileName);
    }
    if (report.ok() && foldersStaged)
      notebook_.markFoldersSaved();
    if (report.ok() && goalsStaged)
      markGoalsSavedLocked();
  }
  // Style settings need project.json on disk as well. This is a separate step because styles can
  // be staged when neither folders nor goals are.
  if (report.ok() && staged) {
    const bool manifestWritten = std::find(report.written.begin(), report.written.end(),
                                           storage::kProjectFileName) != report.written.end();
    if (!manifestWritten) {
      storage::SaveReport manifest = storage::saveProjectJson(*folder_, editor_, options);
      applySaveReport(manifest);
      if (!manifest.ok())
        report.error = manifest.error;
    }
    if (report.ok())
      styles_.markOverridesSaved(*staged);
  }
  if (styles_.revision() != stylesBefore)
    publishStyles();
  if (report.ok() && templateFailure)
    report.error = storage::Error{storage::codes::kIo, *templateFailure, {}};
  // Snapshots are kept outside the storage report, so their failure is copied into it by hand to
  // reach the telemetry and the error handling below.
  if (report.ok() && snapshots_.hasUnsavedChanges()) {
    if (auto saved = snapshots_.saveDirtySnapshots(*state_.projectHandle); !saved)
      report.error = saved.error();
  }
  state_.isSaving = false;
  telemetry().reportPersistence("autosave", "project",
                                persistenceData(startedMs, timers_->nowMs(), report.error));
  if (!report.ok()) {
    log("Autosave failed: " + report.error->message);
    // Stays visible until a later save clears it. An autosave does so only on success, whereas a
    // manual save clears it at the start.
    state_.saveError = report.error->message;
    publishPersistence();
    return *report.error;
  }
  state_.saveError.reset();
  state_.lastSavedAt = now();
  publishPersistence();
  return {};
}

Status Session::saveProject() {
  std::lock_guard lock(mutex_);
  return saveProjectLocked();
}

Status Session::saveDirty() {
  std::lock_guard lock(mutex_);
  return saveDirtyLocked();
}

// Writes project.json alone, with the style settings, folders and goals it holds. Scene text,
// template files and the reference stores are not written, so only the staged parts are marked
// saved.
Status Session::saveProjectJson() {
  std::lock_guard lock(mutex_);
  if (!folder_)
    return fail("Failed to save project:", noProject());
  storage::SaveOptions options;
  options.now = [this] { return now(); };
  const std::optional<std::uint64_t> staged = design::stageStyleSettings(styles_, *folder_);
  const bool foldersStaged = stageNotebookFoldersLocked();
  recordGoalsLocked();
  const bool goalsStaged = stageGoalsLocked();
  storage::SaveReport report = storage::saveProjectJson(*folder_, editor_, options);
  applySaveReport(report);
  if (!report.ok())
    return fail("Failed to save project:", *report.error);
  if (foldersStaged)
    notebook_.markFoldersSaved();
  if (goalsStaged)
    markGoalsSavedLocked();
  if (staged) {
    // Read after the write, so publishing depends only on whether marking the overrides changed
    // the revision.
    const std::uint64_t before = styles_.revision();
    styles_.markOverridesSaved(*staged);
    if (styles_.revision() != before)
      publishStyles();
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Autosave.

void Session::setAutosaveEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  state_.autosaveEnabled = enabled;
  if (!enabled)
    timers_->cancel(kAutosaveTimer);
  publishPersistence();
  // Can be called in either case, since scheduleAutosave returns at once while autosave is off.
  // When it is switched on, changes already waiting get a timer without another edit.
  scheduleAutosave();
}

void Session::setAutosaveInterval(int milliseconds) {
  std::lock_guard lock(mutex_);
  // Shorter intervals are raised to one second, so 200 becomes 1000. The interval also caps the
  // retry delay, so this floor keeps a failing disk from being tried in a tight loop.
  state_.autosaveInterval = std::max(1000, milliseconds);
  publishPersistence();
}

// Sets the autosave timer if there is something to save. With an interval of 30000, a change 31 s
// after the last run is saved with no delay, while one 5 s after it waits kQuietDelayMs.
void Session::scheduleAutosave() {
  if (!state_.autosaveEnabled || !state_.projectHandle || !hasUnsavedChanges())
    return;
  const std::int64_t sinceLast = timers_->nowMs() - lastAutosaveMs_;
  std::int64_t delay = sinceLast >= state_.autosaveInterval ? 0 : kQuietDelayMs;
  // The delay doubles with each failure: 4 s after the first, then 8, 16 and 32 s, where the shift
  // stops growing. An interval of 10 s would cap the third and later ones at 10 s.
  if (autosaveFailures_ > 0) {
    // A failed run is retried on its own, backing off up to the interval, so a disk that
    // comes back is written to without the author typing again.
    delay = std::min<std::int64_t>(state_.autosaveInterval,
                                   kQuietDelayMs << std::min(autosaveFailures_, 4));
  }
  // Captured by value and compared under the lock, so a callback left over from before generation_
  // changed does nothing to the current state.
  const std::uint64_t generation = generation_;
  timers_->schedule(kAutosaveTimer, delay, [this, generation] {
    std::lock_guard lock(mutex_);
    if (generation != generation_)
      return;
    runAutosave();
  });
}

void Session::runAutosave() {
  if (!state_.projectHandle || closing_.load())
    return;
  bool ok = true;
  if (hasUnsavedChanges())
    ok = saveDirtyLocked().ok();
  // Updated after a failed or empty run too, so the interval counts from the last attempt and not
  // from the last successful save.
  lastAutosaveMs_ = timers_->nowMs();
  if (ok) {
    autosaveFailures_ = 0;
  } else {
    ++autosaveFailures_;
    // Re-arms only after a failure, once the counter is raised, because the delay is worked out
    // from it. After a success the next change has to set the timer.
    scheduleAutosave();
  }
}

// Lines the timer up with the editor's navigation deadline. No deadline means nothing is waiting,
// so an older timer is cancelled; otherwise the flushed changes go through afterEdit.
void Session::scheduleNavigationFlush() {
  const std::optional<std::int64_t> deadline = editor_.navigationDeadline();
  if (!deadline) {
    timers_->cancel(kNavigationTimer);
    return;
  }
  const std::uint64_t generation = generation_;
  timers_->schedule(kNavigationTimer, *deadline - timers_->nowMs(), [this, generation] {
    std::lock_guard lock(mutex_);
    if (generation != generation_)
      return;
    auto flushed = editor_.flushNavigation();
    afterEdit(flushed.changes);
  });
}

// ---------------------------------------------------------------------------------------------
// Backups.

void Session::startBackupTimer(std::int64_t firstDelayMs) {
  timers_->cancel(kBackupTimer);
  if (!state_.projectHandle)
    return;
  const editing::AutoBackup settings =
      editor_.projectSettings().autoBackup.value_or(editing::AutoBackup{});
  if (!settings.enabled)
    return;
  const std::uint64_t generation = generation_;
  timers_->schedule(kBackupTimer, firstDelayMs, [this, generation] {
    std::lock_guard lock(mutex_);
    if (generation != generation_)
      return;
    backupLocked();
    const editing::AutoBackup current =
        editor_.projectSettings().autoBackup.value_or(editing::AutoBackup{});
    // Reached whether or not the backup worked, so one failure does not stop later ones. An
    // effective interval of 5 minutes gives 300000 ms; the cast makes the multiplication 64-bit.
    startBackupTimer(std::int64_t(storage::effectiveIntervalMinutes(current)) * 60'000);
  });
}

bool Session::runBackup() {
  std::lock_guard lock(mutex_);
  return backupLocked();
}

std::optional<std::string> Session::lastBackupPath() const {
  std::lock_guard lock(mutex_);
  return lastBackupPath_;
}

// True only if one stored entry matches the project id, the project's path and the directory
// together. A copy of the project in another place has the same id but a different path, so the
// author must choose again there. Malformed entries count as no match.
bool Session::backupDirectoryChosenLocked(const std::string& directory) const {
  if (!options_.services || !state_.projectHandle)
    return false;
  const std::optional<storage::OrderedJson> list =
      options_.services->settings().get(kChosenBackupFolders);
  if (!list || !list->is_array())
    return false;
  const std::string projectId = editor_.project().projectId.value_or("");
  const std::string projectDir = normalPath(*state_.projectHandle);
  const std::string wanted = normalPath(directory);
  for (const storage::OrderedJson& entry : *list) {
    if (!entry.is_object())
      continue;
    // A missing or non-string value reads as empty text. A project without an id is also looked up
    // as empty text, so the two compare equal.
    const auto field = [&](const char* name) {
      auto it = entry.find(name);
      return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (field("projectId") == projectId && normalPath(field("projectPath")) == projectDir &&
        normalPath(field("directory")) == wanted) {
      return true;
    }
  }
  return false;
}

// Records the author's choice in the application settings, not in the project. It returns early
// when the folder is already chosen, which avoids a needless settings write.
void Session::chooseBackupDirectory(const std::string& directory) {
  std::lock_guard lock(mutex_);
  if (!options_.services || !state_.projectHandle || directory.empty() ||
      backupDirectoryChosenLocked(directory)) {
    return;
  }
  const std::string projectId = editor_.project().projectId.value_or("");
  const std::string projectDir = normalPath(*state_.projectHandle);
  storage::OrderedJson list = options_.services->settings()
                                  .get(kChosenBackupFolders)
                                  .value_or(storage::OrderedJson::array());
  if (!list.is_array())
    list = storage::OrderedJson::array();
  // One chosen folder per project and place: a new choice replaces the old one.
  storage::OrderedJson kept = storage::OrderedJson::array();
  // Entries for other projects, and for copies of this one in other places, are carried over
  // unchanged.
  for (const storage::OrderedJson& entry : list) {
    if (entry.is_object() && entry.value("projectId", std::string()) == projectId &&
        normalPath(entry.value("projectPath", std::string())) == projectDir) {
      continue;
    }
    kept.push_back(entry);
  }
  kept.push_back(storage::OrderedJson{
      {"projectId", projectId}, {"projectPath", projectDir}, {"directory", normalPath(directory)}});
  options_.services->settings().set(kChosenBackupFolders, std::move(kept));
  publishPersistence();
}

// Accepts the directory named in the project's settings and restarts the backup timer. It holds
// mutex_ while calling methods that lock it again, so the mutex must allow the same thread to
// re-enter.
bool Session::confirmBackupDirectory() {
  std::lock_guard lock(mutex_);
  const std::optional<std::string> stored = unconfirmedBackupDirectory();
  if (!stored)
    return false;
  chooseBackupDirectory(*stored);
  // chooseBackupDirectory returns nothing and can decline, for instance without services, so the
  // result is checked by looking the entry up again.
  if (!backupDirectoryChosenLocked(*stored))
    return false;
  std::int64_t delay = kFirstBackupDelayMs;
  // A timer firing inside the minimum spacing would be refused and then wait a full interval. If
  // the last backup was 20 s ago, the delay is at least 40000 ms.
  if (lastBackupMs_)
    delay = std::max(delay, kMinBackupSpacingMs - (timers_->nowMs() - *lastBackupMs_));
  startBackupTimer(delay);
  return true;
}

// Gives the directory that still needs the author's consent. An empty setting needs none, because
// it names no particular folder.
std::optional<std::string> Session::unconfirmedBackupDirectory() const {
  std::lock_guard lock(mutex_);
  if (!state_.projectHandle)
    return std::nullopt;
  const editing::AutoBackup settings =
      editor_.projectSettings().autoBackup.value_or(editing::AutoBackup{});
  if (settings.directory.empty() || backupDirectoryChosenLocked(settings.directory))
    return std::nullopt;
  return settings.directory;
}

bool Session::backupLocked() {
  if (!state_.projectHandle || !folder_ || closing_.load())
    return false;
  // A copy, so clearing an unconfirmed directory below affects this run only. The project's
  // setting stays, and unconfirmedBackupDirectory can still offer it.
  editing::AutoBackup settings =
      editor_.projectSettings().autoBackup.value_or(editing::AutoBackup{});
  // project.json travels with the folder: only a folder the author chose here is written to.
  if (!settings.directory.empty() && !backupDirectoryChosenLocked(settings.directory))
    settings.directory.clear();
  if (!settings.enabled)
    return false;
  const std::int64_t nowMs = timers_->nowMs();
  // lastBackupMs_ is set only after a backup was written, so a failed attempt does not block an
  // early retry.
  if (lastBackupMs_ && nowMs - *lastBackupMs_ < kMinBackupSpacingMs)
    return false;
  // Exceptions end here as a logged failure, which lets the timer callback go on to arm the next
  // run.
  try {
    // Worked out on first use and kept, with the configured option taking precedence over the
    // storage default.
    if (!defaultBackupDir_) {
      defaultBackupDir_ = options_.defaultBackupDirectory.empty()
                              ? storage::defaultBackupDirectory()
                              : options_.defaultBackupDirectory;
    }
    auto dir = storage::resolveBackupDirectory(settings, fs::path(*state_.projectHandle),
                                               *defaultBackupDir_);
    if (!dir) {
      log("Auto-backup failed: " + dir.error().message);
      return false;
    }
    const model::ProjectInfo& project = editor_.project();
    auto written = storage::writeBackup(fs::path(*state_.projectHandle), dir.value(),
                                        project.projectTitle, project.projectId.value_or(""),
                                        timers_->wallNow(), storage::effectiveMaxBackups(settings));
    if (!written) {
      log("Auto-backup failed: " + written.error().message);
      return false;
    }
    lastBackupMs_ = nowMs;
    lastBackupPath_ = written.value().path.string();
    log("Auto-backup created: " + *lastBackupPath_);
    publishPersistence();
    return true;
  } catch (const std::exception& e) {
    log(std::string("Auto-backup error: ") + e.what());
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Typing journal.

fs::path Session::journalDirectoryLocked() const {
  if (!options_.journalDirectory.empty())
    return options_.journalDirectory;
  if (!options_.services)
    return {};
  return options_.services->settings().file().parent_path() / "journals";
}

fs::path Session::journalFile() const {
  std::lock_guard lock(mutex_);
  return journal_ ? journal_->file() : fs::path();
}

// Either deletes the journal file or flushes it so its text can be recovered on the next opening.
// All per-scene tracking is cleared in both cases, since it describes the journal being closed.
void Session::closeJournalLocked(bool removeFile) {
  timers_->cancel(kJournalTimer);
  if (journal_) {
    if (removeFile) {
      if (auto removed = journal_->remove(); !removed)
        log("Typing journal failed: " + removed.error().message);
    } else {
      syncJournalLocked();
    }
  }
  journal_.reset();
  journaled_.clear();
  journalRevisions_.clear();
  contentChecksums_.clear();
  lastJournalSyncMs_.reset();
}

// Recovers unsaved text and starts this session's journal. Each scene's newest entry is applied,
// skipped because the scene already has that text, or refused with a reason; any refusal keeps the
// old file aside. The returned changes are for the caller to publish.
editing::ChangeSet Session::openJournalLocked() {
  editing::ChangeSet changes;
  const fs::path directory = journalDirectoryLocked();
  const std::optional<std::string>& projectId = editor_.project().projectId;
  if (directory.empty() || !projectId || projectId->empty() || !state_.projectHandle)
    return changes;
  // The loaded text is the baseline: journalLocked compares against these checksums and writes
  // nothing for a scene whose content is still what was loaded.
  for (const model::Scene& scene : editor_.manuscript().scenes)
    contentChecksums_[scene.id] = storage::crc32(scene.content);
  const fs::path file = storage::journalFileFor(directory, *projectId);
  auto read = storage::readJournal(file);
  if (!read) {
    // An unreadable journal is left alone, and none is kept this session rather than one
    // written over it.
    log("Typing journal failed: " + read.error().message);
    state_.loadWarnings.push_back("The typing journal could not be read: " + read.error().message);
    return changes;
  }
  journal_ = std::make_unique<storage::TypingJournal>(file);
  const storage::JournalContents& contents = read.value();
  if (contents.tornTail)
    log("Typing journal: dropped a record cut short by the last crash.");

  std::vector<std::string> asideReasons;
  if (contents.otherVersion)
    asideReasons.push_back("A typing journal from another version of Folioforge");
  if (contents.damaged)
    asideReasons.push_back("Part of the typing journal that could not be read");

  std::vector<storage::JournalEntry> applied;
  int sceneGone = 0;
  std::vector<std::string> newerFiles;
  const fs::path projectDir(*state_.projectHandle);
  for (storage::JournalEntry& entry : storage::newestPerScene(contents.entries)) {
    const model::Scene* scene = editor_.findScene(entry.sceneId);
    if (!scene) {
      ++sceneGone;
      continue;
    }
    if (scene->content == entry.content) {
      // The save after this text went through; only dropping the entry did not.
      continue;
    }
    if (scene->filename) {
      const model::Chapter* chapter =
          scene->chapterId ? editor_.findChapter(*scene->chapterId) : nullptr;
      const std::string dir =
          chapter ? chapter->dirname.value_or("") : std::string(editing::kUnassignedDirectory);
      // A scene file changed after the entry was written holds newer text than the journal, so the
      // entry must not overwrite it. If the time cannot be read, as with a missing file, the entry
      // is applied. A chapter without a directory name yields the earliest time, which never
      // counts as newer.
      std::error_code ec;
      const auto modified =
          dir.empty()
              ? fs::file_time_type::min()
              : fs::last_write_time(projectDir / "content/body" / dir / *scene->filename, ec);
      if (!ec && modified > entry.writtenAt) {
        newerFiles.push_back(scene->title.empty() ? std::string("Untitled") : scene->title);
        continue;
      }
    }
    applied.push_back(std::move(entry));
  }
  if (sceneGone > 0)
    asideReasons.push_back(sceneGone == 1 ? "Text typed into a scene that no longer exists"
                                          : fmt::format("Text typed into {} scenes that no longer "
                                                        "exist",
                                                        sceneGone));
  for (const std::string& title : newerFiles)
    asideReasons.push_back("Text typed into \u201c" + title +
                           "\u201d before its file was last changed");

  // This has to come before the rewrite below, which would replace the old records. One reason is
  // enough to keep the whole file aside, while the entries that passed are still recovered.
  if (!asideReasons.empty()) {
    auto aside = storage::setJournalAside(file, now());
    if (!aside) {
      log("Typing journal failed: " + aside.error().message);
      state_.loadWarnings.push_back("The typing journal could not be kept aside: " +
                                    aside.error().message);
      journal_.reset(); // never write over text that was not applied
      return changes;
    }
    for (const std::string& reason : asideReasons) {
      state_.loadWarnings.push_back(reason + " was kept aside in " + aside.value().string() + ".");
    }
  }
  // The journal keeps exactly what was applied until a save makes it durable.
  if (auto rewritten = journal_->rewrite(applied); !rewritten)
    log("Typing journal failed: " + rewritten.error().message);

  for (storage::JournalEntry& entry : applied) {
    auto edit = editor_.updateSceneContent(entry.sceneId, entry.content);
    if (!edit.ok())
      continue;
    changes.merge(edit.changes);
    contentChecksums_[entry.sceneId] = storage::crc32(entry.content);
    // Numbering carries on from the recovered entry: after revision 7 the next append for this
    // scene gets 8. The entry is moved from last, because the lines above still read it.
    journalRevisions_[entry.sceneId] = entry.revision;
    journaled_[entry.sceneId] = std::move(entry);
  }
  if (!journaled_.empty()) {
    state_.recoveryNotice =
        fmt::format("Recovered the text of {} scenes that had not been saved when Folioforge "
                    "last closed.",
                    journaled_.size());
    log(*state_.recoveryNotice);
  }
  return changes;
}

// Appends the current text of changed scenes to the journal. Scenes that are clean, or dirty only
// through the caret, are passed over, and a matching checksum skips text that was loaded or
// journaled before.
void Session::journalLocked(const editing::ChangeSet& changes) {
  if (!journal_ || changes.scenes.empty())
    return;
  const editing::DirtyState& dirty = editor_.dirty();
  bool appended = false;
  for (const std::string& id : changes.scenes) {
    if (!dirty.dirtySceneIds.count(id) || dirty.caretOnlySceneIds.count(id))
      continue;
    const model::Scene* scene = editor_.findScene(id);
    if (!scene)
      continue;
    const std::uint32_t checksum = storage::crc32(scene->content);
    auto known = contentChecksums_.find(id);
    if (known != contentChecksums_.end() && known->second == checksum)
      continue;
    storage::JournalEntry entry;
    entry.sceneId = id;
    entry.revision = ++journalRevisions_[id];
    entry.writtenAt = fs::file_time_type::clock::now();
    entry.content = scene->content;
    auto previous = journaled_.find(id);
    // Null for a scene with no live entry. It points into journaled_, so append must be done with
    // it before that slot is overwritten below.
    const storage::JournalEntry* base = previous == journaled_.end() ? nullptr : &previous->second;
    if (auto written = journal_->append(entry, base); !written) {
      log("Typing journal failed: " + written.error().message);
      continue;
    }
    // Recorded only after the append succeeded. After a failure the old checksum remains, so the
    // same text is tried again on the scene's next change.
    contentChecksums_[id] = checksum;
    journaled_[id] = std::move(entry);
    appended = true;
  }
  if (!appended)
    return;
  if (journal_->fileSize() > kJournalCompactBytes) {
    std::vector<storage::JournalEntry> newest;
    for (const auto& [id, entry] : journaled_)
      newest.push_back(entry);
    if (auto rewritten = journal_->rewrite(newest); !rewritten)
      log("Typing journal failed: " + rewritten.error().message);
  }
  scheduleJournalSync();
}

// Syncs at once if none was done in the last 500 ms, otherwise picks the earlier of two limits.
// With a sync at 1000, a write at 1100 is due at 1350; another at 1300 is due at 1500, because the
// spacing limit comes before 1550.
void Session::scheduleJournalSync() {
  const std::int64_t nowMs = timers_->nowMs();
  if (!lastJournalSyncMs_ || nowMs - *lastJournalSyncMs_ >= kJournalSyncSpacingMs) {
    syncJournalLocked();
    return;
  }
  const std::int64_t due =
      std::min(*lastJournalSyncMs_ + kJournalSyncSpacingMs, nowMs + kJournalQuietMs);
  const std::uint64_t generation = generation_;
  timers_->schedule(kJournalTimer, due - nowMs, [this, generation] {
    std::lock_guard lock(mutex_);
    if (generation != generation_)
      return;
    syncJournalLocked();
  });
}

void Session::syncJournalLocked() {
  if (!journal_ || !journal_->hasUnsynced())
    return;
  timers_->cancel(kJournalTimer);
  // Set before the attempt, so a failing sync is also held to the normal spacing.
  lastJournalSyncMs_ = timers_->nowMs();
  if (auto synced = journal_->sync(); !synced)
    log("Typing journal failed: " + synced.error().message);
}

// Removes entries for scenes whose text no longer needs saving, using the reverse of the test in
// journalLocked. It must run after the save has updated the editor's dirty flags.
void Session::dropSavedJournalLocked() {
  if (!journal_ || journaled_.empty())
    return;
  const editing::DirtyState& dirty = editor_.dirty();
  bool dropped = false;
  for (auto it = journaled_.begin(); it != journaled_.end();) {
    if (!dirty.dirtySceneIds.count(it->first) || dirty.caretOnlySceneIds.count(it->first)) {
      it = journaled_.erase(it);
      dropped = true;
    } else {
      ++it;
    }
  }
  if (!dropped)
    return;
  std::vector<storage::JournalEntry> kept;
  for (const auto& [id, entry] : journaled_)
    kept.push_back(entry);
  // The rewrite replaces the records the pending sync was meant for. Scenes dropped here pass a
  // null base on their next append, which agrees with a file that no longer holds them.
  timers_->cancel(kJournalTimer);
  if (auto rewritten = journal_->rewrite(kept); !rewritten)
    log("Typing journal failed: " + rewritten.error().message);
}
} // namespace folio::app
