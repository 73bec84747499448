/*
 * Opens, creates and edits a series, a set of books of which the session has one open at a time.
 * seriesToOpen resolves a path to a series and perhaps a book, openSeriesLocked replaces the open
 * project with it, and switchBook later swaps books inside the same series. series_ holds the
 * series in memory, and publishSeries announces its changes. keepSeries_ lets one book be closed
 * without dropping the series around it. Methods ending in Locked, and publishSeries, expect the
 * caller to hold mutex_.
 */
#include "app/session.h"

#include "app/session_internal.h"
#include "planning/reference_files.h"
#include "storage/file_system.h"
#include "storage/paths.h"
#include "storage/project_side_files.h"

#include <algorithm>

namespace folio::app {

namespace fs = std::filesystem;

namespace {

Error noSeries() { return {session_codes::kNotFound, "No series is open.", {}}; }

Error unknownBook() {
  return {session_codes::kNotFound, "That book is not part of the open series.", {}};
}

} // namespace

void Session::publishSeries() {
  // The state goes through text because Json::parse builds a Json from whatever JSON type the
  // store returns.
  if (options_.events)
    options_.events->publish(events::kSeriesChanged, Json::parse(series_.stateJson().dump()));
}

// Does nothing while switchBook has keepSeries_ set, so closing one book of a series leaves
// series_ usable for loading the next. Listeners are told only when a series was really dropped.
void Session::resetSeriesLocked() {
  if (keepSeries_ || !series_.isSeriesActive())
    return;
  series_.reset();
  publishSeries();
}

void Session::noteSeriesProblemsLocked() {
  // The author hears about a book entry that is never opened, not only in the switcher.
  for (const std::string& problem : series_.problems())
    state_.loadWarnings.push_back(problem);
}

Json Session::seriesStateJson() const {
  std::lock_guard lock(mutex_);
  return Json::parse(series_.stateJson().dump());
}

std::optional<fs::path> Session::seriesReferenceDir() const {
  std::lock_guard lock(mutex_);
  if (!series_.isSeriesActive())
    return std::nullopt;
  auto root = storage::canonicalProjectRoot(series_.handle()->string());
  if (!root)
    return std::nullopt;
  return root.value() / "reference";
}

// A series folder yields an empty bookId, which makes openSeriesLocked keep the active book that
// the loaded manifest gives. For other paths the answer is what seriesOfBook finds.
std::optional<storage::BookOfSeries> Session::seriesToOpen(const std::string& path) const {
  if (storage::holdsSeries(path))
    return storage::BookOfSeries{path, {}};
  return storage::seriesOfBook(path);
}

Status Session::openSeriesLocked(const storage::BookOfSeries& target, const char* failureLog,
                                 bool setSaveError) {
  auto manifest = storage::readSeriesManifest(target.seriesDir);
  if (!manifest)
    return fail(failureLog, manifest.error(), setSaveError);
  if (manifest.value().books.empty())
    return fail(failureLog, {session_codes::kNotFound, "Series has no books.", {}}, setSaveError);
  // Checked before anything closes: a series that cannot open must not close the open book.
  const std::string seriesDir = storage::normalizePath(target.seriesDir.string());
  // Everything is tried on a local store, so each failure up to closeLocked returns with series_
  // and the open book as they were.
  storage::SeriesStore opening;
  opening.loadSeries(seriesDir, std::move(manifest.value()));
  if (!target.bookId.empty())
    opening.setActiveBook(target.bookId);
  const storage::SeriesBook* book = opening.getActiveBook();
  if (!book) {
    return fail(failureLog,
                {session_codes::kNotFound, "None of the series' books can be opened.", {}},
                setSaveError);
  }
  auto bookPath = opening.getBookPath(book->id);
  if (!bookPath)
    return fail(failureLog, bookPath.error(), setSaveError);
  // A close that fails ends the opening here. The new series is installed only afterwards, because
  // resetSeriesLocked would clear it if it ran during the close.
  if (Status closed = closeLocked(false); !closed)
    return closed;
  series_ = std::move(opening);
  publishSeries();
  state_.isOpeningProject = true;
  publishPersistence();
  Status loaded = loadLocked(storage::normalizePath(bookPath.value().string()));
  state_.isOpeningProject = false;
  if (!loaded) {
    log(std::string(failureLog) + " " + loaded.error().message);
    if (setSaveError)
      state_.saveError = loaded.error().message;
    publishPersistence();
    return loaded;
  }
  noteSeriesProblemsLocked();
  // The recent list remembers the series, so reopening it opens the series with its books.
  if (options_.services) {
    auto& recent = options_.services->recentProjects();
    recent.addRecentProject(seriesDir);
    recent.updateRecentProjectTitle(seriesDir, series_.seriesTitle());
  }
  publishPersistence();
  return {};
}

Result<std::string> Session::createSeries(const std::string& title,
                                          const std::string& containerPath, bool fromOpenProject,
                                          bool open) {
  std::lock_guard lock(mutex_);
  const char* logPrefix = "Failed to create series:";
  std::optional<fs::path> source;
  if (fromOpenProject) {
    if (!folder_ || !state_.projectHandle)
      return fail(logPrefix, noProject()).error();
    if (series_.isSeriesActive()) {
      return fail(logPrefix,
                  {session_codes::kUnsupported, "This project is already a book of a series.", {}})
          .error();
    }
    // The copy takes what the author has written so far.
    if (hasUnsavedChanges()) {
      if (Status saved = saveProjectLocked(); !saved)
        return fail(logPrefix, saved.error()).error();
    }
    source = fs::path(*state_.projectHandle);
  }
  storage::SeriesCreateOptions options;
  options.now = [this] { return now(); };
  auto created = storage::createSeriesFolder(title, containerPath, source, options);
  if (!created)
    return fail(logPrefix, created.error()).error();
  const std::string seriesDir = storage::normalizePath(created.value().string());
  // The folder already exists on disk at this point, so an error from opening does not mean that
  // nothing was created. With open false the session keeps its current project.
  if (open) {
    if (Status opened = openFolderLocked(seriesDir, logPrefix, true); !opened)
      return opened.error();
  }
  return seriesDir;
}

Result<storage::SeriesBook> Session::addBookToSeries(const std::string& title) {
  std::lock_guard lock(mutex_);
  if (!series_.isSeriesActive())
    return fail("Failed to add book:", noSeries()).error();
  storage::SeriesCreateOptions options;
  options.now = [this] { return now(); };
  auto added = storage::addSeriesBook(series_, title, options);
  if (!added)
    return fail("Failed to add book:", added.error()).error();
  publishSeries();
  return added.value();
}

Status Session::switchBook(const std::string& bookId) {
  std::lock_guard lock(mutex_);
  const char* logPrefix = "Failed to switch book:";
  if (!series_.isSeriesActive())
    return fail(logPrefix, noSeries());
  if (!series_.findBook(bookId))
    return fail(logPrefix, unknownBook());
  auto target = series_.getBookPath(bookId);
  if (!target)
    return fail(logPrefix, target.error());
  // Asking for the book that is already open succeeds without any work. When its load had failed
  // or no folder is open, the switch goes on, so the same call can be used to try that book again.
  const storage::SeriesBook* active = series_.getActiveBook();
  if (active && active->id == bookId && folder_ && !state_.loadError)
    return {};
  // Copied before the close, so the way back does not depend on what closing does to state_.
  const std::optional<std::string> outgoing = state_.projectHandle;

  // Closing saves what is dirty and stops on a failed save, so the outgoing book's edits are
  // either on disk or still open.
  keepSeries_ = true;
  if (Status closed = closeLocked(false); !closed) {
    keepSeries_ = false;
    return fail(logPrefix, closed.error());
  }
  state_.isOpeningProject = true;
  publishPersistence();
  Status loaded = loadLocked(storage::normalizePath(target.value().string()));
  if (!loaded) {
    // series.json still names the outgoing book, which opens again: the series never opens on
    // a book that cannot be read.
    resetLocked();
    if (outgoing) {
      if (Status back = loadLocked(*outgoing); !back)
        log(std::string(logPrefix) +
            " the previous book could not be opened again: " + back.error().message);
    }
    // Lowered only after the way back is finished: resetLocked and the second load both run while
    // the series must survive.
    keepSeries_ = false;
    state_.isOpeningProject = false;
    publishSeries();
    return fail(logPrefix, loaded.error());
  }
  keepSeries_ = false;
  state_.isOpeningProject = false;
  noteSeriesProblemsLocked();
  // The active book changes only after its load succeeded. A failed write of series.json is a
  // warning and not an error, because the requested book is already open.
  series_.setActiveBook(bookId);
  if (Status written = storage::saveSeriesJson(series_); !written) {
    const std::string warning =
        "The series could not record which book is open: " + written.error().message;
    state_.loadWarnings.push_back(warning);
    log(std::string(logPrefix) + " " + warning);
  }
  publishSeries();
  publishPersistence();
  return {};
}

Status Session::removeBookFromSeries(const std::string& bookId) {
  std::lock_guard lock(mutex_);
  const char* logPrefix = "Failed to remove book:";
  if (!series_.isSeriesActive())
    return fail(logPrefix, noSeries());
  if (!series_.findBook(bookId))
    return fail(logPrefix, unknownBook());
  // A copy, so next stays valid while switchBook changes series_.
  const std::vector<storage::SeriesBook> books = series_.booksByOrder();
  if (books.size() < 2) {
    return fail(logPrefix,
                {session_codes::kUnsupported, "The only book of a series cannot be removed.", {}});
  }
  const storage::SeriesBook* active = series_.getActiveBook();
  // The open book must be replaced before it is removed. The first other book in order without a
  // problem takes its place: with A open, B marked with a problem and C fine, removing A opens C.
  if (active && active->id == bookId) {
    const auto next = std::find_if(books.begin(), books.end(), [&](const storage::SeriesBook& b) {
      return b.id != bookId && !b.problem;
    });
    if (next == books.end()) {
      return fail(logPrefix, {session_codes::kUnsupported,
                              "No other book of the series can be opened in its place.",
                              {}});
    }
    // switchBook locks mutex_ again on this thread, which works only with a recursive mutex. Its
    // error has already been through fail, so it is returned as it is.
    if (Status switched = switchBook(next->id); !switched)
      return switched;
  }
  series_.removeBook(bookId);
  if (Status written = storage::saveSeriesJson(series_); !written)
    return fail(logPrefix, written.error());
  publishSeries();
  return {};
}

Status Session::reorderBooks(const std::vector<std::string>& ids) {
  std::lock_guard lock(mutex_);
  if (!series_.isSeriesActive())
    return fail("Failed to reorder books:", noSeries());
  series_.reorderBooks(ids);
  if (Status written = storage::saveSeriesJson(series_); !written)
    return fail("Failed to reorder books:", written.error());
  publishSeries();
  return {};
}

// Inside this class the plain name saveSeriesJson finds this method first, so calls that write
// series_ need the storage:: qualifier.
Status Session::saveSeriesJson() {
  std::lock_guard lock(mutex_);
  if (!series_.isSeriesActive())
    return fail("Failed to save series:", noSeries());
  if (Status written = storage::saveSeriesJson(series_); !written)
    return fail("Failed to save series:", written.error());
  return {};
}

// Shares one character or location with the series and saves it. It needs an open book whose
// folder knows its series root, not only an active series.
Status Session::saveSeriesRecordLocked(storage::SideKind kind, const std::string& id) {
  const bool character = kind == storage::SideKind::Character;
  const char* logPrefix =
      character ? "Failed to save series character:" : "Failed to save series location:";
  if (!series_.isSeriesActive() || !folder_ || folder_->seriesRoot.empty())
    return fail(logPrefix, noSeries());
  planning::RecordList& store = character ? static_cast<planning::RecordList&>(characters_)
                                          : static_cast<planning::RecordList&>(locations_);
  // Read before shareWithSeries, so afterPeopleEdit gets the revisions from before the change.
  const auto before = peopleRevisions();
  if (!store.shareWithSeries(id))
    return fail(logPrefix, {session_codes::kNotFound, "There is no record with that id.", {}});
  planning::ReferenceSave saved = character
                                      ? planning::saveCharacters(characters_, *folder_, false, id)
                                      : planning::saveLocations(locations_, *folder_, false, id);
  for (const std::string& warning : saved.warnings)
    log(std::string(logPrefix) + " " + warning);
  // Runs even when the save failed, because the record in memory has already been through
  // shareWithSeries.
  afterPeopleEdit(before);
  if (!saved.ok())
    return fail(logPrefix, *saved.error);
  return {};
}

Status Session::saveSeriesCharacter(const std::string& id) {
  std::lock_guard lock(mutex_);
  return saveSeriesRecordLocked(storage::SideKind::Character, id);
}

Status Session::saveSeriesLocation(const std::string& id) {
  std::lock_guard lock(mutex_);
  return saveSeriesRecordLocked(storage::SideKind::Location, id);
}

} // namespace folio::app
