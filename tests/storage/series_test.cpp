// The series folder: series.json read defensively (a hostile entry is listed with its sentence
// and never opened), names made unique against the disk, nothing written into a folder that
// already existed, and the store's order rules.

#include "storage_test_support.h"

#include "storage/file_system.h"
#include "storage/project_loader.h"
#include "storage/project_side_files.h"
#include "storage/series.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace folio::storage {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::ScratchDir;
using testing::writeBytes;

// One row of the manifest test: the JSON to read and what the store should then hold.
struct ManifestCase {
  const char* name;
  const char* json;
  /// Books that may be opened, by dirname, in order; "!" + dirname for a listed unusable book.
  std::vector<std::string> books;
  // Dirname of the book expected to be active; none when no listed book can be opened.
  std::optional<std::string> active;
  // Counts entries that were left out as well as those listed but unusable, so it can exceed the
  // number of "!" entries in books.
  std::size_t problems;
};

class SeriesManifestTest : public ::testing::TestWithParam<ManifestCase> {};

// Parses the JSON, loads it into a store over an empty scratch folder, and compares the books in
// order. None of the named folders exist, so an entry is judged by its content alone.
TEST_P(SeriesManifestTest, EntriesAreCheckedBeforeTheyNameAFolder) {
  const ManifestCase& c = GetParam();
  auto parsed = parseSeriesManifest(OrderedJson::parse(c.json));
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(parsed.value().problems.size(), c.problems);
  for (const std::string& p : parsed.value().problems)
    EXPECT_FALSE(p.empty());
  ScratchDir dir;
  SeriesStore store;
  store.loadSeries(dir.path(), parsed.value());
  std::vector<std::string> books;
  for (const SeriesBook& b : store.booksByOrder()) {
    // Folds usability into the name, so one comparison checks the order, the names and which books
    // are blocked. An unusable book without a text dirname shows as a bare "!".
    books.push_back((b.problem ? "!" : "") + b.dirname);
    if (b.problem) {
      EXPECT_FALSE(store.getBookPath(b.id)) << b.dirname;
    }
  }
  EXPECT_EQ(books, c.books);
  const SeriesBook* active = store.getActiveBook();
  // getActiveBook returns null when nothing can be opened. Turning that into an empty optional
  // lets it be compared with the expected value without following a null pointer.
  EXPECT_EQ(active ? std::optional(active->dirname) : std::nullopt, c.active);
}

