/*
 * Sets up the session's stores, spreads the effects of an edit and reports the resulting state. An
 * editor change set goes through afterEdit to the page, the comment anchors, the journal, the
 * goals and the timers; a style edit goes through afterStyleEdit, which compares revisions
 * instead. The state is shared under mutex_, which must be recursive because locking methods call
 * each other, as persistenceJson does with statusText. Events are sent synchronously, often with
 * that mutex held.
 */
#include "app/session.h"

#include "app/session_internal.h"
#include "design/style_store_files.h"
#include "model/ids.h"

#include <iostream>

namespace folio::app {

namespace {

// Text of 180 characters comes back whole; 181 come back as the first 179 and an ellipsis. Text
// without a line break is treated as one line.
std::string firstLineCut(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  // 180 characters (not bytes), the last one an ellipsis when cut.
  std::size_t count = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx. Skipping them counts characters and keeps
    // the cut from falling inside one.
    if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80)
      continue;
    if (++count == 180) {
      std::size_t end = i;
      // Only cut when more text follows this character.
      std::size_t next = i + 1;
      // Steps over the rest of the 180th character, so that its own trailing bytes are not taken
      // for further text.
      while (next < line.size() && (static_cast<unsigned char>(line[next]) & 0xC0) == 0x80)
        ++next;
      if (next < line.size())
        return line.substr(0, end) + "…";
      return line;
    }
  }
  return line;
}

// Null when the caller supplies timers; the destructor relies on this to stop only timers the
// session made itself.
std::unique_ptr<Timers> ownTimersFor(const Session::Options& options) {
  return options.timers ? nullptr : std::make_unique<ThreadTimers>();
}

/// The navigation history's recording delay follows the same clock as every other timer.
editing::Clock editorClock(const Session::Options& options, Timers* timers) {
  editing::Clock clock = editing::Clock::system();
  if (options.now)
    clock.now = options.now;
  // Holds the raw pointer, so the timers must live as long as the editor that receives this clock.
  clock.monotonicMs = [timers] { return timers->nowMs(); };
  return clock;
}

editing::CommentStore::Options commentOptions(const Session::Options& options) {
  editing::CommentStore::Options out;
  out.now = options.now;
  return out;
}

planning::RecordList::Options recordOptions(const Session::Options& options) {
  return planning::RecordList::Options{options.now};
}

storage::SnapshotStore::Clock snapshotClock(const Session::Options& options) {
  storage::SnapshotStore::Clock clock = storage::SnapshotStore::systemClock();
  // Only the time of day is replaced; the other parts of the system clock stay as they are.
  if (options.now)
    clock.now = options.now;
  return clock;
}

} // namespace

// Members are initialised in the order the class declares them, so options_ must come first,
// ownTimers_ before timers_, and timers_ before editor_. The helpers read options_ because the
// parameter has been moved from.
Session::Session(Options options)
    : options_(std::move(options)),
      telemetry_(options_.telemetry ? options_.telemetry : &nullTelemetry_),
      ownTimers_(ownTimersFor(options_)),
      timers_(options_.timers ? options_.timers : ownTimers_.get()),
      editor_(editorClock(options_, timers_)), snapshots_(snapshotClock(options_)),
      comments_(commentOptions(options_)), characters_(recordOptions(options_)),
      locations_(recordOptions(options_)),
      notebook_({[this] { return now(); }, [] { return model::newId(); }}) {
  startRewrites();
}

