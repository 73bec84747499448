/*
 * Opens, closes, creates, restores and duplicates projects, and warns when a project lies in a
 * cloud-synced folder. The ways of opening a folder meet in loadLocked, which reads the folder,
 * fills the editor and the other parts of the session, and publishes the result. Before another
 * project replaces the open one, closeLocked saves it, and a failed save stops the switch with the
 * old project still open. Methods ending in Locked expect mutex_ to be held. Folder and archive
 * pickers run without the lock taken here, so the session is not blocked while the author chooses.
 */
#include "app/session.h"

#include "app/session_internal.h"
#include "model/ids.h"
#include "platform/cloud_folders.h"
#include "storage/archive.h"
#include "storage/file_system.h"
#include "storage/folder_format.h"
#include "storage/paths.h"
#include "storage/project_loader.h"
#include "storage/transaction.h"

#include <fmt/format.h>

#include <cstdlib>

namespace folio::app {

namespace fs = std::filesystem;

namespace {

/// A create without a folder: nothing was chosen, so nothing is recorded as a save error.
Error noProjectPath() {
  return {session_codes::kInvalidPath, "Choose a folder for the new project.", {}};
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
  // The unsigned type matters: std::isalnum must not be given a negative value. Bytes from 0x80 up
  // are parts of non-ASCII UTF-8 characters and count as letters, so a title in Cyrillic or
  // Japanese passes.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c >= 0x80)
      return true;
  }
  return false;
}

/// "~/" and the last three segments when the path has more than three, always ending in "/".
std::string shortPath(const std::string& path) {
  // Empty segments from doubled or outer slashes are dropped. "/Users/ann/Documents/Books/novel"
  // has five segments and becomes "~/Documents/Books/novel/", while "/srv/books/novel" has three
  // and just gains its final slash.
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

} // namespace

// ---------------------------------------------------------------------------------------------
// Cloud-folder warning.

std::optional<std::string> Session::detectCloudSyncRoot(const std::string& path) const {
  // Options given by the host win over the environment and the build platform. With neither a
  // configured home nor HOME set, the home passed on is empty.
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
  // Projects are recognised by their id, or by path when they have none. An id keeps the warning
  // from returning after the project is moved or reopened in this session.
  const std::string key = editor_.project().projectId.value_or(*state_.projectHandle);
  if (cloudWarned_.count(key) > 0)
    return;
  if (auto service = detectCloudSyncRoot(*state_.projectHandle)) {
    // Recorded only when a service was found, so a project that gave no warning is checked again
    // at its next load.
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

// Closes the warning without storing anything in the project; cloudWarned_ keeps it from showing
// again in this session.
void Session::dismissCloudWarning() {
  std::lock_guard lock(mutex_);
  cloudWarningService_.reset();
  publishPersistence();
}

void Session::snoozeCloudWarning() {
  std::lock_guard lock(mutex_);
  cloudWarningService_.reset();
  // Unlike dismissing, snoozing changes the project's settings and goes through afterEdit like
  // other edits, so startCloudCheck can skip this project in later sessions.
  if (state_.projectHandle)
    afterEdit(editor_.setCloudSyncWarningSnoozed(true).changes);
  publishPersistence();
}

// ---------------------------------------------------------------------------------------------
// Opening and closing.

Status Session::loadLocked(const std::string& path) {
  state_.loadError.reset();
  state_.loadWarnings.clear();
  state_.recoveryNotice.reset();
  // The journal of the previous state is closed before projectHandle changes to the new path.
  closeJournalLocked(false);
  // The handle is set before the read and stays set if that fails, so loadProject can try the same
  // folder again. A set loadError then tells closeLocked not to save.
  state_.projectHandle = path;
  storage::LoadOptions options;
  options.now = [this] { return now(); };
  if (series_.isSeriesActive())
    options.seriesRoot = *series_.handle();
  auto loaded = storage::loadProjectFolder(path, options);
  if (!loaded) {
    state_.loadError = loaded.error().message;
    log("Failed to load project: " + loaded.error().message);
    publishPersistence();
    return Error{session_codes::kLoadFailed, loaded.error().message, loaded.error().detail};
  }
  storage::LoadedProject& project = loaded.value();
  if (project.report.interruptedTransaction) {
    // The marker is kept in the state for display until acknowledgeInterruptedTransaction clears
    // it. Loading goes on regardless.
    state_.interruptedTransaction = Json::parse(project.report.interruptedTransaction->dump());
    const auto& marker = *project.report.interruptedTransaction;
    // The marker comes from disk, so its operation is checked for presence and type; anything but
    // a string is logged as "unknown".
    const std::string operation = marker.contains("operation") && marker["operation"].is_string()
                                      ? marker["operation"].get<std::string>()
                                      : "unknown";
    log("Interrupted transaction: " + operation);
  } else {
    state_.interruptedTransaction = nullptr;
  }
  // Problems in single files do not fail the load. They are gathered as warnings, and
  // loadCommentsLocked may add its own further down.
  for (const storage::FileProblem& p : project.report.unreadableFiles)
    state_.loadWarnings.push_back(p.message);
  for (const storage::FileProblem& p : project.report.rejectedPaths)
    state_.loadWarnings.push_back(p.message);
  for (const std::string& p : project.report.manifestProblems)
    state_.loadWarnings.push_back(p);
  for (const std::string& w : project.report.warnings)
    state_.loadWarnings.push_back(w);

  // Timer callbacks that captured the old number will see that they are out of date and return.
  ++generation_;
  auto edit = editor_.loadProject(project.data);
  if (!edit.ok()) {
    state_.loadError = edit.error->message;
    log("Failed to load project: " + edit.error->message);
    publishPersistence();
    return Error{session_codes::kLoadFailed, edit.error->message, edit.error->detail};
  }
  // Runs before the next line moves the folder out of project, since it is given the project as a
  // whole.
  storage::finishLoad(project);
  folder_ = std::move(project.folder);
  // These loaders depend on what was set above: comments and goals, for example, read folder_ and
  // also walk the manuscript in editor_, so neither step may move below them.
  loadStylesLocked(project.report);
  loadCommentsLocked();
  loadPeopleLocked();
  loadSpellingLocked();
  loadNotebookLocked();
  loadGoalsLocked();
  rewrite_.resetRewrite();
  rewrite_.loadFromFolder(*folder_);
  publishRewrites();
  snapshots_.reset();
  if (options_.services) {
    options_.services->recentProjects().updateRecentProjectTitle(path,
                                                                 editor_.project().projectTitle);
  }
  // What was just read matches the disk, so the load time stands as the last save and the autosave
  // counters start afresh.
  state_.lastSavedAt = now();
  state_.saveError.reset();
  lastAutosaveMs_ = timers_->nowMs();
  autosaveFailures_ = 0;
  lastBackupMs_.reset();
  // The recovered text goes into the state the page first sees: an editor that opened on the
  // older text and took the recovery a moment later could write the older text back.
  const editing::ChangeSet recovered = openJournalLocked();
  publishEditor(edit.changes);
  publishSnapshots(std::nullopt);
  // The first backup is timed 10,000 ms, or ten seconds, after the load.
  startBackupTimer(kFirstBackupDelayMs);
  startCloudCheck();
  publishPersistence();
  // Text recovered from the journal is treated as an edit, because it is not yet in the project's
  // files. This follows the publishing of the load, whose changes it builds on.
  afterEdit(recovered);
  if (projectOpened_) {
    const model::Manuscript& m = editor_.manuscript();
    // The first argument is true when the book has at least one chapter or scene, the second is
    // its word total. The listener runs with mutex_ held, so slow work in it holds up the session.
    projectOpened_(!m.chapters.empty() || !m.scenes.empty(), manuscriptTotalLocked());
  }
  return {};
}

Status Session::loadProject() {
  std::lock_guard lock(mutex_);
  if (!state_.projectHandle) {
    return fail("Failed to load project:",
                {session_codes::kNoProject, "No project folder is set.", {}}, false);
  }
  return loadLocked(*state_.projectHandle);
}

// Returns the session to the state of having no project and publishes the emptied parts. It saves
// nothing and asks nothing, so whatever must be kept has to be written by closeLocked first.
void Session::resetLocked() {
  // Cancelling timers may come too late for a callback already waiting on mutex_; the new
  // generation makes those that check it return without acting.
  ++generation_;
  for (const char* key :
       {kAutosaveTimer, kBackupTimer, kNavigationTimer, kJournalTimer, kNotebookSearchTimer})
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
  comments_.reset();
  publishComments();
  resetSeriesLocked();
  clearPeopleLocked();
  spelling_->resetProject();
  notebook_.reset();
  publishNotebook();
  // Cancels the three goal timers too, which is why they are absent from the list above.
  resetGoalsLocked();
  rewrite_.resetRewrite();
  rewrite_.clearAICache();
  publishRewrites();
  lastBackupMs_.reset();
  lastBackupPath_.reset();
  cloudWarningService_.reset();
  publishEditor(editor_.reset().changes);
  publishSnapshots(std::nullopt);
  publishPersistence();
}

// Saves unless discard is set, then resets. On a failed save it returns the error before anything
// is reset, so the project and its unsaved changes stay open.
Status Session::closeLocked(bool discard) {
  if (!state_.projectHandle) {
    resetLocked();
    return {};
  }
  // Stays true while goals are recorded and the project is saved, and is cleared on both ways out.
  closing_.store(true);
  // A project that failed to load has nothing in memory worth writing; saving it could only
  // write an empty manifest over the real one.
  const bool loaded = folder_.has_value() && !state_.loadError;
  // Done before asking for unsaved changes, because recording can make the goals dirty and they
  // would otherwise be lost with the close.
  if (!discard && loaded)
    recordGoalsLocked();
  if (!discard && loaded && hasUnsavedChanges()) {
    if (Status saved = saveProjectLocked(); !saved) {
      closing_.store(false);
      log("[closeProject] The project was not closed because its changes could not be saved.");
      return saved;
    }
  }
  closing_.store(false);
  if (discard)
    closeJournalLocked(true); // the author chose to let the unsaved text go
  // Comes after the discarding close of the journal above, since resetLocked closes it as well but
  // without discarding.
  resetLocked();
  return {};
}

Status Session::closeProject(bool discard) {
  std::lock_guard lock(mutex_);
  return closeLocked(discard);
}

// Shared by the ways of opening an existing folder. A path that belongs to a series is handed to
// openSeriesLocked; any other closes the current project, saving it, and is then loaded.
Status Session::openFolderLocked(const std::string& path, const char* failureLog,
                                 bool setSaveError) {
  if (auto series = seriesToOpen(path))
    return openSeriesLocked(*series, failureLog, setSaveError);
  // Returned before isOpeningProject is set, so a refused close leaves no opening state behind.
  if (Status closed = closeLocked(false); !closed)
    return closed;
  state_.isOpeningProject = true;
  publishPersistence();
  Status loaded = loadLocked(path);
  state_.isOpeningProject = false;
  if (!loaded) {
    log(std::string(failureLog) + " " + loaded.error().message);
    // Set after the load attempt, because closing clears saveError. Reopening a recent project
    // passes false and so records none.
    if (setSaveError)
      state_.saveError = loaded.error().message;
  }
  publishPersistence();
  return loaded;
}

namespace {

Error nothingChosen() { return {session_codes::kCancelled, "No folder was chosen.", {}}; }

} // namespace

Status Session::openProject() {
  if (!options_.services)
    return nothingChosen();
  auto chosen = options_.services->pickers().openProjectDirectory();
  if (!chosen)
    return nothingChosen();
  return openProjectAt(*chosen);
}

Status Session::openProjectAt(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Checked before openFolderLocked, so a bad path is refused while the current project is still
  // open.
  auto checked = storage::checkAbsolutePath(path);
  if (!checked)
    return fail("Failed to open project:", checked.error());
  return openFolderLocked(storage::normalizePath(path), "Failed to open project:", true);
}

Result<Session::Reopen> Session::reopenProject(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (!options_.services)
    return Reopen::NoProject;
  auto folder = options_.services->recentProjects().reopenProject(path);
  // A missing recent project is a normal outcome here, reported as NoProject and not as an error.
  if (!folder)
    return Reopen::NoProject;
  if (Status opened = openFolderLocked(*folder, "Failed to reopen project:", false); !opened)
    return opened.error();
  return Reopen::Opened;
}

Status Session::openProjectFromArchive() {
  if (!options_.services)
    return nothingChosen();
  auto archive = options_.services->pickers().openArchiveFile();
  if (!archive)
    return {{session_codes::kCancelled, "No archive was chosen.", {}}};
  auto destination = options_.services->pickers().openRestoreLocation();
  if (!destination)
    return nothingChosen();
  return openProjectFromArchive(*archive, *destination);
}

Status Session::openProjectFromArchive(const std::string& archivePath,
                                       const std::string& destinationDir) {
  std::lock_guard lock(mutex_);
  const char* logPrefix = "Failed to restore project from archive:";
  auto restored = storage::restoreProjectArchive(archivePath, destinationDir);
  if (!restored)
    return fail(logPrefix, restored.error());
  const std::string folder = storage::normalizePath(restored.value().string());
  // An archive can unpack without trouble and still hold something else. The check comes before
  // the recents list and the open project are touched.
  if (!fs::exists(fs::path(folder) / "project.json")) {
    return fail(
        logPrefix,
        {session_codes::kNotAProject, "Restored archive does not contain a valid project.", {}});
  }
  if (options_.services)
    options_.services->recentProjects().addRecentProject(folder);
  return openFolderLocked(folder, logPrefix, true);
}

Status Session::duplicateProject() {
  {
    // The lock lives only in this block and is released before the picker opens. Saving first
    // means a failure shows up before the author is asked for a folder.
    std::lock_guard lock(mutex_);
    if (!state_.projectHandle || !folder_)
      return {{session_codes::kNoProject, "No project is open.", {}}};
    if (Status saved = saveProjectLocked(); !saved)
      return saved;
  }
  if (!options_.services)
    return nothingChosen();
  auto destination = options_.services->pickers().openProjectDirectory();
  if (!destination)
    return nothingChosen();
  return duplicateProjectTo(*destination);
}

Status Session::duplicateProjectTo(const std::string& destination) {
  std::lock_guard lock(mutex_);
  const char* logPrefix = "Failed to duplicate project:";
  if (!state_.projectHandle || !folder_)
    return fail(logPrefix, {session_codes::kNoProject, "No project is open.", {}});
  // Saved again even when duplicateProject has just done so, as edits may have arrived while the
  // picker was open. The copy is made from the files on disk, so unsaved text would be missing
  // from it.
  if (Status saved = saveProjectLocked(); !saved)
    return saved;
  const std::string source = *state_.projectHandle;
  if (auto free = storage::checkNewProjectFolder(destination); !free)
    return fail(logPrefix, free.error());
  auto copied = storage::copyDirectoryRecursive(source, destination);
  if (!copied)
    return fail(logPrefix, copied.error());
  // The copy is a new project: its own id (so backups and recents never mix), a title that
  // says what it is, and no marker or temporary file carried over from the original.
  auto manifest = storage::readProjectJson(destination);
  if (!manifest)
    return fail(logPrefix, manifest.error());
  storage::OrderedJson json = manifest.value();
  json["id"] = model::newId();
  // A title "Harbour" becomes "Harbour (Copy)". If the manifest has no title string, the one in
  // the editor is used.
  json["title"] =
      (json.contains("title") && json["title"].is_string() ? json["title"].get<std::string>()
                                                           : editor_.project().projectTitle) +
      " (Copy)";
  json["modified"] = now();
  if (auto written = storage::writeProjectJson(destination, json); !written) {
    return fail(logPrefix, written.error());
  }
  (void)storage::endTransaction(destination);
  const std::string copy = storage::normalizePath(destination);
  if (options_.services)
    options_.services->recentProjects().addRecentProject(copy);
  // Closes the original and leaves the copy open, so further edits go to the copy.
  return openFolderLocked(copy, logPrefix, true);
}

Status Session::createProject(const std::string& title, const std::string& projectPath,
                              const std::optional<model::StructuralLabels>& labels) {
  std::lock_guard lock(mutex_);
  const char* logPrefix = "Failed to create project:";
  // Comes before the folder check and bypasses fail, so an empty path gives a plain error and
  // changes no state.
  if (projectPath.empty())
    return noProjectPath();
  // Refused before anything closes: a doomed create must not close the open book.
  if (auto free = storage::checkNewProjectFolder(projectPath); !free)
    return fail(logPrefix, free.error());
  if (Status closed = closeLocked(false); !closed)
    return closed;
  const std::string path = storage::normalizePath(projectPath);
  storage::CreateOptions create;
  create.now = [this] { return now(); };
  // A title of nothing but spaces counts as empty and becomes "Untitled Project"; other titles
  // lose their outer whitespace.
  const std::string name = trimmed(title).empty() ? "Untitled Project" : trimmed(title);
  if (auto written = storage::writeNewProject(path, name, labels, create); !written) {
    return fail(logPrefix, written.error());
  }
  if (options_.services)
    options_.services->recentProjects().addRecentProject(path);
  if (Status loaded = loadLocked(path); !loaded)
    return fail(logPrefix, loaded.error());
  return {};
}

Status Session::createProjectFromImport(const storage::ImportData& data, const std::string& title,
                                        const std::string& projectPath) {
  std::lock_guard lock(mutex_);
  const char* logPrefix = "Failed to create project from import:";
  if (projectPath.empty())
    return noProjectPath();
  if (auto free = storage::checkNewProjectFolder(projectPath); !free)
    return fail(logPrefix, free.error());
  state_.isCreatingProject = true;
  publishPersistence();
  // From here on each return goes through done, which clears isCreatingProject and publishes it. A
  // return added without it would leave the session looking busy.
  const auto done = [this](Status status) {
    state_.isCreatingProject = false;
    publishPersistence();
    return status;
  };
  if (Status closed = closeLocked(false); !closed)
    return done(closed);
  const std::string path = storage::normalizePath(projectPath);
  storage::CreateOptions create;
  create.now = [this] { return now(); };
  const std::string name = trimmed(title).empty() ? "Imported Project" : trimmed(title);
  if (auto written = storage::writeImportedProject(path, data, name, create); !written) {
    return done(fail(logPrefix, written.error()));
  }
  if (options_.services)
    options_.services->recentProjects().addRecentProject(path);
  if (Status loaded = loadLocked(path); !loaded)
    return done(fail(logPrefix, loaded.error()));
  // The pending import is dropped only after the new project has loaded, so after a failure it is
  // still there for another try.
  importResult_.reset();
  return done({});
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

Status Session::createProjectFromPendingImport(const std::string& title,
                                               const std::string& projectPath) {
  std::lock_guard lock(mutex_);
  if (!importResult_) {
    return fail("Failed to create project from import:",
                {session_codes::kNotFound, "There is no import to create a project from.", {}});
  }
  // A copy, so the data passed on does not depend on importResult_, which the called method
  // clears. That method also locks mutex_ again, so the mutex has to be recursive.
  const storage::ImportData data = *importResult_;
  return createProjectFromImport(data, title, projectPath);
}

void Session::failImport(const std::string& message) {
  std::lock_guard lock(mutex_);
  // The failed import leaves no earlier result behind that a project could still be created from.
  importResult_.reset();
  (void)fail("Import failed:", {"import_failed", message, {}});
}

Status Session::acknowledgeInterruptedTransaction() {
  std::lock_guard lock(mutex_);
  if (state_.projectHandle) {
    // The marker on disk goes first. If that fails, the state keeps the notice, so the two do not
    // disagree; with no project open there is only the state to clear.
    if (auto cleared = storage::clearInterruptedTransaction(*state_.projectHandle); !cleared) {
      log("Failed to clear transaction marker: " + cleared.error().message);
      return cleared.error();
    }
  }
  state_.interruptedTransaction = nullptr;
  publishPersistence();
  return {};
}

// Answers what creating a project with this title and container would do, without creating
// anything or reading the open project. createProject makes its own folder check, since the disk
// may change in between.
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
    // Trailing slashes are cut, but a lone "/" is kept. With the slug "novel", "/Books//" gives
    // "/Books/novel" and "/" gives "/novel" instead of "//novel".
    while (base.size() > 1 && base.ends_with("/"))
      base.pop_back();
    check.projectPath = (base == "/" ? std::string() : base) + "/" + slug;
    check.displayPath = shortPath(*check.projectPath);
  }
  if (!hasLetterOrDigit(name)) {
    check.error = "Project name must contain at least one letter or number.";
  } else if (check.projectPath) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // taken. The error code overload keeps an unreadable location from throwing.
    if (fs::exists(fs::symlink_status(*check.projectPath, ec))) {
      check.error = "A folder with this name already exists at the selected location.";
    }
  }
  // The path is tested as well as the error: a good name with no container produces no error text,
  // yet there is nowhere to create the project.
  check.canCreate = !check.error && check.projectPath.has_value();
  return check;
}
} // namespace folio::app
