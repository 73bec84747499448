/*
 * Reads and writes series.json, holds the open series in memory, and creates series and book
 * folders on disk. Parsing turns the file into a SeriesManifest that keeps what it cannot use
 * beside a list of problems; SeriesStore takes that manifest, puts the books in order and chooses
 * an active one. Changes to the store stay in memory until saveSeriesJson writes them, with the
 * kept parts included. The creating functions claim a fresh folder first and write series.json
 * last, after the books it lists are in place.
 */
#include "storage/series.h"

#include "model/ids.h"
#include "storage/file_system.h"
#include "storage/folder_format.h"
#include "storage/paths.h"
#include "storage/project_create.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace folio::storage {

namespace fs = std::filesystem;

namespace {

// An error code of this code's own, next to the shared ones in `codes`, for titles and folder
// names that cannot be used.
constexpr const char* kInvalidName = "invalid_name";

// Trims only blanks, tabs and line ends; other Unicode spaces stay part of the text.
std::string trimmedText(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && space(text.back()))
    text.remove_suffix(1);
  return std::string(text);
}

std::string nowText(const std::function<std::string()>& now) {
  return now ? now() : model::nowTimestamp();
}

// Asks about the entry itself and does not follow links, so a link to a missing target still
// counts as an occupied name.
bool existsOnDisk(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

/// Creates `path` itself, refusing one that is already there: nothing is ever written into a
/// folder that existed before.
Status createFreshDirectory(const fs::path& path) {
  std::error_code ec;
  // For a directory that is already there, create_directory returns false and leaves `ec` clear,
  // which is why the two cases are told apart here. It makes only the last part of the path, so
  // the parent has to exist.
  if (!fs::create_directory(path, ec)) {
    if (ec)
      return systemError(ec.value(), "create the folder", displayPath(path));
    return Error{codes::kAlreadyExists,
                 fmt::format("A folder named {} already exists.", displayPath(path.filename())),
                 {}};
  }
  return {};
}

// A value of the wrong type is treated like a missing one, since asking it for a string would
// throw.
std::string stringOr(const OrderedJson& object, const char* key, std::string fallback) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::move(fallback);
}

Error emptyName(const char* what) {
  return {
      kInvalidName, fmt::format("{} name must contain at least one letter or number.", what), {}};
}

} // namespace

// Fails only when the value is not an object. Lesser faults are noted in `problems` and the rest
// is still loaded, so one bad entry does not shut the author out of the series.
Result<SeriesManifest> parseSeriesManifest(const OrderedJson& value) {
  if (!value.is_object())
    return Error{codes::kInvalidJson, "series.json is not in the expected form.", {}};
  SeriesManifest out;
  out.id = stringOr(value, "id", "");
  out.title = stringOr(value, "title", "");
  if (const auto active = value.find("activeBookId");
      active != value.end() && active->is_string()) {
    out.activeBookId = active->get<std::string>();
  }
  // Keys that have no meaning here are kept, so that toJSON can write them back and a save does
  // not lose them.
  for (const auto& [key, item] : value.items()) {
    if (key != "id" && key != "title" && key != "activeBookId" && key != "books")
      out.otherKeys[key] = item;
  }
  const auto books = value.find("books");
  if (books == value.end())
    return out;
  if (!books->is_array()) {
    out.problems.push_back("The list of books in series.json is not a list; no book is listed.");
    // The odd value is stored under its own key, and toJSON then writes it back in place of a
    // list.
    out.otherKeys["books"] = *books;
    return out;
  }
  std::set<std::string> ids;
  std::set<std::string> dirnames;
  int position = 0;
  for (const OrderedJson& entry : *books) {
    // Counted from 1 for the messages, and raised before the checks so that skipped entries are
    // counted too.
    ++position;
    const auto id = entry.is_object() ? entry.find("id") : entry.end();
    // The order of the tests matters: `id` may be read only once the entry is known to be an
    // object that has the key. With a repeated id the first entry wins, since ids must be unique
    // for findBook; the later one is kept unread for the next save.
    if (!entry.is_object() || id == entry.end() || !id->is_string() ||
        id->get<std::string>().empty() || ids.count(id->get<std::string>()) > 0) {
      out.keptEntries.push_back(entry);
      out.problems.push_back(fmt::format(
          "Book entry {} of series.json has no id of its own; it is left out.", position));
      continue;
    }
    SeriesBook book;
    book.id = id->get<std::string>();
    ids.insert(book.id);
    book.dirname = stringOr(entry, "dirname", "");
    book.title = stringOr(entry, "title", book.dirname);
    const auto order = entry.find("order");
    // A book without a whole-number order goes behind those with ordinary ones, in file order: the
    // third entry gets 3 - 1 + 1,000,000 = 1,000,002. loadSeries later turns these into small
    // numbers.
    book.order = order != entry.end() && order->is_number_integer() ? order->get<int>()
                                                                    : position - 1 + 1'000'000;
    // Unlike an entry without an id, a book with a bad folder stays in the list and is only
    // marked. It can still be shown, while `problem` keeps it from being opened or made active.
    if (!isStoredName(book.dirname)) {
      book.problem = fmt::format("The book \"{}\" names the folder \"{}\", which cannot be used; "
                                 "it is not opened.",
                                 printablePath(book.title), printablePath(book.dirname));
    } else if (dirnames.count(book.dirname) > 0) {
      book.problem = fmt::format("The book \"{}\" names the folder of another book; it is not "
                                 "opened.",
                                 printablePath(book.title));
    } else {
      // Only usable names are entered, so the first book with a folder owns it and later ones
      // naming the same folder are marked.
      dirnames.insert(book.dirname);
    }
    if (book.problem)
      out.problems.push_back(*book.problem);
    out.books.push_back(std::move(book));
  }
  return out;
}