// Books follow their order field, not their place in the JSON. An active id that is unknown or
// unusable falls back to the first usable book: with "up" active and six bad entries before it,
// "fine" is opened. When two entries share a folder, the first keeps it and the second is listed
// as unusable. When two share an id, the second is left out, which with the number 5 and the entry
// lacking an id makes three problems.
INSTANTIATE_TEST_SUITE_P(
    Hostile, SeriesManifestTest,
    ::testing::Values(ManifestCase{"plain",
                                   R"({"id":"s","title":"T","activeBookId":"b2","books":[
                       {"id":"b1","title":"One","dirname":"one","order":0},
                       {"id":"b2","title":"Two","dirname":"two","order":1}]})",
                                   {"one", "two"},
                                   "two",
                                   0},
                      ManifestCase{"unknown active opens the first",
                                   R"({"activeBookId":"zz","books":[
                       {"id":"b2","dirname":"two","order":1},
                       {"id":"b1","dirname":"one","order":0}]})",
                                   {"one", "two"},
                                   "one",
                                   0},
                      ManifestCase{"escaping folder names are listed, never opened",
                                   R"({"activeBookId":"up","books":[
                       {"id":"up","dirname":"..","order":0},
                       {"id":"abs","dirname":"/etc","order":1},
                       {"id":"deep","dirname":"a/../../b","order":2},
                       {"id":"empty","dirname":"","order":3},
                       {"id":"hidden","dirname":".git","order":4},
                       {"id":"num","dirname":7,"order":5},
                       {"id":"ok","dirname":"fine","order":6}]})",
                                   {"!..", "!/etc", "!a/../../b", "!", "!.git", "!", "fine"},
                                   "fine",
                                   6},
                      ManifestCase{"two books in one folder",
                                   R"({"books":[{"id":"a","dirname":"x","order":0},
                                  {"id":"b","dirname":"x","order":1}]})",
                                   {"x", "!x"},
                                   "x",
                                   1},
                      ManifestCase{"entries without an id of their own are left out",
                                   R"({"books":[5, {"dirname":"x"}, {"id":"a","dirname":"a"},
                                  {"id":"a","dirname":"b"}]})",
                                   {"a"},
                                   "a",
                                   3},
                      ManifestCase{
                          "books that are no list", R"({"books":{"id":"a"}})", {}, std::nullopt, 1},
                      ManifestCase{"nothing usable",
                                   R"({"books":[{"id":"a","dirname":"../a"}]})",
                                   {"!../a"},
                                   std::nullopt,
                                   1}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in parameter names, so "two books
      // in one folder" becomes "two_books_in_one_folder". Case names must still differ after this
      // replacement.
      std::string n = info.param.name;
      // The cast to unsigned char is needed because std::isalnum is undefined for negative values
      // other than EOF.
      for (char& ch : n)
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST(SeriesManifest, ShapesThatAreNotAManifestFail) {
  // Each text is valid JSON but no object, so the error speaks of the form and not of the syntax.
  // The broken file further down gets the other message.
  for (const char* text : {"[]", "\"series\"", "null", "3"}) {
    auto parsed = parseSeriesManifest(OrderedJson::parse(text));
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().message, "series.json is not in the expected form.");
  }
  ScratchDir dir;
  writeBytes(dir.path() / "series.json", "{ not json");
  auto read = readSeriesManifest(dir.path());
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message, "series.json is not valid JSON.");
}

TEST(SeriesManifest, ABookFolderThatLinksOutsideIsNotOpened) {
  ScratchDir dir;
  fs::create_directories(dir.path() / "elsewhere");
  fs::create_directories(dir.path() / "series/books");
  // The dirname "out" is a plain name that passes any check on its text. Only following the link
  // on disk shows that the folder lies outside the series.
  fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "series/books/out");
  auto parsed = parseSeriesManifest(
      OrderedJson::parse(R"({"books":[{"id":"a","dirname":"out","order":0}]})"));
  ASSERT_TRUE(parsed);
  SeriesStore store;
  store.loadSeries(dir.path() / "series", parsed.value());
  // The book is refused when its path is asked for, after a parse that succeeded.
  EXPECT_FALSE(store.getBookPath("a"));
}

// Saving must not destroy data that this program does not understand, so unknown keys and unusable
// entries have to come out again.
TEST(SeriesManifest, WritingKeepsWhatItCannotUse) {
  const char* text = R"({"id":"s","title":"T","activeBookId":"a","colour":"teal","books":[
      {"id":"a","title":"A","dirname":"a","order":0}, 5,
      {"id":"bad","title":"Bad","dirname":"../x","order":1}]})";
  auto parsed = parseSeriesManifest(OrderedJson::parse(text));
  ASSERT_TRUE(parsed);
  SeriesStore store;
  // Nothing is read from or written to this path here; toJSON builds the result in memory.
  store.loadSeries("/tmp/s", parsed.value());
  const OrderedJson out = store.toJSON();
  EXPECT_EQ(out["colour"], "teal");
  ASSERT_EQ(out["books"].size(), 3u);
  EXPECT_EQ(out["books"][1]["dirname"], "../x");
  // The entry 5 was second in the input. It comes out last because books with an id, usable or
  // not, are written first and the rest are put after them.
  EXPECT_EQ(out["books"][2], 5);
  std::vector<std::string> keys;
  for (const auto& [key, value] : out.items())
    keys.push_back(key);
  // Known keys come first in a fixed order and unknown ones follow, so "colour" moves from fourth
  // place to fifth.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "activeBookId", "books", "colour"}));
}