Session::~Session() {
  stopRewrites();
  // Runs before mutex_ is taken, so a timer callback waiting for that mutex is not held up by this
  // thread during the stop. The cast holds because ownTimersFor creates nothing but ThreadTimers.
  if (ownTimers_)
    static_cast<ThreadTimers*>(ownTimers_.get())->stop();
  // Timers supplied by the caller may outlive the session, so its keys are cancelled on them too.
  std::lock_guard lock(mutex_);
  for (const char* key :
       {kAutosaveTimer, kBackupTimer, kNavigationTimer, kJournalTimer, kNotebookSearchTimer})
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

// Returns the error it was given, so a caller can log, publish and return in one statement. With
// setSaveError false an earlier save error stays as it was, but the event is still sent.
Status Session::fail(const char* logPrefix, Error error, bool setSaveError) {
  log(std::string(logPrefix) + " " + error.message);
  if (setSaveError)
    state_.saveError = error.message;
  publishPersistence();
  return error;
}

// ---------------------------------------------------------------------------------------------
// Events.

void Session::publishPersistence() {
  // The listeners run on this thread, and callers may hold mutex_, so a listener must not wait for
  // another thread that needs the session.
  if (options_.events)
    options_.events->publish(events::kPersistenceChanged, persistenceJson());
}

void Session::publishEditor(const editing::ChangeSet& changes) {
  if (!options_.events || changes.empty())
    return;
  // The patch is built from the editor as it is now, so publish before making another edit.
  options_.events->publish(events::kEditorChanged, Json{{"changes", changes.toJson()},
                                                        {"patch", editor_.patchJson(changes)}});
}

void Session::publishSnapshots(const std::optional<std::string>& sceneId) {
  if (options_.events)
    options_.events->publish(events::kSnapshotsChanged, snapshotStateJson(sceneId));
}

void Session::publishStyles() {
  if (options_.events)
    options_.events->publish(events::kStylesChanged, styles_.toJson());
}

// The caller reads the revision before its edit and passes it in. An edit that failed or changed
// nothing leaves the revision equal, and then no event is sent and no autosave is scheduled.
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

Result<std::string> Session::deleteStyleTemplate(const std::string& templateId) {
  std::lock_guard lock(mutex_);
  const std::uint64_t before = styles_.revision();
  Result<std::string> deleted = [&] {
    // Without an open folder there is no file to delete, so the template leaves only the store.
    if (!folder_)
      return styles_.deleteTemplate(templateId);
    return design::deleteStyleTemplateFile(styles_, *folder_, templateId);
  }();
  if (!deleted.ok() && deleted.error().code == "io_error")
    log("Failed to delete style template file: " + deleted.error().message);
  // Called after a failure as well; the revision decides whether there is anything to announce.
  afterStyleEdit(before);
  return deleted;
}

// Needs folder_ to be set and takes no lock itself. Paths of refused templates are added to the
// folder's protected paths.
void Session::loadStylesLocked(const storage::LoadReport& report) {
  design::StyleSource source = design::takeStyleSource(*folder_, report);
  design::StyleLoadReport loaded = styles_.loadStyles(source);
  for (const design::UnreadableTemplate& refused : loaded.refused)
    folder_->protectedPaths.insert(refused.path);
  for (const std::string& warning : loaded.warnings) {
    // Keeps a warning from being listed twice when the styles are loaded again.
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
  // Settings are staged even when saving a template failed, so one bad template does not hold them
  // back. The caller gets the failure as the return value and the staged revision through the
  // parameter.
  staged = design::stageStyleSettings(styles_, *folder_);
  return failure;
}

// Expects a change already made in the editor. An empty set stops here; any other schedules the
// navigation flush and the autosave, even when it is not marked dirty.
void Session::afterEdit(const editing::ChangeSet& changes) {
  if (changes.empty())
    return;
  publishEditor(changes);
  noteCommentAnchorsLocked(changes);
  journalLocked(changes);
  noteGoalsAfterEditLocked();
  if (changes.dirty)
    publishPersistence(); // the status text follows the dirty state
  // A changed backup setting takes effect at once: the settings are read again, falling back to
  // the defaults when the project has none, and the timer starts over with the first delay.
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
  // Goes to the page directly instead of through afterEdit, so moving the caret alone writes no
  // journal entry and schedules no autosave from here.
  publishEditor(result.changes);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Reading.

PersistenceState Session::persistenceState() const {
  std::lock_guard lock(mutex_);
  return state_;
}

// The first match wins: a load error hides a save error, which hides a running save, which hides
// unsaved changes. After a failed save with edits pending, the text is therefore "Save error".
StatusText Session::statusText() const {
  std::lock_guard lock(mutex_);
  if (state_.loadError)
    return {"Load error", "Load error: " + firstLineCut(*state_.loadError)};
  if (state_.saveError)
    return {"Save error", "Save error: " + firstLineCut(*state_.saveError)};
  if (state_.isSaving)
    return {"Saving", "Saving..."};
  // Narrower than hasUnsavedChanges, which also counts goals, navigation, side files and fresh AI
  // results; the label can read "Saved" while that flag is true.
  if (editor_.dirty().isDirty || snapshots_.hasUnsavedChanges() || styles_.isDirty() ||
      comments_.isDirty() || characters_.isDirty() || locations_.isDirty() || notebook_.isDirty()) {
    return {"Unsaved", "Unsaved changes"};
  }
  return {"Saved", "All changes saved"};
}

Json Session::persistenceJson() const {
  // Held for the whole build, so that the status text, the flags and the state describe the same
  // moment.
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
  // The path guard reads the empty string as "no project open".
  return state_.projectHandle.value_or("");
}

std::uint64_t Session::projectGeneration() const {
  std::lock_guard lock(mutex_);
  return generation_;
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
  if (styles_.isDirty() || comments_.isDirty() || characters_.isDirty() || locations_.isDirty() ||
      notebook_.isDirty() || goals_.isDirty())
    return true;
  // A fresh AI result was paid for: it is kept like the author's own work.
  if (folder_ && rewrite_.aiCacheDirty())
    return true;
  // Side files belong to the open folder, so without one there are none to ask about.
  if (folder_) {
    for (const storage::SideFile& file : folder_->sideFiles) {
      if (file.dirty)
        return true;
    }
  }
  return false;
}

// Collects the names of characters and locations from the side files, skipping other kinds and
// values that are not objects. A field that is missing or not a string reads as empty.
editing::ReferenceNames referenceNamesOf(const std::vector<storage::SideFile>& files) {
  editing::ReferenceNames names;
  const auto text = [](const storage::OrderedJson& value, const char* key) {
    auto it = value.find(key);
    return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  for (const storage::SideFile& file : files) {
    if (file.kind != storage::SideKind::Character && file.kind != storage::SideKind::Location)
      continue;
    if (!file.value.is_object())
      continue;
    editing::ReferenceEntry entry{text(file.value, "id"), text(file.value, "name"),
                                  text(file.value, "role")};
    // The top-level role wins. For {"name": "Ann", "profile": {"role": "lead"}} it is empty, so
    // the entry takes "lead" from the profile.
    if (auto profile = file.value.find("profile");
        entry.role.empty() && profile != file.value.end() && profile->is_object()) {
      entry.role = text(*profile, "role");
    }
    // An id or a name alone is enough to keep an entry; one with neither is dropped.
    if (entry.id.empty() && entry.name.empty())
      continue;
    (file.kind == storage::SideKind::Character ? names.characters : names.locations)
        .push_back(std::move(entry));
  }
  return names;
}

} // namespace folio::app