Result<SeriesManifest> readSeriesManifest(const fs::path& seriesDir) {
  // A read failure is passed on with its own code; text that is not JSON becomes kInvalidJson
  // below, so callers can tell the two apart.
  auto text = readFile(seriesDir.string(), kSeriesFileName);
  if (!text)
    return text.error();
  OrderedJson value;
  try {
    value = OrderedJson::parse(text.value());
  } catch (const OrderedJson::parse_error&) {
    return Error{codes::kInvalidJson, "series.json is not valid JSON.", {}};
  }
  return parseSeriesManifest(value);
}

// Looks only for the file and not into it. A path that cannot be examined counts as holding no
// series.
bool holdsSeries(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / kSeriesFileName, ec);
}

// ---------------------------------------------------------------------------------------------
// SeriesStore.

namespace {

// Compares order alone, so it must be used with a stable sort, which leaves books of equal order
// as they stood.
bool byOrder(const SeriesBook& a, const SeriesBook& b) { return a.order < b.order; }

} // namespace

// Replaces whatever was loaded. Books are sorted and then numbered without gaps: orders 7, 2 and
// 1,000,002 become 1, 0 and 2.
void SeriesStore::loadSeries(const fs::path& handle, SeriesManifest manifest) {
  handle_ = handle;
  manifest_ = std::move(manifest);
  std::stable_sort(manifest_.books.begin(), manifest_.books.end(), byOrder);
  for (std::size_t i = 0; i < manifest_.books.size(); ++i)
    manifest_.books[i].order = static_cast<int>(i);
  // An active id that names no book, or one that cannot be opened, is replaced by the first usable
  // book in order. If there is none, the series has no active book.
  const SeriesBook* active = manifest_.activeBookId ? findBook(*manifest_.activeBookId) : nullptr;
  if (!active || active->problem) {
    manifest_.activeBookId.reset();
    for (const SeriesBook& book : manifest_.books) {
      if (!book.problem) {
        manifest_.activeBookId = book.id;
        break;
      }
    }
  }
}

// Refuses an unknown book or one with a problem, and then leaves the active book as it was.
bool SeriesStore::setActiveBook(const std::string& id) {
  const SeriesBook* book = findBook(id);
  if (!book || book->problem)
    return false;
  manifest_.activeBookId = id;
  return true;
}

// Changes the list in memory only; making the folder and saving series.json are up to the caller.
// The active book is not touched, and the result is a copy that does not follow later changes.
SeriesBook SeriesStore::addBook(const std::string& title, const std::string& dirname) {
  SeriesBook book;
  book.id = model::newId();
  book.title = title;
  book.dirname = dirname;
  book.order = static_cast<int>(manifest_.books.size());
  if (!isStoredName(dirname))
    book.problem = "The book's folder name cannot be used; it is not opened.";
  manifest_.books.push_back(book);
  return book;
}

