// A series through the session and its commands, read back from disk: opening a series or one
// of its books, switching books (also to one that cannot be loaded), the shared reference
// records, adding and removing books, and "Make Series from This Project…".

#include "session_fixture.h"

#include "app/commands/people_commands.h"
#include "app/commands/series_commands.h"
#include "app/commands/session_commands.h"
#include "app/dispatcher.h"
#include "app/granted_paths.h"
#include "storage/series.h"

#include <nlohmann/json.hpp>

namespace folio::session_testing {
namespace {

// Drives a multi-book series through the session and its commands, and checks the files on disk
// and the reported state after the steps. The fixture registers the commands against one session,
// and makeSeries() builds the usual starting point: a project, a series made from it and a second
// book. It fills seriesDir, one and two, so a test must call it before using them. Several tests
// plant JSON files behind the session's back and then switch or reopen books, because that load is
// what brings the planted records in.
class SeriesSessionTest : public SessionTest {
protected:
  // The base constructor has already built the session, so the commands can bind to it here. The
  // grant covers the whole scratch folder and not just home, because some tests open folders that
  // lie beside home; without it the path guard would stand between the tests and their paths.
  SeriesSessionTest() {
    app::registerSessionCommands(dispatcher, *session);
    app::registerSeriesCommands(dispatcher, *session);
    app::registerPeopleCommands(dispatcher, *session, {});
    app::installPathGuard(dispatcher, *session);
    grant(scratch.path(), storage::GrantScope::Inside);
  }

  // Runs a command that must succeed and answers its value. A failure is recorded with the
  // command's own message and answered as a null value, so the test carries on; ASSERT cannot be
  // used in a function that returns something.
  app::Json call(const std::string& name, const app::Json& args = app::Json::object()) {
    app::CommandResult result = dispatcher.dispatch(name, args);
    EXPECT_TRUE(result.ok()) << name << ": " << (result.ok() ? "" : result.error().message);
    return result.ok() ? result.value() : app::Json();
  }

  // The counterpart of call(): the command must fail, and its error is answered for the test to
  // compare. If it succeeds after all, the default error returned here keeps the test running with
  // the failure already recorded.
  app::CommandError failure(const std::string& name, const app::Json& args) {
    app::CommandResult result = dispatcher.dispatch(name, args);
    EXPECT_FALSE(result.ok()) << name;
    return result.ok() ? app::CommandError{} : result.error();
  }

  /// A series "Saga" in the scratch home with books "One" and "Two"; the first is open.
  void makeSeries() {
    // The order matters: createProject leaves "One" open, and createSeries with fromOpenProject
    // takes whatever project is open as its first book.
    EXPECT_EQ(
        call("persistenceStore.createProject", {{"title", "One"}, {"path", projectPath("one")}}),
        true);
    // The empty name makes the container the scratch home itself, so the title "Saga" ends up as
    // the folder home/saga.
    EXPECT_EQ(call("persistenceStore.createSeries",
                   {{"title", "Saga"}, {"container", projectPath("")}, {"fromOpenProject", true}}),
              true);
    seriesDir = fs::path(projectPath("saga"));
    // Adding a book answers its record, so the id comes straight from the reply. It does not open
    // the book: "One" is still the open one afterwards.
    two = call("persistenceStore.addBookToSeries", {{"title", "Two"}})["id"];
    // createSeries answers just true, so the first book's id has to be looked up in the series
    // state.
    one = series()["books"][0]["id"];
  }

  // What the session reports in memory; compare seriesFile(), which reads what was really written.
  // Tests check both where the two could drift apart.
  app::Json series() { return call("seriesStore.getState"); }
  nlohmann::json seriesFile() {
    return nlohmann::json::parse(readBytes(seriesDir / "series.json"));
  }
  std::string openTitle() { return state().project().projectTitle; }

