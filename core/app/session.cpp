#include "app/session.h"

#include "content/content.h"
#include "design/style_store_files.h"
#include "model/ids.h"
#include "platform/cloud_folders.h"
#include "storage/archive.h"
#include "storage/backups.h"
#include "storage/file_io.h"
#include "storage/file_system.h"
#include "storage/folder_format.h"
#include "storage/paths.h"
#include "storage/project_loader.h"
#include "storage/project_writer.h"
#include "storage/transaction.h"
#include "storage/typing_journal.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace folio::app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAutosaveTimer = "autosave";
constexpr const char* kBackupTimer = "backup";
constexpr const char* kNavigationTimer = "navigation";
constexpr const char* kJournalTimer = "journal";
/// While writes keep coming the journal reaches the disk at most this often...
constexpr std::int64_t kJournalSyncSpacingMs = 500;
/// ...and this long after the last write, when typing has stopped (the editor sends a write at
/// least every 200 ms while the text changes).
constexpr std::int64_t kJournalQuietMs = 250;
/// A journal grown past this is rewritten with only the newest text of each scene.
constexpr std::uint64_t kJournalCompactBytes = 8u << 20;
constexpr std::int64_t kQuietDelayMs = 2000;
constexpr std::int64_t kFirstBackupDelayMs = 10'000;
constexpr std::int64_t kMinBackupSpacingMs = 60'000;
/// Application setting: the backup folders authors chose on this machine, as a list of
/// {projectId, projectPath, directory}.
constexpr const char* kChosenBackupFolders = "chosenBackupDirectories";

std::string normalPath(const std::string& path) {
  return fs::path(path).lexically_normal().string();
}

std::string firstLineCut(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  // 180 characters (not bytes), the last one an ellipsis when cut.
  std::size_t count = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80)
      continue;
    if (++count == 180) {
      std::size_t end = i;
      // Only cut when more text follows this character.
      std::size_t next = i + 1;
      while (next < line.size() && (static_cast<unsigned char>(line[next]) & 0xC0) == 0x80)
        ++next;
      if (next < line.size())
        return line.substr(0, end) + "…";
      return line;
    }
  }
  return line;
}

std::string currentPlatform() {
#if defined(__APPLE__)
  return "macos";
#elif defined(_WIN32)
  return "windows";
#else
  return "linux";
#endif
}

bool hasLetterOrDigit(std::string_view text) {
  for (unsigned char c : text) {
    if (std::isalnum(c) || c >= 0x80)
      return true;
  }
  return false;
}

std::string trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && space(text.back()))
    text.remove_suffix(1);
  return std::string(text);
}

/// "~/" and the last three segments when the path has more than three, always ending in "/".
std::string shortPath(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos)
      slash = path.size();
    if (slash > start)
      segments.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  if (segments.size() <= 3)
    return path.ends_with("/") ? path : path + "/";
  return fmt::format("~/{}/{}/{}/", segments[segments.size() - 3], segments[segments.size() - 2],
                     segments.back());
}

Json optionalJson(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

} // namespace

namespace {

std::unique_ptr<Timers> ownTimersFor(const Session::Options& options) {
  return options.timers ? nullptr : std::make_unique<ThreadTimers>();
}

/// The navigation history's recording delay follows the same clock as every other timer.
editing::Clock editorClock(const Session::Options& options, Timers* timers) {
  editing::Clock clock = editing::Clock::system();
  if (options.now)
    clock.now = options.now;
  clock.monotonicMs = [timers] { return timers->nowMs(); };
  return clock;
}

storage::SnapshotStore::Clock snapshotClock(const Session::Options& options) {
  storage::SnapshotStore::Clock clock = storage::SnapshotStore::systemClock();
  if (options.now)
    clock.now = options.now;
  return clock;
}

} // namespace

Session::Session(Options options)
    : options_(std::move(options)), ownTimers_(ownTimersFor(options_)),
      timers_(options_.timers ? options_.timers : ownTimers_.get()),
      editor_(editorClock(options_, timers_)), snapshots_(snapshotClock(options_)) {}

Session::~Session() {
  if (ownTimers_)
    static_cast<ThreadTimers*>(ownTimers_.get())->stop();
  std::lock_guard lock(mutex_);
  for (const char* key : {kAutosaveTimer, kBackupTimer, kNavigationTimer, kJournalTimer})
    timers_->cancel(key);
  // What the journal holds stays on disk for the next open.
  closeJournalLocked(false);
}

void Session::log(const std::string& line) const {
  if (options_.log) {
    options_.log(line);
  } else {
    std::cerr << line << '\n';
  }
}

std::string Session::now() const { return options_.now ? options_.now() : model::nowTimestamp(); }

bool Session::fail(const char* logPrefix, const std::string& message, bool setSaveError) {
  log(std::string(logPrefix) + " " + message);
  if (setSaveError)
    state_.saveError = message;
  publishPersistence();
  return false;
}

// ---------------------------------------------------------------------------------------------
// Events.

void Session::publishPersistence() {
  if (options_.events)
    options_.events->publish("persistenceStore.changed", persistenceJson());
}

void Session::publishEditor(const editing::ChangeSet& changes) {
  if (!options_.events || changes.empty())
    return;
  options_.events->publish("editorStore.changed", Json{{"changes", changes.toJson()},
                                                       {"patch", editor_.patchJson(changes)}});
}

void Session::publishSnapshots(const std::optional<std::string>& sceneId) {
  if (options_.events)
    options_.events->publish("snapshotStore.changed", snapshotStateJson(sceneId));
}

void Session::publishStyles() {
  if (options_.events)
    options_.events->publish("styleStore.changed", styles_.toJson());
}