// Answers whether the book exists, not whether something changed: an empty set of changes still
// gives true. The folder name stays the same when the title changes.
bool SeriesStore::updateBook(const std::string& id, const BookChanges& changes) {
  for (SeriesBook& book : manifest_.books) {
    if (book.id != id)
      continue;
    if (changes.title)
      book.title = *changes.title;
    return true;
  }
  return false;
}

// Takes the book off the list and leaves its folder alone. If it was the active one, the first
// usable book in order takes its place, or none.
bool SeriesStore::removeBook(const std::string& id) {
  const auto it = std::find_if(manifest_.books.begin(), manifest_.books.end(),
                               [&](const SeriesBook& b) { return b.id == id; });
  if (it == manifest_.books.end())
    return false;
  manifest_.books.erase(it);
  if (manifest_.activeBookId == id) {
    manifest_.activeBookId.reset();
    for (const SeriesBook& book : booksByOrder()) {
      if (!book.problem) {
        manifest_.activeBookId = book.id;
        break;
      }
    }
  }
  return true;
}

// Puts the named books first and the others behind them in their former order, so an incomplete
// list cannot lose a book. With books a, b, c and the ids c, x, c the result is c, a, b numbered
// 0, 1, 2: x is unknown, and the second c no longer matches.
void SeriesStore::reorderBooks(const std::vector<std::string>& ids) {
  std::vector<SeriesBook> previous = booksByOrder();
  std::vector<SeriesBook> next;
  for (const std::string& id : ids) {
    const auto it = std::find_if(previous.begin(), previous.end(),
                                 [&](const SeriesBook& b) { return b.id == id; });
    if (it == previous.end())
      continue;
    next.push_back(std::move(*it));
    // Erasing the taken book stops a repeated id from adding it twice and leaves only the unnamed
    // books for the loop below.
    previous.erase(it);
  }
  for (SeriesBook& book : previous)
    next.push_back(std::move(book));
  for (std::size_t i = 0; i < next.size(); ++i)
    next[i].order = static_cast<int>(i);
  manifest_.books = std::move(next);
}

const SeriesBook* SeriesStore::getActiveBook() const {
  return manifest_.activeBookId ? findBook(*manifest_.activeBookId) : nullptr;
}

// The pointer leads into the store's own list, so it is good only until books are added, removed,
// reordered or reloaded. Null means no such book.
const SeriesBook* SeriesStore::findBook(const std::string& id) const {
  for (const SeriesBook& book : manifest_.books) {
    if (book.id == id)
      return &book;
  }
  return nullptr;
}

// Turns a book id into a folder path. A book with a problem is refused before its folder name gets
// near a path, and the name is then resolved under the canonical series root.
Result<fs::path> SeriesStore::getBookPath(const std::string& id) const {
  const SeriesBook* book = findBook(id);
  if (!handle_ || !book)
    return Error{codes::kNotFound, "That book is not part of the open series.", {}};
  if (book->problem)
    return Error{codes::kInvalidPath, *book->problem, {}};
  auto root = canonicalProjectRoot(handle_->string());
  if (!root)
    return root.error();
  auto resolved = resolveUnderRoot(root.value(), "books/" + book->dirname);
  if (!resolved)
    return resolved.error();
  return resolved.value().path;
}

// Returns a copy, so callers can change the store while they walk the result.
std::vector<SeriesBook> SeriesStore::booksByOrder() const {
  std::vector<SeriesBook> books = manifest_.books;
  std::stable_sort(books.begin(), books.end(), byOrder);
  return books;
}

// Builds the content of series.json. The active book is written as null when there is none, so the
// key is always present.
OrderedJson SeriesStore::toJSON() const {
  OrderedJson out = OrderedJson::object();
  out["id"] = manifest_.id;
  out["title"] = manifest_.title;
  out["activeBookId"] = manifest_.activeBookId ? OrderedJson(*manifest_.activeBookId) : nullptr;
  OrderedJson books = OrderedJson::array();
  for (const SeriesBook& book : booksByOrder()) {
    books.push_back(
        {{"id", book.id}, {"title", book.title}, {"dirname", book.dirname}, {"order", book.order}});
  }
  // Entries that could not be read go back unchanged, behind the listed books and whatever their
  // former place.
  for (const OrderedJson& kept : manifest_.keptEntries)
    books.push_back(kept);
  if (!manifest_.otherKeys.contains("books"))
    out["books"] = std::move(books);
  for (const auto& [key, item] : manifest_.otherKeys.items())
    out[key] = item;
  return out;
}