TEST(SeriesStore, ReorderPutsUnlistedBooksAfterTheListedOnes) {
  SeriesStore store;
  SeriesManifest manifest;
  store.loadSeries("/tmp/s", manifest);
  std::vector<std::string> ids;
  for (const char* d : {"a", "b", "c", "d"})
    ids.push_back(store.addBook(d, d).id);
  // The unknown id is skipped without using up a number: c gets 0 and a gets 1. The unlisted b and
  // d then follow in their earlier order as 2 and 3.
  store.reorderBooks({ids[2], "unknown", ids[0]});
  std::vector<std::pair<std::string, int>> got;
  for (const SeriesBook& b : store.booksByOrder())
    got.emplace_back(b.dirname, b.order);
  EXPECT_EQ(got,
            (std::vector<std::pair<std::string, int>>{{"c", 0}, {"a", 1}, {"b", 2}, {"d", 3}}));

  // Removing the active book must not leave the store pointing at a book that is gone. The first
  // remaining book in the new order, a, takes over.
  ASSERT_TRUE(store.setActiveBook(ids[2]));
  EXPECT_TRUE(store.removeBook(ids[2]));
  ASSERT_NE(store.getActiveBook(), nullptr);
  EXPECT_EQ(store.getActiveBook()->dirname, "a");
}

struct NameCase {
  const char* title;
  std::optional<std::string> folder; // none: refused
};

TEST(SeriesNames, SlugsAreRequiredAndMadeUniqueAgainstTheDisk) {
  ScratchDir dir;
  const fs::path home = dir.path() / "home";
  fs::create_directories(home / "taken");
  writeBytes(home / "taken/series.json", "{\"id\":\"mine\"}\n");
  writeBytes(home / "file", "not a folder");
  // The cases share one folder and build on each other, so their order matters. The first "Taken"
  // avoids the folder made above and creates taken-2, which pushes the second to taken-3. A plain
  // file blocks a name just as a folder does, hence file-2.
  const std::vector<NameCase> cases = {
      {"", std::nullopt},        {"   ", std::nullopt},    {"!!!", std::nullopt},
      {"Taken", "taken-2"},      {"Taken", "taken-3"},     {"file", "file-2"},
      {"  My Saga ", "my-saga"}, {"My Saga", "my-saga-2"},
  };
  for (const NameCase& c : cases) {
    auto made = createSeriesFolder(c.title, home, std::nullopt);
    if (!c.folder) {
      ASSERT_FALSE(made) << c.title;
      EXPECT_EQ(made.error().message, "Series name must contain at least one letter or number.");
      // A refused name has no folder or manifest to look at.
      continue;
    }
    ASSERT_TRUE(made) << c.title << ": " << made.error().message;
    EXPECT_EQ(made.value(), home / *c.folder);
    auto manifest = readSeriesManifest(made.value());
    ASSERT_TRUE(manifest);
    std::string title = c.title;
    // Works out the expected title by trimming spaces, so "  My Saga " is stored as "My Saga". The
    // title here contains a letter, because blank ones were refused above; the search therefore
    // always finds a character.
    title.erase(0, title.find_first_not_of(' '));
    title.erase(title.find_last_not_of(' ') + 1);
    EXPECT_EQ(manifest.value().title, title);
    for (const char* sub : {"books", "reference/characters", "reference/locations"})
      EXPECT_TRUE(fs::is_directory(made.value() / sub)) << sub;
  }
  // The unusual id would be lost if the folder had been reused, so identical bytes show that it
  // was left alone.
  EXPECT_EQ(readBytes(home / "taken/series.json"), "{\"id\":\"mine\"}\n");
  EXPECT_EQ(readBytes(home / "file"), "not a folder");
}