void Session::afterStyleEdit(std::uint64_t revisionBefore) {
  if (styles_.revision() == revisionBefore)
    return;
  publishStyles();
  publishPersistence(); // the status text follows the dirty state
  scheduleAutosave();
}

Json Session::styleStateJson() const {
  std::lock_guard lock(mutex_);
  return styles_.toJson();
}

design::Outcome<std::string> Session::deleteStyleTemplate(const std::string& templateId) {
  std::lock_guard lock(mutex_);
  const std::uint64_t before = styles_.revision();
  design::Outcome<std::string> deleted = [&] {
    if (!folder_)
      return styles_.deleteTemplate(templateId);
    return design::deleteStyleTemplateFile(styles_, *folder_, templateId);
  }();
  if (!deleted.ok() && deleted.error.code == "io_error")
    log("Failed to delete style template file: " + deleted.error.message);
  afterStyleEdit(before);
  return deleted;
}

void Session::loadStylesLocked(const storage::LoadReport& report) {
  design::StyleSource source = design::takeStyleSource(*folder_, report);
  design::StyleLoadReport loaded = styles_.loadStyles(source);
  for (const design::UnreadableTemplate& refused : loaded.refused)
    folder_->protectedPaths.insert(refused.path);
  for (const std::string& warning : loaded.warnings) {
    if (std::find(state_.loadWarnings.begin(), state_.loadWarnings.end(), warning) ==
        state_.loadWarnings.end()) {
      state_.loadWarnings.push_back(warning);
    }
  }
  if (!loaded.warnings.empty())
    log("Failed to load styles: " + loaded.warnings.front());
  publishStyles();
}

std::optional<std::string> Session::saveTemplatesLocked(std::optional<std::uint64_t>& staged) {
  std::optional<std::string> failure;
  if (!styles_.dirtyTemplateIds().empty()) {
    design::TemplateSave saved = design::saveDirtyTemplates(styles_, *folder_);
    if (!saved.ok())
      failure = saved.error->message;
  }
  staged = design::stageStyleSettings(styles_, *folder_);
  return failure;
}

void Session::afterEdit(const editing::ChangeSet& changes) {
  if (changes.empty())
    return;
  publishEditor(changes);
  journalLocked(changes);
  if (changes.dirty)
    publishPersistence(); // the status text follows the dirty state
  if (changes.fields.count("autoBackup") > 0 && state_.projectHandle) {
    backupSettings_ = editor_.projectSettings().autoBackup.value_or(editing::AutoBackup{});
    startBackupTimer(kFirstBackupDelayMs);
  }
  scheduleNavigationFlush();
  scheduleAutosave();
}