  // Declared in the derived class, so it is destroyed before the session in the base, which its
  // commands refer to.
  app::Dispatcher dispatcher;
  fs::path seriesDir;
  std::string one, two;
};

// The open project must now be the copy at saga/books/one, no longer home/one where it was
// created.
TEST_F(SeriesSessionTest, MakingASeriesCopiesTheProjectAndOpensIt) {
  makeSeries();
  EXPECT_EQ(session->projectPath(), (seriesDir / "books/one").string());
  const app::Json s = series();
  EXPECT_EQ(s["seriesTitle"], "Saga");
  // Asserted, not expected, because the next check indexes the second book and must not run on a
  // shorter list.
  ASSERT_EQ(s["books"].size(), 2u);
  EXPECT_EQ(s["books"][1]["title"], "Two");
  EXPECT_EQ(s["activeBookId"], one);
  // The original stays where it was, untouched by the series.
  EXPECT_TRUE(fs::exists(projectPath("one") + "/project.json"));
  // The recent list keeps the series, not the book.
  const auto recent = services->recentProjects().getRecentProjects();
  // Stops the test here if the list is empty, since front() on an empty list is undefined.
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(recent.front().path, seriesDir.string());
}

// No save is called between the edit and the switch, so whatever reaches the disk was written by
// the switch itself.
TEST_F(SeriesSessionTest, SwitchingSavesTheOutgoingBookAndRecordsTheNewOne) {
  makeSeries();
  const std::string chapter = firstChapterId();
  edit([&](editing::EditorState& s) { return s.updateChapter(chapter, {{"title", "Unsaved"}}); });
  ASSERT_TRUE(session->switchBook(two));
  EXPECT_EQ(openTitle(), "Two");
  EXPECT_EQ(seriesFile()["activeBookId"], two);
  // Looks for leftovers: none of the chapters of the book just opened may carry the title given to
  // the outgoing book's chapter.
  for (const model::Chapter& c : state().manuscript().chapters)
    EXPECT_NE(c.title, "Unsaved");
  // A chapter's folder follows its title, so the folder "unsaved" can exist only if the pending
  // rename was written.
  EXPECT_TRUE(fs::exists(seriesDir / "books/one/content/body/unsaved/_meta.yaml"));

  // Reopening the series from the recent list opens the book it was left on.
  ASSERT_TRUE(session->closeProject());
  // A null handle is how the state says that no series is open.
  EXPECT_TRUE(series()["seriesHandle"].is_null());
  auto reopened = session->reopenProject(seriesDir.string());
  ASSERT_TRUE(reopened);
  // The path handed in is the series folder and names no book; the recorded activeBookId is what
  // leads to "Two".
  EXPECT_EQ(reopened.value(), app::Session::Reopen::Opened);
  EXPECT_EQ(openTitle(), "Two");
}

// The target's project.json is broken while the first book is open, so the failure comes in the
// middle of a switch.
TEST_F(SeriesSessionTest, ABookThatFailsToLoadLeavesTheOutgoingBookOpen) {
  makeSeries();
  writeBytes(seriesDir / "books/two/project.json", "{ broken");
  // Kept byte for byte, so that the later comparison catches a new activeBookId recorded before
  // the book had loaded.
  const std::string before = readBytes(seriesDir / "series.json");
  const app::CommandError error = failure("persistenceStore.switchBook", {{"bookId", two}});
  EXPECT_FALSE(error.message.empty());
  EXPECT_TRUE(logged("Failed to switch book:"));
  EXPECT_EQ(openTitle(), "One");
  EXPECT_EQ(session->projectPath(), (seriesDir / "books/one").string());
  // The failure belongs to the command that asked for the switch. The book still open loaded well,
  // so the session must not report a load error for it.
  EXPECT_FALSE(session->persistenceState().loadError);
  EXPECT_EQ(readBytes(seriesDir / "series.json"), before);
  EXPECT_EQ(series()["activeBookId"], one);
  // The damaged file must stay as it is, so that its author can still repair it by hand.
  EXPECT_EQ(readBytes(seriesDir / "books/two/project.json"), "{ broken");
  // The next open is where the author was.
  ASSERT_TRUE(session->closeProject());
  // Goes by series.json, which still names book one because the failed switch left it alone.
  ASSERT_TRUE(session->openProjectAt(seriesDir.string()));
  EXPECT_EQ(openTitle(), "One");
}

// No switch has happened, so series.json still records book one. Landing on "Two" shows that the
// folder asked for wins over the recorded book, while the series around it is found and opened
// too.
TEST_F(SeriesSessionTest, OpeningABookFolderOpensItAsTheSeriesBook) {
  makeSeries();
  ASSERT_TRUE(session->closeProject());
  ASSERT_TRUE(session->openProjectAt((seriesDir / "books/two").string()));
  EXPECT_EQ(openTitle(), "Two");
  EXPECT_EQ(series()["seriesTitle"], "Saga");
  EXPECT_EQ(series()["activeBookId"], two);
}

// Starts from a plain project, without makeSeries(), so that a refused series has something to
// close by mistake.
TEST_F(SeriesSessionTest, ASeriesWithoutBooksDoesNotCloseTheOpenProject) {
  ASSERT_EQ(call("persistenceStore.createProject", {{"title", "Mine"}, {"path", projectPath()}}),
            true);
  writeBytes(scratch.path() / "empty/series.json", R"({"id":"s","title":"E","books":[]})");
  // Read from bad/books, this dirname climbs out of the series and lands on home/book, the project
  // created above. The list is therefore not empty, yet holds no book that may be opened, which is
  // why it gets a different sentence from the empty one.
  writeBytes(scratch.path() / "bad/series.json",
             R"({"id":"s","title":"B","books":[{"id":"x","dirname":"../../home/book"}]})");
  EXPECT_EQ(failure("persistenceStore.openProject", {{"path", (scratch.path() / "empty").string()}})
                .message,
            "Series has no books.");
  EXPECT_EQ(failure("persistenceStore.openProject", {{"path", (scratch.path() / "bad").string()}})
                .message,
            "None of the series' books can be opened.");
  EXPECT_EQ(openTitle(), "Mine");
  // A refused open must not leave the session half inside the series either.
  EXPECT_TRUE(series()["seriesHandle"].is_null());
}

// Ada (c1) exists only in the series folder, while Bob (c2) exists in both under the same id. Book
// two must see each id once, with its own file taking the place of the series' one.
TEST_F(SeriesSessionTest, SeriesRecordsAreSharedAndTheBooksOwnWin) {
  makeSeries();
  writeBytes(seriesDir / "reference/characters/ada.json",
             R"({"id":"c1","type":"character","name":"Ada","aliases":[]})");
  // The delimiter j is needed because the name ends in a bracket followed by a quote, which would
  // close a plain raw string too early.
  writeBytes(seriesDir / "reference/characters/bob.json",
             R"j({"id":"c2","type":"character","name":"Bob (series)","aliases":[]})j");
  writeBytes(seriesDir / "books/two/reference/characters/bob.json",
             R"j({"id":"c2","type":"character","name":"Bob (book)","aliases":[]})j");
  ASSERT_TRUE(session->switchBook(two));
  const editing::ReferenceNames names = session->referenceNames();
  std::vector<std::string> characters;
  for (const auto& c : names.characters)
    characters.push_back(c.name);
  // Sorted so that the comparison does not depend on the order in which the session lists the
  // names.
  std::sort(characters.begin(), characters.end());
  EXPECT_EQ(characters, (std::vector<std::string>{"Ada", "Bob (book)"}));

  ASSERT_TRUE(session->seriesReferenceDir());
  // Compared with the canonical path because the session answers a resolved one, and the scratch
  // folder may itself be reached through a symbolic link.
  EXPECT_EQ(*session->seriesReferenceDir(), fs::canonical(seriesDir) / "reference");
  // The planted record has no scope, so finding "series" in the file afterwards proves that this
  // call rewrote it, and in the shared folder though book two is open.
  ASSERT_TRUE(session->saveSeriesCharacter("c1"));
  const auto ada =
      nlohmann::ordered_json::parse(readBytes(seriesDir / "reference/characters/ada.json"));
  EXPECT_EQ(ada["scope"], "series");
  EXPECT_FALSE(fs::exists(seriesDir / "books/two/reference/characters/ada.json"));
  // An id that no record carries is answered as a failure.
  EXPECT_FALSE(session->saveSeriesCharacter("nobody"));

  // Book one reads the same shared record.
  ASSERT_TRUE(session->switchBook(one));
  bool found = false;
  for (const auto& c : session->referenceNames().characters)
    found = found || c.name == "Ada";
  EXPECT_TRUE(found);
}

/// The character `id` as the open book's store holds it.
app::Json characterOf(app::Session& session, const std::string& id) {
  // Kept in a local because the loop below walks a reference into it; looping over the call's
  // result directly would leave that reference dangling.
  const app::Json state = session.characterStateJson();
  for (const app::Json& c : state["characters"]) {
    if (c["id"] == id)
      return c;
  }
  // A null value, so that callers can tell a missing character from a found one with is_object().
  return nullptr;
}

// One shared record is edited from both books in turn, and each edit must show in the other book
// without either getting a copy of its own.
TEST_F(SeriesSessionTest, ASeriesCharacterEditedInOneBookReadsTheSameInTheOther) {
  makeSeries();
  // favouriteColour is there to be carried along: the rewrite under the new name must keep it
  // although no edit touches it.
  writeBytes(seriesDir / "reference/characters/ada.json",
             R"({"id":"c1","type":"character","name":"Ada","aliases":[],"scope":"series",)"
             R"("favouriteColour":"teal"})");
  // Book one was loaded before the record was planted. Going to book two and back loads it again,
  // this time with c1 in its store.
  ASSERT_TRUE(session->switchBook(two));
  ASSERT_TRUE(session->switchBook(one));
  session->characters([](planning::CharacterStore& s) {
    return s.updateCharacter("c1", {{"name", "Ada Byron"}, {"profile", {{"description", "Poet"}}}})
        .ok();
  });
  ASSERT_TRUE(session->switchBook(two)); // the pending edit is written on the way out

  const app::Json ada = characterOf(*session, "c1");
  ASSERT_TRUE(ada.is_object());
  EXPECT_EQ(ada["name"], "Ada Byron");
  EXPECT_EQ(ada["profile"]["description"], "Poet");
  EXPECT_EQ(ada["scope"], "series");
  // Written where every book reads it, under its new name, the old file gone, never forked.
  const auto file =
      nlohmann::ordered_json::parse(readBytes(seriesDir / "reference/characters/ada-byron.json"));
  EXPECT_EQ(file["favouriteColour"], "teal");
  EXPECT_FALSE(fs::exists(seriesDir / "reference/characters/ada.json"));
  // Any entry in either book's characters folder is a fork of the shared record and fails the
  // test. The error code makes a missing folder an empty listing instead of an exception, so a
  // book without that folder passes.
  for (const char* book : {"one", "two"}) {
    std::error_code ec;
    for (const auto& entry :
         fs::directory_iterator(seriesDir / "books" / book / "reference/characters", ec))
      ADD_FAILURE() << "a book holds " << entry.path();
  }

  // And back: book two's edit reads the same in book one.
  session->characters([](planning::CharacterStore& s) {
    // Changes one profile field alone. The description set from book one must survive, so the
    // profile is merged field by field and not replaced.
    return s.updateCharacter("c1", {{"profile", {{"notes", "Two's note"}}}}).ok();
  });
  ASSERT_TRUE(session->saveProject());
  ASSERT_TRUE(session->switchBook(one));
  EXPECT_EQ(characterOf(*session, "c1")["profile"]["notes"], "Two's note");
  EXPECT_EQ(characterOf(*session, "c1")["profile"]["description"], "Poet");
}

// The names differ in case, "Ada" and "ada", and the ids differ too, so these are two records that
// look like one person and not one record overriding another.
TEST_F(SeriesSessionTest, ABookCharacterWithASeriesNameIsOfferedAsAMergeIntoIt) {
  makeSeries();
  writeBytes(seriesDir / "reference/characters/ada.json",
             R"({"id":"c1","type":"character","name":"Ada","aliases":[],"scope":"series"})");
  writeBytes(seriesDir / "books/two/reference/characters/ada.json",
             R"({"id":"b1","type":"character","name":"ada","aliases":["Countess"],)"
             R"("profile":{"description":"Mine"}})");
  ASSERT_TRUE(session->switchBook(two));

  // Both are shown; the book's is offered as a merge into the series record.
  EXPECT_TRUE(characterOf(*session, "c1").is_object());
  EXPECT_TRUE(characterOf(*session, "b1").is_object());
  const app::Json suggestions = session->characterStateJson()["duplicateSuggestions"];
  ASSERT_EQ(suggestions.size(), 1u);
  // The series record has to be the primary, because the suggestion can be carried out only in
  // that direction.
  EXPECT_EQ(suggestions[0]["primaryId"], "c1");
  EXPECT_EQ(suggestions[0]["duplicateId"], "b1");
  EXPECT_EQ(suggestions[0]["reason"], "\"ada\" is also a series character");

  // The shared record is never merged away.
  const Status backwards = session->mergeCharacter("b1", "c1");
  // The first argument survives and the second is absorbed, so this call would have removed c1,
  // which the other books rely on too.
  ASSERT_FALSE(backwards);
  EXPECT_EQ(backwards.error().message,
            "A series character is shared by every book and cannot be merged away; merge the "
            "book's character into it instead.");
  EXPECT_TRUE(characterOf(*session, "c1").is_object());

  // The allowed direction: b1 goes into c1. The files change with the save that follows.
  ASSERT_TRUE(session->mergeCharacter("c1", "b1"));
  ASSERT_TRUE(session->saveProject());
  const auto shared =
      nlohmann::ordered_json::parse(readBytes(seriesDir / "reference/characters/ada.json"));
  EXPECT_EQ(shared["id"], "c1");
  // "Countess" is taken over from the duplicate. Its name "ada" is not added, as it differs from
  // the primary's name in case alone.
  EXPECT_EQ(shared["aliases"], nlohmann::ordered_json::array({"Countess"}));
  // The shared record had no description, so the book's one fills the gap.
  EXPECT_EQ(shared["profile"]["description"], "Mine");
  EXPECT_FALSE(fs::exists(seriesDir / "books/two/reference/characters/ada.json"));

  // Deleting the shared record removes its file from the series' folder, nothing else.
  writeBytes(seriesDir / "books/two/reference/characters/keep.json",
             R"({"id":"k1","type":"character","name":"Keep","aliases":[]})");
  // Leaves book two, so that the record just planted there belongs to a book that is not open when
  // the shared one is deleted.
  ASSERT_TRUE(session->switchBook(one));
  ASSERT_TRUE(session->deleteCharacter("c1"));
  EXPECT_FALSE(fs::exists(seriesDir / "reference/characters/ada.json"));
  EXPECT_TRUE(fs::exists(seriesDir / "books/two/reference/characters/keep.json"));
  EXPECT_TRUE(fs::exists(seriesDir / "series.json"));
}

// As with characters, but scenes refer to locations by id, so the merge must also move those
// references. The texts of both records and an extra key are followed through to the shared file.
TEST_F(SeriesSessionTest, ABookLocationWithASeriesNameMergesIntoItScenesIncluded) {
  makeSeries();
  writeBytes(seriesDir / "reference/locations/harbour.json",
             R"({"id":"L1","type":"location","name":"Harbour","description":"Grey water.",)"
             R"("scope":"series"})");
  // The name is in lower case and ends in a space, yet it still counts as "Harbour": the
  // comparison ignores case and the space at the end. The suggestion's reason quotes the name as
  // written, space included.
  writeBytes(seriesDir / "books/two/reference/locations/harbour.json",
             R"({"id":"b1","type":"location","name":"harbour ","description":"Boats at dawn.",)"
             R"("favouriteColour":"teal"})");
  writeBytes(seriesDir / "books/two/reference/locations/quay.json",
             R"({"id":"q1","type":"location","name":"Quay"})");
  ASSERT_TRUE(session->switchBook(two));

  // Both are shown; the book's is offered as a merge into the series record.
  const app::Json page = call("locationStore.getState");
  // Three records: L1 from the series, and b1 and q1 from the book.
  EXPECT_EQ(page["locations"].size(), 3u);
  ASSERT_EQ(page["duplicateSuggestions"].size(), 1u);
  EXPECT_EQ(page["duplicateSuggestions"][0]["primaryId"], "L1");
  EXPECT_EQ(page["duplicateSuggestions"][0]["duplicateId"], "b1");
  EXPECT_EQ(page["duplicateSuggestions"][0]["reason"], "\"harbour \" is also a series location");

  const std::string first = state().manuscript().scenes.front().id;
  const std::string second = call("editorStore.addScene", {{"chapterId", firstChapterId()}});
  const std::string third = call("editorStore.addScene", {{"chapterId", firstChapterId()}});
  const std::string fourth = call("editorStore.addScene", {{"chapterId", firstChapterId()}});
  // Two scenes use the duplicate, one an unrelated place and one the series record already. The
  // merge must change the first two and leave the others as they are.
  for (const auto& [scene, location] : {std::pair{first, "b1"}, std::pair{second, "b1"},
                                        std::pair{third, "q1"}, std::pair{fourth, "L1"}}) {
    edit([&](editing::EditorState& s) {
      return s.updateScene(scene, app::Json{{"locationId", location}});
    });
  }
  // Starts from a saved state, so that hasUnsavedChanges() below answers for the merge attempts
  // alone.
  ASSERT_TRUE(session->saveProject());
  ASSERT_FALSE(session->hasUnsavedChanges());

  // The shared record is never merged away, and a refused merge leaves the scenes alone.
  const app::CommandError backwards =
      failure("locationStore.mergeLocation", {{"primaryId", "b1"}, {"duplicateId", "L1"}});
  EXPECT_EQ(backwards.message, "A series location is shared by every book and cannot be merged "
                               "away; merge the book's location into it instead.");
  EXPECT_EQ(state().findScene(first)->locationId, "b1");
  EXPECT_EQ(state().findScene(fourth)->locationId, "L1");
  // The refusal must come before any scene is changed; otherwise the book would now count as
  // edited.
  EXPECT_FALSE(session->hasUnsavedChanges());

  call("locationStore.mergeLocation", {{"primaryId", "L1"}, {"duplicateId", "b1"}});
  EXPECT_EQ(state().findScene(first)->locationId, "L1");
  EXPECT_EQ(state().findScene(second)->locationId, "L1");
  EXPECT_EQ(state().findScene(third)->locationId, "q1");
  EXPECT_EQ(state().findScene(fourth)->locationId, "L1");
  // The moved references are edits to the manuscript that are still in memory, so they need the
  // save below.
  EXPECT_TRUE(session->hasUnsavedChanges());
  EXPECT_TRUE(call("locationStore.getState")["duplicateSuggestions"].empty());
  // Until the primary is written, both files stay.
  EXPECT_TRUE(fs::exists(seriesDir / "books/two/reference/locations/harbour.json"));

  ASSERT_TRUE(session->saveProject());
  // The duplicate's file goes once the primary holds its content. In the opposite order, a failed
  // write could lose the book's text.
  EXPECT_FALSE(fs::exists(seriesDir / "books/two/reference/locations/harbour.json"));
  EXPECT_TRUE(fs::exists(seriesDir / "books/two/reference/locations/quay.json"));
  const auto shared =
      nlohmann::ordered_json::parse(readBytes(seriesDir / "reference/locations/harbour.json"));
  EXPECT_EQ(shared["id"], "L1");
  EXPECT_EQ(shared["name"], "Harbour");
  EXPECT_EQ(shared["scope"], "series");
  // When both records have a description, neither is dropped: the primary's comes first, then a
  // blank line, then the duplicate's.
  EXPECT_EQ(shared["description"], "Grey water.\n\nBoats at dawn.");
  EXPECT_EQ(shared["favouriteColour"], "teal");

  // Reopened, the scenes point at the series record and nothing is suggested.
  ASSERT_TRUE(session->switchBook(one));
  ASSERT_TRUE(session->switchBook(two));
  EXPECT_EQ(state().findScene(first)->locationId, "L1");
  // L1 and q1 are left of the earlier three; b1 must not come back from disk.
  EXPECT_EQ(call("locationStore.getState")["locations"].size(), 2u);
  EXPECT_TRUE(call("locationStore.getState")["duplicateSuggestions"].empty());
}

// Dismissing a pair must outlast a reload, so the test leaves the book and returns before asking
// again.
TEST_F(SeriesSessionTest, ADismissedLocationSuggestionStaysDismissedInTheBook) {
  makeSeries();
  writeBytes(seriesDir / "reference/locations/harbour.json",
             R"({"id":"L1","type":"location","name":"Harbour","scope":"series"})");
  writeBytes(seriesDir / "books/two/reference/locations/harbour.json",
             R"({"id":"b1","type":"location","name":"Harbour"})");
  ASSERT_TRUE(session->switchBook(two));
  ASSERT_EQ(call("locationStore.getState")["duplicateSuggestions"].size(), 1u);
  call("locationStore.dismissDuplicateSuggestion", {{"primaryId", "L1"}, {"duplicateId", "b1"}});
  EXPECT_TRUE(call("locationStore.getState")["duplicateSuggestions"].empty());
  ASSERT_TRUE(session->switchBook(one)); // written on the way out
  ASSERT_TRUE(session->switchBook(two));
  // Both records are still listed, so it is the dismissal that hides the suggestion and not a
  // merge or a lost record.
  EXPECT_EQ(call("locationStore.getState")["locations"].size(), 2u);
  EXPECT_TRUE(call("locationStore.getState")["duplicateSuggestions"].empty());
}

// The open book is the one removed, so the session has to move to another book, here "Two", and
// record that as the active one.
TEST_F(SeriesSessionTest, RemovingTheOpenBookSwitchesFirstAndTheLastStays) {
  makeSeries();
  ASSERT_TRUE(session->removeBookFromSeries(one));
  EXPECT_EQ(openTitle(), "Two");
  EXPECT_EQ(seriesFile()["books"].size(), 1u);
  EXPECT_EQ(seriesFile()["activeBookId"], two);
  // Removing a book takes its entry out of series.json; the manuscript on disk stays.
  EXPECT_TRUE(fs::exists(seriesDir / "books/one/project.json"));
  const Status last = session->removeBookFromSeries(two);
  ASSERT_FALSE(last);
  EXPECT_EQ(last.error().message, "The only book of a series cannot be removed.");

  // The removed book's folder is still there: a new book of that name gets a folder of its own.
  const app::Json again = call("persistenceStore.addBookToSeries", {{"title", "One"}});
  // No entry in the series uses "one" any more, but the folder does. The name is therefore chosen
  // against what is on disk, and the suffix keeps the new book out of the old one's files.
  EXPECT_EQ(again["dirname"], "one-2");
}

// The first check has to run before makeSeries(), while no series is open.
TEST_F(SeriesSessionTest, AddingABookNeedsASeriesAndAName) {
  EXPECT_EQ(failure("persistenceStore.addBookToSeries", {{"title", "X"}}).message,
            "No series is open.");
  makeSeries();
  // Dots alone leave nothing to build a folder name from, so the title is refused.
  EXPECT_EQ(failure("persistenceStore.addBookToSeries", {{"title", "..."}}).message,
            "Book name must contain at least one letter or number.");
  EXPECT_EQ(failure("persistenceStore.switchBook", {{"bookId", "nope"}}).message,
            "That book is not part of the open series.");
  // The series' own books cannot seed another series.
  EXPECT_EQ(failure("persistenceStore.createSeries",
                    {{"title", "Again"}, {"container", projectPath("")}, {"fromOpenProject", true}})
                .message,
            "This project is already a book of a series.");
}

TEST_F(SeriesSessionTest, AnUnusableBookEntryIsListedWithItsSentenceAndNeverOpened) {
  makeSeries();
  nlohmann::json manifest = seriesFile();
  // Appended as the third book with a dirname that climbs out of the books folder, next to two
  // entries that stay usable.
  manifest["books"].push_back(
      {{"id", "evil"}, {"title", "Evil"}, {"dirname", "../../home/one"}, {"order", 2}});
  writeBytes(seriesDir / "series.json", manifest.dump());
  // The manifest was changed behind the open session, so it takes a close and a fresh open to read
  // the new entry.
  ASSERT_TRUE(session->closeProject());
  ASSERT_TRUE(session->openProjectAt(seriesDir.string()));
  const std::string sentence =
      "The book \"Evil\" names the folder \"../../home/one\", which cannot be used; it is not "
      "opened.";
  // The same sentence must appear in three places: the load warnings, the book's own entry and the
  // error of an attempt to switch to it.
  EXPECT_THAT(session->persistenceState().loadWarnings, ::testing::Contains(sentence));
  const app::Json books = series()["books"];
  ASSERT_EQ(books.size(), 3u);
  EXPECT_EQ(books[2]["problem"], sentence);
  EXPECT_EQ(failure("persistenceStore.switchBook", {{"bookId", "evil"}}).message, sentence);
  EXPECT_EQ(session->projectPath(), (seriesDir / "books/one").string());
  // Written back unchanged with the next write of series.json.
  ASSERT_TRUE(session->switchBook(two));
  // Switching records the new active book and so rewrites series.json. The unusable entry must
  // pass through as it was, not be dropped or corrected.
  EXPECT_EQ(seriesFile()["books"][2]["dirname"], "../../home/one");
}

TEST_F(SeriesSessionTest, ReorderingKeepsUnlistedBooks) {
  makeSeries();
  const std::string three = call("persistenceStore.addBookToSeries", {{"title", "Three"}})["id"];
  // Names one book of three. It moves to the front, and the two left out follow in the order they
  // had: three, one, two.
  ASSERT_TRUE(session->reorderBooks({three}));
  std::vector<std::string> order;
  // Held in a local so that the array stays alive while the loop walks it.
  const nlohmann::json written = seriesFile();
  for (const auto& b : written["books"])
    order.push_back(b["id"]);
  EXPECT_EQ(order, (std::vector<std::string>{three, one, two}));
}

// Goes through the commands instead of the session's methods, to check the answers a page gets:
// true, an error code or a sentence.
TEST_F(SeriesSessionTest, TheRowsReorderAndRemoveBooksAndAnswerFailuresAsSentences) {
  EXPECT_EQ(failure("persistenceStore.reorderBooks", {{"ids", app::Json::array()}}).message,
            "No series is open.");
  makeSeries();
  // An id that no book carries is skipped and does not fail the call.
  EXPECT_EQ(call("persistenceStore.reorderBooks", {{"ids", {two, "nowhere", one}}}), true);
  const app::Json books = series()["books"];
  ASSERT_EQ(books.size(), 2u);
  EXPECT_EQ(books[0]["id"], two);
  // Orders are numbered afresh from 0 over the real books: the skipped id stood between them, yet
  // the second gets 1, not 2.
  EXPECT_EQ(books[0]["order"], 0);
  EXPECT_EQ(books[1]["order"], 1);
  EXPECT_EQ(seriesFile()["books"][0]["id"], two);
  // Ids that are not strings are a malformed request, told apart by its code from a request that
  // names an unknown book.
  EXPECT_EQ(failure("persistenceStore.reorderBooks", {{"ids", {1, 2}}}).code, "invalid_argument");

  EXPECT_EQ(failure("persistenceStore.removeBookFromSeries", {{"bookId", "nowhere"}}).code,
            "remove_failed");
  // Book one is open here, so this also makes the session switch to "Two" before the entry goes.
  EXPECT_EQ(call("persistenceStore.removeBookFromSeries", {{"bookId", one}}), true);
  EXPECT_EQ(openTitle(), "Two");
  EXPECT_EQ(series()["books"].size(), 1u);
  EXPECT_EQ(failure("persistenceStore.removeBookFromSeries", {{"bookId", two}}).message,
            "The only book of a series cannot be removed.");
}

} // namespace
} // namespace folio::session_testing