// Provides a small project with a manifest and one text file. The constructor body runs after the
// members below it are initialised, so project is already set when the files are written; dir must
// stay declared before project.
class SeriesFromProjectTest : public ::testing::Test {
protected:
  SeriesFromProjectTest() {
    writeBytes(project / "project.json", R"({"id":"p1","title":"First Book","structure":{}})");
    writeBytes(project / "content/body/ch/001--a.md", "words\n");
  }
  ScratchDir dir;
  fs::path project = dir.path() / "first-book";
};

// Checks both sides of the copy: the new book is listed, active and complete, while the source
// project stays as it was.
TEST_F(SeriesFromProjectTest, TheProjectIsCopiedAsTheFirstBook) {
  auto made = createSeriesFolder("Saga", dir.path(), project);
  ASSERT_TRUE(made) << made.error().message;
  auto manifest = readSeriesManifest(made.value());
  ASSERT_TRUE(manifest);
  ASSERT_EQ(manifest.value().books.size(), 1u);
  const SeriesBook& book = manifest.value().books[0];
  EXPECT_EQ(book.dirname, "first-book");
  EXPECT_EQ(book.title, "First Book");
  EXPECT_EQ(manifest.value().activeBookId, book.id);
  const fs::path copy = made.value() / "books/first-book";
  EXPECT_EQ(readBytes(copy / "content/body/ch/001--a.md"), "words\n");
  auto json = readProjectJson(copy.string());
  ASSERT_TRUE(json);
  // The copy needs an id of its own, or two projects on disk would claim the same one.
  EXPECT_NE(json.value()["id"], "p1");
  // Compares the raw bytes, so even rewriting the source with the same content in another layout
  // would fail.
  EXPECT_EQ(readBytes(project / "project.json"),
            R"({"id":"p1","title":"First Book","structure":{}})");
}

TEST_F(SeriesFromProjectTest, ASeriesInsideItsSourceProjectIsRefused) {
  // Covers the project folder itself, a subfolder that does not exist yet and one that does.
  // Copying a project into a place inside itself would make the copy contain its own target.
  for (const fs::path& container : {project, project / "sub", project / "content/body"}) {
    auto made = createSeriesFolder("Saga", container, project);
    ASSERT_FALSE(made) << container;
    EXPECT_EQ(made.error().message,
              "A series cannot be created inside the project it is made from.");
  }
  // The refusal must come before any folder is made, including the container that did not exist.
  EXPECT_FALSE(fs::exists(project / "saga"));
  EXPECT_FALSE(fs::exists(project / "sub"));
}

TEST(SeriesBooks, ANewBookNeverWritesIntoAnExistingFolder) {
  ScratchDir dir;
  auto made = createSeriesFolder("Saga", dir.path(), std::nullopt);
  ASSERT_TRUE(made);
  // A removed book's folder stays on disk; a listed book may have lost its folder.
  writeBytes(made.value() / "books/book-two/project.json", "{\"id\":\"old\"}");
  auto manifest = readSeriesManifest(made.value());
  ASSERT_TRUE(manifest);
  SeriesStore store;
  store.loadSeries(made.value(), manifest.value());
  // Adds the book to the store's list only and creates no folder, so "book-three" is taken by name
  // while the disk shows it as free.
  store.addBook("Gone", "book-three");

  auto empty = addSeriesBook(store, "  ?? ");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, "Book name must contain at least one letter or number.");

  // book-two is blocked by the folder on disk and book-three by the list, so both get -2. The
  // second "Book Two" then finds book-two-2 in use as well and gets -3.
  for (const auto& [title, dirname] :
       std::vector<std::pair<std::string, std::string>>{{"Book Two", "book-two-2"},
                                                        {"Book Three", "book-three-2"},
                                                        {"Book Two", "book-two-3"}}) {
    auto added = addSeriesBook(store, title);
    ASSERT_TRUE(added) << added.error().message;
    EXPECT_EQ(added.value().dirname, dirname);
    EXPECT_TRUE(fs::is_regular_file(made.value() / "books" / dirname / "project.json"));
  }
  EXPECT_EQ(readBytes(made.value() / "books/book-two/project.json"), "{\"id\":\"old\"}");
  auto written = readSeriesManifest(made.value());
  ASSERT_TRUE(written);
  // The book added by hand and the three new ones make four; the refused blank name left no entry.
  EXPECT_EQ(written.value().books.size(), 4u);
}