// A view of the store for display rather than for the file: it adds each book's problem and the
// list of problems, and leaves out the unread entries and unknown keys. Without an open series the
// handle, id and title are null instead of empty text.
OrderedJson SeriesStore::stateJson() const {
  OrderedJson books = OrderedJson::array();
  for (const SeriesBook& book : booksByOrder()) {
    books.push_back({{"id", book.id},
                     {"title", book.title},
                     {"dirname", book.dirname},
                     {"order", book.order},
                     {"problem", book.problem ? OrderedJson(*book.problem) : nullptr}});
  }
  const auto orNull = [&](const std::string& text) {
    return handle_ ? OrderedJson(text) : OrderedJson(nullptr);
  };
  return {{"seriesHandle", handle_ ? OrderedJson(displayPath(*handle_)) : nullptr},
          {"seriesId", orNull(manifest_.id)},
          {"seriesTitle", orNull(manifest_.title)},
          {"books", std::move(books)},
          {"activeBookId", manifest_.activeBookId ? OrderedJson(*manifest_.activeBookId) : nullptr},
          {"problems", manifest_.problems}};
}

void SeriesStore::reset() {
  handle_.reset();
  manifest_ = SeriesManifest{};
}

// Without a handle there is no folder to write to, so this is an error and not a silent success.
Status saveSeriesJson(const SeriesStore& series) {
  if (!series.handle())
    return Error{codes::kNotFound, "No series is open.", {}};
  return writeFile(series.handle()->string(), kSeriesFileName, serializeJson(series.toJSON()));
}

// ---------------------------------------------------------------------------------------------
// Creating.

Result<fs::path> seriesFolderFor(const std::string& title, const fs::path& container) {
  // Works out a path and creates nothing. The result is free only at this moment, so the creator
  // must still be ready to find the name taken.
  const std::string slug = slugify(trimmedText(title));
  if (slug.empty())
    return emptyName("Series");
  auto checked = checkAbsolutePath(container.string());
  if (!checked)
    return checked.error();
  const std::string name = firstFreeName(slug, "", [&](const std::string& candidate) {
    return existsOnDisk(checked.value() / candidate);
  });
  return checked.value() / name;
}

Result<fs::path> createSeriesFolder(const std::string& title, const fs::path& container,
                                    const std::optional<fs::path>& existingProject,
                                    const SeriesCreateOptions& options) {
  // The checks on the title, the container and the source project come before the first folder is
  // made, so a refusal leaves the disk as it was.
  auto target = seriesFolderFor(title, container);
  if (!target)
    return target.error();
  const fs::path seriesDir = target.value();

  std::optional<fs::path> source;
  if (existingProject) {
    auto root = canonicalProjectRoot(existingProject->string());
    if (!root)
      return root.error();
    source = root.value();
    if (!fs::is_regular_file(*source / kProjectFileName))
      return Error{codes::kNotFound, "That folder does not hold a project.", {}};
    std::error_code ec;
    // The container may not exist yet: compare the part of it that does.
    fs::path existing = fs::weakly_canonical(seriesDir.parent_path(), ec);
    if (ec)
      existing = seriesDir.parent_path();
    // Copying a project into a folder inside itself would make the copy part of its own source.
    // With a project at /w/novel, a container at /w/novel/series is refused and /w is accepted.
    if (isWithin(*source, existing)) {
      return Error{
          kInvalidName, "A series cannot be created inside the project it is made from.", {}};
    }
    // The copy keeps the project's folder name, so that name has to pass the same test as any
    // stored book folder.
    if (!isStoredName(source->filename().string()))
      return Error{kInvalidName, "The project's folder name cannot be used for a book.", {}};
  }

  {
    std::error_code ec;
    // The container may be missing several levels deep, and createFreshDirectory makes only the
    // last one.
    fs::create_directories(seriesDir.parent_path(), ec);
    if (ec)
      return systemError(ec.value(), "create the folder", displayPath(seriesDir.parent_path()));
  }
  // Catches a folder that appeared after the free name was chosen; it is refused instead of being
  // filled.
  if (Status made = createFreshDirectory(seriesDir); !made)
    return made.error();
  const std::string root = seriesDir.string();
  for (const char* dir : {"books", "reference/characters", "reference/locations"}) {
    if (Status s = ensureDirectory(root, dir); !s)
      return s.error();
  }

  SeriesStore series;
  SeriesManifest manifest;
  manifest.id = model::newId();
  manifest.title = trimmedText(title);
  // Loaded while still without books, which sets the handle but leaves no active book.
  series.loadSeries(seriesDir, std::move(manifest));
  if (source) {
    const std::string dirname = source->filename().string();
    const fs::path bookDir = seriesDir / "books" / dirname;
    // The source is only read. The new id, time and title handling below apply to the copy.
    auto copied = copyDirectoryRecursive(source->string(), bookDir.string());
    if (!copied)
      return copied.error();
    auto json = readProjectJson(bookDir.string());
    if (!json)
      return json.error();
    OrderedJson project = json.value();
    // The copy is a project of its own: backups and recent entries never mix it with the
    // project it came from.
    project["id"] = model::newId();
    project["modified"] = nowText(options.now);
    if (Status s = writeProjectJson(bookDir.string(), project); !s)
      return s.error();
    std::string bookTitle = stringOr(project, "title", "");
    // A missing or blank title would leave the book nameless in the list, so the folder name
    // stands in.
    if (trimmedText(bookTitle).empty())
      bookTitle = dirname;
    const SeriesBook book = series.addBook(bookTitle, dirname);
    // Needed because addBook does not choose an active book, and loadSeries ran before there was
    // one to choose.
    series.setActiveBook(book.id);
  }
  // Written last, so a folder whose creation stopped halfway is not taken for a series by
  // holdsSeries.
  if (Status s = saveSeriesJson(series); !s)
    return s.error();
  return seriesDir;
}

