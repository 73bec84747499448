#pragma once
// A series: a folder holding series.json, one complete project per book under books/, and the
// characters and locations every book shares under reference/. `SeriesStore` is the open
// series' state; the functions below read and write its folder.
//
// series.json comes from disk and may have been edited by hand or by another program, so every
// entry is checked before it names a folder: a book whose folder name is not one safe segment
// (or leads outside books/) stays listed with a sentence and is never opened, and the file is
// written back with such entries unchanged.

#include "storage/project_folder.h"
#include "storage/result.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace folio::storage {

inline constexpr const char* kSeriesFileName = "series.json";

struct SeriesBook {
  std::string id;
  std::string title;
  /// The book's folder under books/.
  std::string dirname;
  int order = 0;
  /// Why the book cannot be opened (its folder name is unusable); none for a usable book.
  std::optional<std::string> problem;
};

/// What series.json holds, checked.
struct SeriesManifest {
  std::string id;
  std::string title;
  std::optional<std::string> activeBookId;
  std::vector<SeriesBook> books;
  /// Book entries that are not objects with an id: kept in place for the next write.
  std::vector<OrderedJson> keptEntries;
  /// Keys of the file this program does not own, in file order.
  OrderedJson otherKeys = OrderedJson::object();
  /// One sentence for each entry that cannot be used.
  std::vector<std::string> problems;
};

/// Checks a parsed series.json. Fails only when the value is no object; bad entries become
/// problems.
Result<SeriesManifest> parseSeriesManifest(const OrderedJson& value);
/// Reads and checks `seriesDir`/series.json.
Result<SeriesManifest> readSeriesManifest(const std::filesystem::path& seriesDir);
/// True when the folder holds a series.json.
bool holdsSeries(const std::filesystem::path& dir);

/// The series state (`seriesStore`).
class SeriesStore {
public:
  struct BookChanges {
    std::optional<std::string> title;
  };

  /// Takes the manifest; the active book is `activeBookId` when it names a usable book, else
  /// the first usable book by order, else none.
  void loadSeries(const std::filesystem::path& handle, SeriesManifest manifest);
  /// False (and nothing changes) for an unknown or unusable book.
  bool setActiveBook(const std::string& id);
  /// Appends with `order` = number of books; answers the entry.
  SeriesBook addBook(const std::string& title, const std::string& dirname);
  bool updateBook(const std::string& id, const BookChanges& changes);
  /// Forgets the entry (never its folder). When it was the active book, the first remaining
  /// usable book becomes active.
  bool removeBook(const std::string& id);
  /// Listed books first in the listed order, then every unlisted book in its previous order;
  /// `order` renumbered from 0. Unknown ids are ignored.
  void reorderBooks(const std::vector<std::string>& ids);
  const SeriesBook* getActiveBook() const;
  const SeriesBook* findBook(const std::string& id) const;
  /// The book's folder, confined to the series' books/ folder; none for an unknown or unusable
  /// book or one whose folder leads outside.
  Result<std::filesystem::path> getBookPath(const std::string& id) const;
  bool isSeriesActive() const { return handle_.has_value(); }
  /// The books by `order`.
  std::vector<SeriesBook> booksByOrder() const;
  /// The manifest as written to series.json: `id`, `title`, `activeBookId`, `books`, then the
  /// keys this program does not own.
  OrderedJson toJSON() const;
  /// The state the page mirrors.
  OrderedJson stateJson() const;
  void reset();

  const std::optional<std::filesystem::path>& handle() const { return handle_; }
  const std::string& seriesId() const { return manifest_.id; }
  const std::string& seriesTitle() const { return manifest_.title; }
  const std::vector<std::string>& problems() const { return manifest_.problems; }

private:
  std::optional<std::filesystem::path> handle_;
  SeriesManifest manifest_;
};

/// Writes the store's manifest to its series.json (two-space indentation, atomic).
Status saveSeriesJson(const SeriesStore& series);

/// The series folder for `title` in `container`: the title's slug, made unique against the
/// disk with "-2", "-3", …. Fails with a sentence when the slug is empty.
Result<std::filesystem::path> seriesFolderFor(const std::string& title,
                                              const std::filesystem::path& container);

struct SeriesCreateOptions {
  std::function<std::string()> now;
};

/// Creates a new series folder for `title` inside `container` (never an existing folder) with
/// books/, reference/characters, reference/locations and series.json. With `existingProject`,
/// that project is copied into books/ under its folder's name and becomes the first and active
/// book; the copy gets its own project id. A container inside that project is refused.
/// Answers the series folder.
Result<std::filesystem::path>
createSeriesFolder(const std::string& title, const std::filesystem::path& container,
                   const std::optional<std::filesystem::path>& existingProject,
                   const SeriesCreateOptions& options = {});

/// Creates a new book for `title` in the open series (a new project in a new folder under
/// books/, its name made unique against the disk and the other entries), adds it to the store
/// and writes series.json. Answers the entry.
Result<SeriesBook> addSeriesBook(SeriesStore& series, const std::string& title,
                                 const SeriesCreateOptions& options = {});

/// When `projectDir` is a usable book of a series (books/<dirname> of a folder whose
/// series.json lists it): the series folder and the book's id.
struct BookOfSeries {
  std::filesystem::path seriesDir;
  std::string bookId;
};
std::optional<BookOfSeries> seriesOfBook(const std::filesystem::path& projectDir);

} // namespace folio::storage