TEST(SeriesBooks, ABookFolderKnowsItsSeries) {
  ScratchDir dir;
  auto made = createSeriesFolder("Saga", dir.path(), std::nullopt);
  ASSERT_TRUE(made);
  auto manifest = readSeriesManifest(made.value());
  SeriesStore store;
  store.loadSeries(made.value(), manifest.value());
  auto added = addSeriesBook(store, "One");
  ASSERT_TRUE(added);
  // Starts from the book folder alone, with no store passed in, so the answer has to come from the
  // series on disk.
  auto found = seriesOfBook(made.value() / "books/one");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->bookId, added.value().id);
  // The result is a canonical path, so the expected one is resolved the same way before comparing.
  EXPECT_EQ(found->seriesDir, fs::canonical(made.value()));
  // An unlisted folder under books/ is a project of its own.
  writeBytes(made.value() / "books/stray/project.json", "{}");
  EXPECT_FALSE(seriesOfBook(made.value() / "books/stray"));
}

/// A book of a series with one record of its own and two shared ones.
class SeriesRecordsTest : public ::testing::Test {
protected:
  // Sets up a clash on purpose: the book's Mara and the series' "Mara (series)" share the id
  // "own". The series lists no books, so the tests reach the shared records through the seriesRoot
  // option and not through the manifest.
  SeriesRecordsTest() {
    writeBytes(series / "series.json", R"({"id":"s","title":"S","books":[]})");
    writeBytes(book / "project.json", R"({"id":"p","title":"B","structure":{}})");
    writeBytes(book / "reference/characters/mara.json",
               R"({"id":"own","type":"character","name":"Mara"})");
    writeBytes(series / "reference/characters/ada.json",
               R"({"id":"shared","type":"character","name":"Ada"})");
    // The custom delimiter j is needed because the text contains a closing bracket followed by a
    // quote, which would end an ordinary raw string early.
    writeBytes(series / "reference/characters/other-mara.json",
               R"j({"id":"own","type":"character","name":"Mara (series)"})j");
    writeBytes(series / "reference/locations/port.json",
               R"({"id":"loc","type":"location","name":"Port"})");
  }

  // Loads the book with the series' records joined in. On failure it records the error and returns
  // an empty folder, in which record finds nothing, so the null checks in the tests stop them
  // there.
  ProjectFolder load() {
    LoadOptions options;
    options.seriesRoot = series;
    auto loaded = loadProjectFolder(book.string(), options);
    EXPECT_TRUE(loaded) << (loaded ? "" : loaded.error().message);
    return loaded ? std::move(loaded.value().folder) : ProjectFolder{};
  }

  // Returns a pointer into folder.sideFiles, or null when no record has the id. It is good only
  // while that vector is not resized, so take it after loading and add no entries while using it.
  static SideFile* record(ProjectFolder& folder, const std::string& id) {
    for (SideFile& f : folder.sideFiles) {
      // The type is checked first because value() with a key throws on JSON that is not an object.
      if (f.value.is_object() && f.value.value("id", "") == id)
        return &f;
    }
    return nullptr;
  }

  ScratchDir dir;
  fs::path series = dir.path() / "saga";
  fs::path book = dir.path() / "saga/books/one";
};