editing::Edit<> Session::updateCaret(std::string_view sceneId, std::optional<long long> position) {
  std::lock_guard lock(mutex_);
  auto result = editor_.updateSceneCursorPos(sceneId, position);
  publishEditor(result.changes);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Reading.

PersistenceState Session::persistenceState() const {
  std::lock_guard lock(mutex_);
  return state_;
}

StatusText Session::statusText() const {
  std::lock_guard lock(mutex_);
  if (state_.loadError)
    return {"Load error", "Load error: " + firstLineCut(*state_.loadError)};
  if (state_.saveError)
    return {"Save error", "Save error: " + firstLineCut(*state_.saveError)};
  if (state_.isSaving)
    return {"Saving", "Saving..."};
  if (editor_.dirty().isDirty || snapshots_.hasUnsavedChanges() || styles_.isDirty()) {
    return {"Unsaved", "Unsaved changes"};
  }
  return {"Saved", "All changes saved"};
}

Json Session::persistenceJson() const {
  std::lock_guard lock(mutex_);
  const StatusText status = statusText();
  return Json{{"projectHandle", optionalJson(state_.projectHandle)},
              {"isSaving", state_.isSaving},
              {"lastSavedAt", optionalJson(state_.lastSavedAt)},
              {"saveError", optionalJson(state_.saveError)},
              {"loadError", optionalJson(state_.loadError)},
              {"interruptedTransaction", state_.interruptedTransaction},
              {"autosaveEnabled", state_.autosaveEnabled},
              {"autosaveInterval", state_.autosaveInterval},
              {"isAvailable", state_.isAvailable},
              {"hasImportResult", importResult_.has_value()},
              {"isCreatingProject", state_.isCreatingProject},
              {"isOpeningProject", state_.isOpeningProject},
              {"hasUnsavedChanges", hasUnsavedChanges()},
              {"loadWarnings", state_.loadWarnings},
              {"recoveryNotice", optionalJson(state_.recoveryNotice)},
              {"lastBackupPath", optionalJson(lastBackupPath_)},
              {"unconfirmedBackupDirectory", optionalJson(unconfirmedBackupDirectory())},
              {"cloudWarning", cloudWarningJson()},
              {"status", {{"label", status.label}, {"tooltip", status.tooltip}}}};
}

Json Session::editorJson() const {
  std::lock_guard lock(mutex_);
  return editor_.toJson();
}

std::string Session::projectPath() const {
  std::lock_guard lock(mutex_);
  return state_.projectHandle.value_or("");
}

bool Session::hasUnsavedChanges() const {
  std::lock_guard lock(mutex_);
  const editing::DirtyState& d = editor_.dirty();
  if (d.isDirty || d.navDirty || d.manifestDirty || d.customOrnamentsDirty ||
      !d.dirtySceneIds.empty() || !d.dirtyChapterMetaIds.empty() || !d.dirtyPartIds.empty() ||
      !d.dirtySectionIds.empty() || !editor_.pendingFileRemovals().empty()) {
    return true;
  }
  if (snapshots_.hasUnsavedChanges())
    return true;
  if (styles_.isDirty())
    return true;
  if (folder_) {
    for (const storage::SideFile& file : folder_->sideFiles) {
      if (file.dirty)
        return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Saving.

void Session::applySaveReport(const storage::SaveReport& report) {
  publishEditor(report.changes);
  dropSavedJournalLocked();
  for (const std::string& warning : report.warnings)
    log("[save] " + warning);
}

bool Session::saveProjectLocked() {
  if (!folder_ || !state_.projectHandle)
    return fail("Failed to save project:", "No project is open.");
  state_.isSaving = true;
  state_.saveError.reset();
  publishPersistence();
  storage::SaveOptions options;
  options.now = [this] { return now(); };
  const std::uint64_t stylesBefore = styles_.revision();
  std::optional<std::uint64_t> staged;
  // Templates first: project.json names the active template only once its file exists. A
  // template that cannot be written does not hold back the manuscript.
  const std::optional<std::string> templateFailure = saveTemplatesLocked(staged);
  storage::SaveReport report = storage::saveProject(*folder_, editor_, options);
  applySaveReport(report);
  if (report.ok() && staged)
    styles_.markOverridesSaved(*staged);
  if (styles_.revision() != stylesBefore)
    publishStyles();
  if (report.ok() && templateFailure)
    report.error = storage::Error{storage::codes::kIo, *templateFailure, {}};
  if (report.ok()) {
    if (auto saved = snapshots_.saveDirtySnapshots(*state_.projectHandle); !saved) {
      report.error = saved.error();
    }
  }
  state_.isSaving = false;
  if (!report.ok())
    return fail("Failed to save project:", report.error->message);
  state_.lastSavedAt = now();
  autosaveFailures_ = 0;
  publishPersistence();
  return true;
}

bool Session::saveDirtyLocked() {
  if (!folder_ || !state_.projectHandle)
    return true;
  state_.isSaving = true;
  publishPersistence();
  storage::SaveOptions options;
  options.now = [this] { return now(); };
  const std::uint64_t stylesBefore = styles_.revision();
  std::optional<std::uint64_t> staged;
  const std::optional<std::string> templateFailure = saveTemplatesLocked(staged);
  if (templateFailure)
    log("Style template autosave failed: " + *templateFailure);
  storage::SaveReport report = storage::saveDirty(*folder_, editor_, options);
  applySaveReport(report);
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
  if (report.ok() && snapshots_.hasUnsavedChanges()) {
    if (auto saved = snapshots_.saveDirtySnapshots(*state_.projectHandle); !saved)
      report.error = saved.error();
  }
  state_.isSaving = false;
  if (!report.ok()) {
    log("Autosave failed: " + report.error->message);
    state_.saveError = report.error->message;
    publishPersistence();
    return false;
  }
  state_.saveError.reset();
  state_.lastSavedAt = now();
  publishPersistence();
  return true;
}

bool Session::saveProject() {
  std::lock_guard lock(mutex_);
  return saveProjectLocked();
}

bool Session::saveDirty() {
  std::lock_guard lock(mutex_);
  return saveDirtyLocked();
}

bool Session::saveProjectJson() {
  std::lock_guard lock(mutex_);
  if (!folder_)
    return fail("Failed to save project:", "No project is open.");
  storage::SaveOptions options;
  options.now = [this] { return now(); };
  const std::optional<std::uint64_t> staged = design::stageStyleSettings(styles_, *folder_);
  storage::SaveReport report = storage::saveProjectJson(*folder_, editor_, options);
  applySaveReport(report);
  if (!report.ok())
    return fail("Failed to save project:", report.error->message);
  if (staged) {
    const std::uint64_t before = styles_.revision();
    styles_.markOverridesSaved(*staged);
    if (styles_.revision() != before)
      publishStyles();
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Autosave.

void Session::setAutosaveEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  state_.autosaveEnabled = enabled;
  if (!enabled)
    timers_->cancel(kAutosaveTimer);
  publishPersistence();
  scheduleAutosave();
}

void Session::setAutosaveInterval(int milliseconds) {
  std::lock_guard lock(mutex_);
  state_.autosaveInterval = std::max(1000, milliseconds);
  publishPersistence();
}

void Session::scheduleAutosave() {
  if (!state_.autosaveEnabled || !state_.projectHandle || !hasUnsavedChanges())
    return;
  const std::int64_t sinceLast = timers_->nowMs() - lastAutosaveMs_;
  std::int64_t delay = sinceLast >= state_.autosaveInterval ? 0 : kQuietDelayMs;
  if (autosaveFailures_ > 0) {
    // A failed run is retried on its own, backing off up to the interval, so a disk that
    // comes back is written to without the author typing again.
    delay = std::min<std::int64_t>(state_.autosaveInterval,
                                   kQuietDelayMs << std::min(autosaveFailures_, 4));
  }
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
    ok = saveDirtyLocked();
  lastAutosaveMs_ = timers_->nowMs();
  if (ok) {
    autosaveFailures_ = 0;
  } else {
    ++autosaveFailures_;
    scheduleAutosave();
  }
}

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

bool Session::confirmBackupDirectory() {
  std::lock_guard lock(mutex_);
  const std::optional<std::string> stored = unconfirmedBackupDirectory();
  if (!stored)
    return false;
  chooseBackupDirectory(*stored);
  if (!backupDirectoryChosenLocked(*stored))
    return false;
  std::int64_t delay = kFirstBackupDelayMs;
  if (lastBackupMs_)
    delay = std::max(delay, kMinBackupSpacingMs - (timers_->nowMs() - *lastBackupMs_));
  startBackupTimer(delay);
  return true;
}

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
  editing::AutoBackup settings =
      editor_.projectSettings().autoBackup.value_or(editing::AutoBackup{});
  // project.json travels with the folder: only a folder the author chose here is written to.
  if (!settings.directory.empty() && !backupDirectoryChosenLocked(settings.directory))
    settings.directory.clear();
  if (!settings.enabled)
    return false;
  const std::int64_t nowMs = timers_->nowMs();
  if (lastBackupMs_ && nowMs - *lastBackupMs_ < kMinBackupSpacingMs)
    return false;
  try {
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

editing::ChangeSet Session::openJournalLocked() {
  editing::ChangeSet changes;
  const fs::path directory = journalDirectoryLocked();
  const std::optional<std::string>& projectId = editor_.project().projectId;
  if (directory.empty() || !projectId || projectId->empty() || !state_.projectHandle)
    return changes;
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
    const storage::JournalEntry* base = previous == journaled_.end() ? nullptr : &previous->second;
    if (auto written = journal_->append(entry, base); !written) {
      log("Typing journal failed: " + written.error().message);
      continue;
    }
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
  lastJournalSyncMs_ = timers_->nowMs();
  if (auto synced = journal_->sync(); !synced)
    log("Typing journal failed: " + synced.error().message);
}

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
  timers_->cancel(kJournalTimer);
  if (auto rewritten = journal_->rewrite(kept); !rewritten)
    log("Typing journal failed: " + rewritten.error().message);
}

// ---------------------------------------------------------------------------------------------
// Cloud-folder warning.

std::optional<std::string> Session::detectCloudSyncRoot(const std::string& path) const {
  const std::string home =
      !options_.homeDirectory.empty()
          ? options_.homeDirectory
          : (std::getenv("HOME") ? std::string(std::getenv("HOME")) : std::string());
  const std::string platform = options_.platform.empty() ? currentPlatform() : options_.platform;
  return storage::detectCloudSyncRoot(path, home, platform);
}

void Session::startCloudCheck() {
  if (!state_.projectHandle || editor_.projectSettings().cloudSyncWarningSnoozed)
    return;
  const std::string key = editor_.project().projectId.value_or(*state_.projectHandle);
  if (cloudWarned_.count(key) > 0)
    return;
  if (auto service = detectCloudSyncRoot(*state_.projectHandle)) {
    cloudWarned_.insert(key);
    cloudWarningService_ = *service;
    publishPersistence();
  }
}

Json Session::cloudWarningJson() const {
  std::lock_guard lock(mutex_);
  if (!cloudWarningService_)
    return Json{{"open", false}, {"service", nullptr}};
  return Json{{"open", true}, {"service", *cloudWarningService_}};
}

void Session::dismissCloudWarning() {
  std::lock_guard lock(mutex_);
  cloudWarningService_.reset();
  publishPersistence();
}

void Session::snoozeCloudWarning() {
  std::lock_guard lock(mutex_);
  cloudWarningService_.reset();
  if (state_.projectHandle)
    afterEdit(editor_.setCloudSyncWarningSnoozed(true).changes);
  publishPersistence();
}

// ---------------------------------------------------------------------------------------------
// Opening and closing.

bool Session::loadLocked(const std::string& path) {
  state_.loadError.reset();
  state_.loadWarnings.clear();
  state_.recoveryNotice.reset();
  closeJournalLocked(false);
  state_.projectHandle = path;
  storage::LoadOptions options;
  options.now = [this] { return now(); };
  auto loaded = storage::loadProjectFolder(path, options);
  if (!loaded) {
    state_.loadError = loaded.error().message;
    log("Failed to load project: " + loaded.error().message);
    publishPersistence();
    return false;
  }
  storage::LoadedProject& project = loaded.value();
  if (project.report.interruptedTransaction) {
    state_.interruptedTransaction = Json::parse(project.report.interruptedTransaction->dump());
    const auto& marker = *project.report.interruptedTransaction;
    const std::string operation = marker.contains("operation") && marker["operation"].is_string()
                                      ? marker["operation"].get<std::string>()
                                      : "unknown";
    log("Interrupted transaction: " + operation);
  } else {
    state_.interruptedTransaction = nullptr;
  }
  for (const storage::FileProblem& p : project.report.unreadableFiles)
    state_.loadWarnings.push_back(p.message);
  for (const storage::FileProblem& p : project.report.rejectedPaths)
    state_.loadWarnings.push_back(p.message);
  for (const std::string& p : project.report.manifestProblems)
    state_.loadWarnings.push_back(p);
  for (const std::string& w : project.report.warnings)
    state_.loadWarnings.push_back(w);

  ++generation_;
  auto edit = editor_.loadProject(project.data);
  if (!edit.ok()) {
    state_.loadError = edit.error->message;
    log("Failed to load project: " + edit.error->message);
    publishPersistence();
    return false;
  }
  storage::finishLoad(project);
  folder_ = std::move(project.folder);
  loadStylesLocked(project.report);
  snapshots_.reset();
  if (options_.services) {
    options_.services->recentProjects().updateRecentProjectTitle(path,
                                                                 editor_.project().projectTitle);
  }
  state_.lastSavedAt = now();
  state_.saveError.reset();
  lastAutosaveMs_ = timers_->nowMs();
  autosaveFailures_ = 0;
  lastBackupMs_.reset();
  publishEditor(edit.changes);
  const editing::ChangeSet recovered = openJournalLocked();
  publishSnapshots(std::nullopt);
  startBackupTimer(kFirstBackupDelayMs);
  startCloudCheck();
  publishPersistence();
  afterEdit(recovered);
  return true;
}

bool Session::loadProject() {
  std::lock_guard lock(mutex_);
  if (!state_.projectHandle)
    return fail("Failed to load project:", "No project folder is set.", false);
  return loadLocked(*state_.projectHandle);
}

void Session::resetLocked() {
  ++generation_;
  for (const char* key : {kAutosaveTimer, kBackupTimer, kNavigationTimer, kJournalTimer})
    timers_->cancel(key);
  closeJournalLocked(false);
  state_.recoveryNotice.reset();
  state_.projectHandle.reset();
  state_.lastSavedAt.reset();
  state_.saveError.reset();
  state_.loadError.reset();
  state_.loadWarnings.clear();
  state_.interruptedTransaction = nullptr;
  state_.isSaving = false;
  folder_.reset();
  snapshots_.reset();
  styles_.clearTemplates();
  publishStyles();
  lastBackupMs_.reset();
  lastBackupPath_.reset();
  cloudWarningService_.reset();
  publishEditor(editor_.reset().changes);
  publishSnapshots(std::nullopt);
  publishPersistence();
}

bool Session::closeLocked(bool discard) {
  if (!state_.projectHandle) {
    resetLocked();
    return true;
  }
  closing_.store(true);
  // A project that failed to load has nothing in memory worth writing; saving it could only
  // write an empty manifest over the real one.
  const bool loaded = folder_.has_value() && !state_.loadError;
  if (!discard && loaded && hasUnsavedChanges()) {
    if (!saveProjectLocked()) {
      closing_.store(false);
      log("[closeProject] The project was not closed because its changes could not be saved.");
      return false;
    }
  }
  closing_.store(false);
  if (discard)
    closeJournalLocked(true); // the author chose to let the unsaved text go
  resetLocked();
  return true;
}

bool Session::closeProject(bool discard) {
  std::lock_guard lock(mutex_);
  return closeLocked(discard);
}

bool Session::openFolderLocked(const std::string& path, const char* failureLog, bool setSaveError) {
  if (!closeLocked(false))
    return false;
  state_.isOpeningProject = true;
  publishPersistence();
  const bool ok = loadLocked(path);
  state_.isOpeningProject = false;
  if (!ok) {
    log(std::string(failureLog) + " " +
        state_.loadError.value_or("The project could not be opened."));
    if (setSaveError)
      state_.saveError = state_.loadError;
  }
  publishPersistence();
  return ok;
}

bool Session::openProject() {
  if (!options_.services)
    return false;
  auto chosen = options_.services->pickers().openProjectDirectory();
  if (!chosen)
    return false;
  return openProjectAt(*chosen);
}

bool Session::openProjectAt(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto checked = storage::checkAbsolutePath(path);
  if (!checked)
    return fail("Failed to open project:", checked.error().message);
  if (fs::exists(fs::path(path) / "series.json") && !fs::exists(fs::path(path) / "project.json")) {
    return fail("Failed to open project:",
                "This folder holds a series; series cannot be opened yet.");
  }
  return openFolderLocked(storage::normalizePath(path), "Failed to open project:", true);
}

Session::Reopen Session::reopenProject(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (!options_.services)
    return Reopen::NoProject;
  auto folder = options_.services->recentProjects().reopenProject(path);
  if (!folder)
    return Reopen::NoProject;
  return openFolderLocked(*folder, "Failed to reopen project:", false) ? Reopen::Opened
                                                                       : Reopen::Failed;
}

bool Session::openProjectFromArchive() {
  if (!options_.services)
    return false;
  auto archive = options_.services->pickers().openArchiveFile();
  if (!archive)
    return false;
  auto destination = options_.services->pickers().openRestoreLocation();
  if (!destination)
    return false;
  return openProjectFromArchive(*archive, *destination);
}

bool Session::openProjectFromArchive(const std::string& archivePath,
                                     const std::string& destinationDir) {
  std::lock_guard lock(mutex_);
  const char* logPrefix = "Failed to restore project from archive:";
  auto restored = storage::restoreProjectArchive(archivePath, destinationDir);
  if (!restored)
    return fail(logPrefix, restored.error().message);
  const std::string folder = storage::normalizePath(restored.value().string());
  if (!fs::exists(fs::path(folder) / "project.json")) {
    return fail(logPrefix, "Restored archive does not contain a valid project.");
  }
  if (options_.services)
    options_.services->recentProjects().addRecentProject(folder);
  return openFolderLocked(folder, logPrefix, true);
}

bool Session::duplicateProject() {
  {
    std::lock_guard lock(mutex_);
    if (!state_.projectHandle || !folder_)
      return false;
    if (!saveProjectLocked())
      return false;
  }
  if (!options_.services)
    return false;
  auto destination = options_.services->pickers().openProjectDirectory();
  if (!destination)
    return false;
  return duplicateProjectTo(*destination);
}

bool Session::duplicateProjectTo(const std::string& destination) {
  std::lock_guard lock(mutex_);
  const char* logPrefix = "Failed to duplicate project:";
  if (!state_.projectHandle || !folder_)
    return fail(logPrefix, "No project is open.");
  if (!saveProjectLocked())
    return false;
  const std::string source = *state_.projectHandle;
  if (auto free = storage::checkNewProjectFolder(destination); !free)
    return fail(logPrefix, free.error().message);
  auto copied = storage::copyDirectoryRecursive(source, destination);
  if (!copied)
    return fail(logPrefix, copied.error().message);
  // The copy is a new project: its own id (so backups and recents never mix), a title that
  // says what it is, and no marker or temporary file carried over from the original.
  auto manifest = storage::readProjectJson(destination);
  if (!manifest)
    return fail(logPrefix, manifest.error().message);
  storage::OrderedJson json = manifest.value();
  json["id"] = model::newId();
  json["title"] =
      (json.contains("title") && json["title"].is_string() ? json["title"].get<std::string>()
                                                           : editor_.project().projectTitle) +
      " (Copy)";
  json["modified"] = now();
  if (auto written = storage::writeProjectJson(destination, json); !written) {
    return fail(logPrefix, written.error().message);
  }
  (void)storage::endTransaction(destination);
  const std::string copy = storage::normalizePath(destination);
  if (options_.services)
    options_.services->recentProjects().addRecentProject(copy);
  return openFolderLocked(copy, logPrefix, true);
}

bool Session::createProject(const std::string& title, const std::string& projectPath,
                            const std::optional<model::StructuralLabels>& labels) {
  std::lock_guard lock(mutex_);
  const char* logPrefix = "Failed to create project:";
  if (projectPath.empty())
    return false;
  // Refused before anything closes: a doomed create must not close the open book.
  if (auto free = storage::checkNewProjectFolder(projectPath); !free)
    return fail(logPrefix, free.error().message);
  if (!closeLocked(false))
    return false;
  const std::string path = storage::normalizePath(projectPath);
  storage::CreateOptions create;
  create.now = [this] { return now(); };
  const std::string name = trimmed(title).empty() ? "Untitled Project" : trimmed(title);
  if (auto written = storage::writeNewProject(path, name, labels, create); !written) {
    return fail(logPrefix, written.error().message);
  }
  if (options_.services)
    options_.services->recentProjects().addRecentProject(path);
  if (!loadLocked(path))
    return fail(logPrefix, state_.loadError.value_or("The new project could not be opened."));
  return true;
}

bool Session::createProjectFromImport(const storage::ImportData& data, const std::string& title,
                                      const std::string& projectPath) {
  std::lock_guard lock(mutex_);
  const char* logPrefix = "Failed to create project from import:";
  if (projectPath.empty())
    return false;
  if (auto free = storage::checkNewProjectFolder(projectPath); !free)
    return fail(logPrefix, free.error().message);
  state_.isCreatingProject = true;
  publishPersistence();
  const auto done = [this](bool ok) {
    state_.isCreatingProject = false;
    publishPersistence();
    return ok;
  };
  if (!closeLocked(false))
    return done(false);
  const std::string path = storage::normalizePath(projectPath);
  storage::CreateOptions create;
  create.now = [this] { return now(); };
  const std::string name = trimmed(title).empty() ? "Imported Project" : trimmed(title);
  if (auto written = storage::writeImportedProject(path, data, name, create); !written) {
    return done(fail(logPrefix, written.error().message));
  }
  if (options_.services)
    options_.services->recentProjects().addRecentProject(path);
  if (!loadLocked(path)) {
    return done(fail(logPrefix, state_.loadError.value_or("The new project could not be opened.")));
  }
  importResult_.reset();
  return done(true);
}

void Session::setImportResult(std::optional<storage::ImportData> data) {
  std::lock_guard lock(mutex_);
  importResult_ = std::move(data);
  publishPersistence();
}

bool Session::hasImportResult() const {
  std::lock_guard lock(mutex_);
  return importResult_.has_value();
}

bool Session::createProjectFromPendingImport(const std::string& title,
                                             const std::string& projectPath) {
  std::lock_guard lock(mutex_);
  if (!importResult_)
    return fail("Failed to create project from import:",
                "There is no import to create a project from.");
  const storage::ImportData data = *importResult_;
  return createProjectFromImport(data, title, projectPath);
}

void Session::failImport(const std::string& message) {
  std::lock_guard lock(mutex_);
  importResult_.reset();
  fail("Import failed:", message);
}

bool Session::acknowledgeInterruptedTransaction() {
  std::lock_guard lock(mutex_);
  if (state_.projectHandle) {
    if (auto cleared = storage::clearInterruptedTransaction(*state_.projectHandle); !cleared) {
      log("Failed to clear transaction marker: " + cleared.error().message);
      return false;
    }
  }
  state_.interruptedTransaction = nullptr;
  publishPersistence();
  return true;
}

NewProjectCheck Session::checkNewProject(const std::string& title, const std::string& container) {
  NewProjectCheck check;
  const std::string name = trimmed(title);
  const std::string slug = storage::slugify(name);
  if (!container.empty())
    check.cloudService = detectCloudSyncRoot(container);
  if (container.empty() || slug.empty()) {
    check.displayPath = "Set project name to see path";
  } else {
    std::string base = container;
    while (base.size() > 1 && base.ends_with("/"))
      base.pop_back();
    check.projectPath = (base == "/" ? std::string() : base) + "/" + slug;
    check.displayPath = shortPath(*check.projectPath);
  }
  if (!hasLetterOrDigit(name)) {
    check.error = "Project name must contain at least one letter or number.";
  } else if (check.projectPath) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(*check.projectPath, ec))) {
      check.error = "A folder with this name already exists at the selected location.";
    }
  }
  check.canCreate = !check.error && check.projectPath.has_value();
  return check;
}

// ---------------------------------------------------------------------------------------------
// Deleting.

void Session::removeProjectFile(const std::string& rel, const char* failureLog) {
  if (!state_.projectHandle || !folder_)
    return;
  if (folder_->protectedPaths.count(rel) > 0)
    return; // never delete what failed to load
  auto exists = storage::fileExists(*state_.projectHandle, rel);
  if (!exists || !exists.value())
    return;
  if (auto removed = storage::deleteFile(*state_.projectHandle, rel); !removed) {
    log(std::string(failureLog) + " " + removed.error().message);
  }
}

void Session::removeChapterDirectory(const std::optional<std::string>& dirname) {
  if (!dirname || !state_.projectHandle)
    return;
  // Another chapter may have been given this folder name since (a rename not yet saved).
  for (const model::Chapter& chapter : editor_.manuscript().chapters) {
    if (chapter.dirname == dirname)
      return;
  }
  const std::string rel = "content/body/" + *dirname;
  auto exists = storage::fileExists(*state_.projectHandle, rel);
  if (!exists || !exists.value())
    return;
  if (auto removed = storage::deleteDirectory(*state_.projectHandle, rel); !removed) {
    log("Failed to delete chapter directory: " + removed.error().message);
  }
}

void Session::forgetSnapshots(const std::vector<std::string>& sceneIds) {
  for (const std::string& id : sceneIds) {
    snapshots_.removeSnapshotsForScene(id);
    if (state_.projectHandle)
      storage::SnapshotStore::deleteSnapshotDirectory(id, *state_.projectHandle);
  }
  if (!sceneIds.empty())
    publishSnapshots(std::nullopt);
}

bool Session::removeInTransaction(const char* operation, const char* suffixKey,
                                  const std::string& id, const char* failureLog,
                                  const std::function<storage::Status()>& remove) {
  const std::string suffix = id.size() > 6 ? id.substr(id.size() - 6) : id;
  bool saved = false;
  auto status = storage::withTransaction(
      *state_.projectHandle, {{"operation", operation}, {suffixKey, suffix}},
      [&]() -> storage::Status {
        if (auto removed = remove(); !removed)
          return removed;
        saved = saveProjectLocked();
        if (!saved) {
          return storage::Error{
              storage::codes::kIo, state_.saveError.value_or("The save failed."), {}};
        }
        return {};
      });
  if (!status) {
    if (!saved)
      log(std::string(failureLog) + " " + status.error().message);
    publishPersistence();
    return false;
  }
  return true;
}

bool Session::deleteChapterLocked(const std::string& idArg) {
  // A copy: callers may pass the id of the record itself, which the delete destroys.
  const std::string id = idArg;
  if (!state_.projectHandle)
    return fail("Failed to delete chapter:", "No project is open.");
  const model::Chapter* chapter = editor_.findChapter(id);
  if (!chapter)
    return fail("Failed to delete chapter:", "That chapter no longer exists.");
  const std::optional<std::string> partId = chapter->partId;
  return removeInTransaction(
      "deleteChapter", "chapterIdSuffix", id,
      "Failed to delete chapter:", [&]() -> storage::Status {
        auto removed = editor_.deleteChapter(id);
        if (!removed.ok())
          return storage::Error{removed.error->code, removed.error->message, {}};
        afterEdit(removed.changes);
        removeChapterDirectory(removed.value.dirname);
        // A part left without chapters goes with its last one.
        const auto& chapters = editor_.manuscript().chapters;
        const bool empty =
            std::none_of(chapters.begin(), chapters.end(),
                         [&](const model::Chapter& c) { return c.partId == partId; });
        if (partId && empty && editor_.findPart(*partId)) {
          auto part = editor_.deletePart(*partId);
          if (part.ok())
            afterEdit(part.changes);
        }
        forgetSnapshots(removed.value.sceneIds);
        return {};
      });
}

bool Session::deleteChapter(const std::string& idArg) {
  std::lock_guard lock(mutex_);
  return deleteChapterLocked(idArg);
}

bool Session::deletePart(const std::string& idArg) {
  std::lock_guard lock(mutex_);
  // A copy: callers may pass the id of the record itself, which the delete destroys.
  const std::string id = idArg;
  if (!state_.projectHandle)
    return fail("Failed to delete part:", "No project is open.");
  if (!editor_.findPart(id))
    return fail("Failed to delete part:", "That part no longer exists.");
  return removeInTransaction(
      "deletePart", "partIdSuffix", id, "Failed to delete part:", [&]() -> storage::Status {
        auto removed = editor_.deletePart(id);
        if (!removed.ok())
          return storage::Error{removed.error->code, removed.error->message, {}};
        afterEdit(removed.changes);
        for (const std::string& dirname : removed.value.dirnames)
          removeChapterDirectory(dirname);
        forgetSnapshots(removed.value.sceneIds);
        return {};
      });
}

bool Session::deleteScene(const std::string& idArg) {
  std::lock_guard lock(mutex_);
  // A copy: callers may pass the id of the record itself, which the delete destroys.
  const std::string id = idArg;
  if (!state_.projectHandle)
    return fail("Failed to delete scene:", "No project is open.");
  const model::Scene* scene = editor_.findScene(id);
  if (!scene)
    return fail("Failed to delete scene:", "That scene no longer exists.");
  const std::optional<std::string> chapterId = scene->chapterId;
  auto removed = editor_.deleteScene(id);
  if (!removed.ok())
    return fail("Failed to delete scene:", removed.error->message);
  afterEdit(removed.changes);
  const editing::SceneRemoval& gone = removed.value;
  if (gone.directory && gone.filename) {
    // Only when no remaining scene of that folder is recorded under the same name: its file
    // would be that scene's text.
    bool taken = false;
    for (const model::Scene& other : editor_.manuscript().scenes) {
      if (other.filename == gone.filename && other.chapterId == chapterId)
        taken = true;
    }
    if (!taken)
      removeProjectFile("content/body/" + *gone.directory + "/" + *gone.filename,
                        "Failed to delete scene file:");
  }
  forgetSnapshots({id});
  if (chapterId) {
    const model::Chapter* chapter = editor_.findChapter(*chapterId);
    if (chapter && editor_.getScenesByChapter(*chapterId).empty() &&
        trimmed(chapter->title).empty() && trimmed(chapter->synopsis).empty()) {
      return deleteChapterLocked(*chapterId);
    }
  }
  return saveProjectLocked();
}

bool Session::deleteSection(const std::string& idArg) {
  std::lock_guard lock(mutex_);
  // A copy: callers may pass the id of the record itself, which the delete destroys.
  const std::string id = idArg;
  if (!state_.projectHandle)
    return fail("Failed to delete section:", "No project is open.");
  auto removed = editor_.deleteSection(id);
  if (!removed.ok())
    return fail("Failed to delete section:", removed.error->message);
  afterEdit(removed.changes);
  if (removed.value.filename) {
    const std::string dir = removed.value.category == model::SectionCategory::Front
                                ? "content/frontMatter/"
                                : "content/backMatter/";
    bool taken = false;
    const auto& list = removed.value.category == model::SectionCategory::Front
                           ? editor_.manuscript().frontMatter
                           : editor_.manuscript().backMatter;
    for (const model::Section& other : list) {
      if (other.filename == removed.value.filename)
        taken = true;
    }
    if (!taken)
      removeProjectFile(dir + *removed.value.filename, "Failed to delete section file:");
  }
  return saveProjectLocked();
}

// ---------------------------------------------------------------------------------------------
// Snapshots.

std::optional<storage::Snapshot> Session::createSnapshot(const std::string& sceneId,
                                                         std::optional<std::string> label,
                                                         std::string trigger) {
  std::lock_guard lock(mutex_);
  const model::Scene* scene = editor_.findScene(sceneId);
  if (!scene)
    return std::nullopt;
  if (state_.projectHandle && !snapshots_.isLoaded(sceneId)) {
    // The list on disk comes first, so pruning counts the snapshots already saved.
    (void)snapshots_.loadSnapshots(sceneId, *state_.projectHandle);
  }
  storage::Snapshot snapshot =
      snapshots_.createSnapshot(*scene, std::move(label), std::move(trigger));
  publishSnapshots(sceneId);
  publishPersistence();
  scheduleAutosave();
  return snapshot;
}

bool Session::deleteSnapshot(const std::string& sceneId, const std::string& snapshotId) {
  std::lock_guard lock(mutex_);
  if (!snapshots_.deleteSnapshot(sceneId, snapshotId))
    return false;
  publishSnapshots(sceneId);
  scheduleAutosave();
  return true;
}

bool Session::renameSnapshot(const std::string& sceneId, const std::string& snapshotId,
                             const std::string& label) {
  std::lock_guard lock(mutex_);
  if (!snapshots_.renameSnapshot(sceneId, snapshotId, label))
    return false;
  publishSnapshots(sceneId);
  scheduleAutosave();
  return true;
}

bool Session::restoreSnapshot(const std::string& snapshotId) {
  std::lock_guard lock(mutex_);
  auto restore = snapshots_.restoreSnapshot(
      snapshotId, [this](const std::string& id) { return editor_.findScene(id); });
  if (!restore)
    return false;
  auto edit = editor_.updateSceneContent(restore->sceneId, restore->content, restore->wordCount);
  afterEdit(edit.changes);
  publishSnapshots(restore->sceneId);
  return edit.ok();
}

void Session::setActiveSnapshot(std::optional<std::string> id) {
  std::lock_guard lock(mutex_);
  snapshots_.setActiveSnapshot(std::move(id));
  publishSnapshots(std::nullopt);
}

void Session::setDiffMode(const std::string& mode) {
  std::lock_guard lock(mutex_);
  snapshots_.setDiffMode(mode);
  publishSnapshots(std::nullopt);
}

std::optional<std::vector<content::DiffSegment>>
Session::computeDiff(const std::string& snapshotId) {
  std::lock_guard lock(mutex_);
  const storage::Snapshot* snapshot = snapshots_.find(snapshotId);
  if (!snapshot)
    return std::nullopt;
  const model::Scene* scene = editor_.findScene(snapshot->sceneId);
  if (!scene)
    return std::nullopt;
  return snapshots_.computeDiff(snapshotId, content::htmlToPlainTextPreserveParas(scene->content));
}

std::vector<storage::Snapshot> Session::loadSnapshots(const std::string& sceneId) {
  std::lock_guard lock(mutex_);
  if (state_.projectHandle && !snapshots_.isLoaded(sceneId)) {
    auto loaded = snapshots_.loadSnapshots(sceneId, *state_.projectHandle);
    if (loaded) {
      for (const std::string& file : loaded.value())
        log("Failed to load snapshot " + file);
    }
    publishSnapshots(sceneId);
  }
  return snapshots_.snapshots(sceneId);
}

Json Session::snapshotStateJson(const std::optional<std::string>& sceneId) {
  std::lock_guard lock(mutex_);
  Json out{{"activeSnapshotId", optionalJson(snapshots_.activeSnapshotId())},
           {"diffMode", snapshots_.diffMode()},
           {"hasUnsavedChanges", snapshots_.hasUnsavedChanges()}};
  if (sceneId) {
    Json list = Json::array();
    for (const storage::Snapshot& s : snapshots_.snapshots(*sceneId))
      list.push_back(storage::snapshotToJson(s));
    out["sceneId"] = *sceneId;
    out["loaded"] = snapshots_.isLoaded(*sceneId);
    out["snapshots"] = std::move(list);
  }
  return out;
}

} // namespace folio::app