// Creates a new, empty project under "books" and adds it to the open series. The list is changed
// only after the project is complete on disk.
Result<SeriesBook> addSeriesBook(SeriesStore& series, const std::string& title,
                                 const SeriesCreateOptions& options) {
  if (!series.handle())
    return Error{codes::kNotFound, "No series is open.", {}};
  const std::string name = trimmedText(title);
  const std::string slug = slugify(name);
  if (slug.empty())
    return emptyName("Book");
  const fs::path books = *series.handle() / "books";
  if (Status s = ensureDirectory(series.handle()->string(), "books"); !s)
    return s.error();
  // Covers books whose folder is missing from the disk: their names must not be given to another
  // book.
  std::set<std::string> listed;
  for (const SeriesBook& book : series.booksByOrder())
    listed.insert(book.dirname);
  // A removed book's folder stays on disk, so the disk is asked as well as the list.
  const std::string dirname = firstFreeName(slug, "", [&](const std::string& candidate) {
    return listed.count(candidate) > 0 || existsOnDisk(books / candidate);
  });
  const fs::path bookDir = books / dirname;
  if (Status made = createFreshDirectory(bookDir); !made)
    return made.error();
  CreateOptions create;
  create.now = options.now;
  if (Status s = writeNewProject(bookDir.string(), name, std::nullopt, create); !s)
    return s.error();
  for (const char* dir : {"content/frontMatter", "content/backMatter"}) {
    if (Status s = ensureDirectory(bookDir.string(), dir); !s)
      return s.error();
  }
  SeriesBook book = series.addBook(name, dirname);
  if (Status s = saveSeriesJson(series); !s) {
    // The list goes back to what it was, in step with the file that could not be written. The new
    // folder stays on disk, so a second try with the same title gets the next free name.
    series.removeBook(book.id);
    return s.error();
  }
  return book;
}

// Finds the series a project folder belongs to from its place on disk, without an open store. The
// folder must be a direct child of "books": for /w/saga/books/one the series folder is /w/saga,
// and "one" is looked up in its list.
std::optional<BookOfSeries> seriesOfBook(const fs::path& projectDir) {
  std::error_code ec;
  const fs::path book = fs::weakly_canonical(projectDir, ec);
  if (ec || book.parent_path().filename() != "books")
    return std::nullopt;
  const fs::path seriesDir = book.parent_path().parent_path();
  if (!holdsSeries(seriesDir))
    return std::nullopt;
  // A series file that cannot be read gives no answer rather than an error, so the project is
  // treated as standing alone.
  auto manifest = readSeriesManifest(seriesDir);
  if (!manifest)
    return std::nullopt;
  for (const SeriesBook& entry : manifest.value().books) {
    // An entry with a problem does not count, so a folder named by two books belongs to the first
    // of them.
    if (!entry.problem && entry.dirname == book.filename().string())
      return BookOfSeries{seriesDir, entry.id};
  }
  return std::nullopt;
}

} // namespace folio::storage