TEST_F(SeriesRecordsTest, SharedRecordsAreReadWithTheirScopeAndTheBooksOwnWin) {
  ProjectFolder folder = load();
  std::vector<std::tuple<std::string, bool, std::string>> got;
  for (const SideFile& f : folder.sideFiles) {
    // Side files of other kinds may be loaded too and are not part of this check.
    if (f.kind == SideKind::Character || f.kind == SideKind::Location)
      got.emplace_back(f.value.value("name", ""), f.series, f.value.value("scope", ""));
  }
  // Sorting by name makes the comparison independent of the order in which the files were read.
  std::sort(got.begin(), got.end());
  // "Mara (series)" is missing because the book's record with the same id hides it. Shared records
  // get the scope "series" in memory although their files on disk do not contain that key.
  EXPECT_EQ(got, (std::vector<std::tuple<std::string, bool, std::string>>{
                     {"Ada", true, "series"}, {"Mara", false, ""}, {"Port", true, "series"}}));
}

TEST_F(SeriesRecordsTest, TheScopeDecidesWhereARecordIsWritten) {
  ProjectFolder folder = load();
  SideFile* ada = record(folder, "shared");
  ASSERT_NE(ada, nullptr);
  ada->value["name"] = "Ada Lind";
  // The test edits value directly, so it marks the record as changed itself.
  ada->dirty = true;
  // A book record made a series record moves to the series' folder.
  SideFile* mara = record(folder, "own");
  ASSERT_NE(mara, nullptr);
  mara->value["scope"] = "series";
  mara->dirty = true;
  SideSaveResult saved = saveSideFiles(folder, false);
  ASSERT_FALSE(saved.error) << saved.error->message;

  // The file name follows the record's name. After the rename the new file has to exist and the
  // old ada.json has to be gone, or the next load would find the same id twice.
  EXPECT_TRUE(fs::exists(series / "reference/characters/ada-lind.json"));
  EXPECT_FALSE(fs::exists(series / "reference/characters/ada.json"));
  EXPECT_FALSE(fs::exists(book / "reference/characters/ada-lind.json"));
  // "mara.json" is free in the series' folder ("other-mara.json" holds the other record).
  EXPECT_TRUE(fs::exists(series / "reference/characters/mara.json"));
  // A move between folders has to remove the book's file, or its copy would go on hiding the
  // series record.
  EXPECT_FALSE(fs::exists(book / "reference/characters/mara.json"));
  // This file has the same id as the moved record but is a different record, so a matching id must
  // not be enough to overwrite it.
  EXPECT_EQ(readBytes(series / "reference/characters/other-mara.json"),
            R"j({"id":"own","type":"character","name":"Mara (series)"})j");
}

TEST_F(SeriesRecordsTest, AMoveNeverRemovesAnotherRecordsFile) {
  ProjectFolder folder = load();
  SideFile* ada = record(folder, "shared");
  ASSERT_NE(ada, nullptr);
  // The record's origin forgotten (as a store that rebuilt its entries would): the book's file
  // of that name belongs to another record and stays.
  writeBytes(book / "reference/characters/ada.json",
             R"({"id":"someone-else","type":"character","name":"Ada"})");
  // The value still has the scope "series", so saving sees a move from the book to the series. The
  // cleanup then looks at the book's ada.json, which holds another id and must be kept.
  ada->series = false;
  ada->dirty = true;
  SideSaveResult saved = saveSideFiles(folder, false);
  ASSERT_FALSE(saved.error);
  EXPECT_EQ(readBytes(book / "reference/characters/ada.json"),
            R"({"id":"someone-else","type":"character","name":"Ada"})");
  // Saving also corrects the flag, so the entry again says where its file really is.
  EXPECT_TRUE(ada->series);

  // A shared record that claims to live elsewhere in the series' folder never removes it.
  ada->path = "series.json";
  ada->dirty = true;
  // This save would count "series.json" as the record's old file. Removing it as part of a rename
  // would delete the series manifest, so the bytes are compared afterwards.
  saved = saveSideFiles(folder, false);
  ASSERT_FALSE(saved.error);
  EXPECT_EQ(readBytes(series / "series.json"), R"({"id":"s","title":"S","books":[]})");
}

} // namespace
} // namespace folio::storage
