// The find store through the dispatcher on a real project: state answers and events, errors as
// sentences, and replace-all with its undo reaching the files through the normal save.

#include "command_fixture.h"

#include "app/commands/find_commands.h"
#include "app/commands/session_commands.h"
#include "app/dispatcher.h"
#include "app/granted_paths.h"

#include <chrono>
#include <thread>

namespace folio::session_testing {
namespace {

using ::testing::HasSubstr;

// Runs the find commands by name through the dispatcher and checks three things: the JSON state
// they answer, the events they publish and the sentences or codes they fail with. Each test builds
// the same three-scene project, opens the search on it and then steps, replaces, undoes, closes or
// cancels. Tests that count events take a baseline just before the steps they measure, because
// earlier commands publish to the same list. A term set with "defer" has no result of its own
// until findStore.count has run.
class FindCommandsTest : public CommandSessionTest {
protected:
  // The base fixture is constructed first, so its dispatcher, session and events exist here and
  // the commands are registered before a test body runs.
  FindCommandsTest() { app::registerFindCommands(dispatcher, *session, events); }

  /// A book of three scenes in one chapter, each with "lantern" once; the first one open.
  std::vector<std::string> threeScenes() {
    EXPECT_EQ(call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}}),
              true);
    const std::string chapter = firstChapterId();
    std::vector<std::string> ids;
    for (const auto& s : state().getScenesByChapter(chapter))
      ids.push_back(s->id);
    // Tops up whatever scenes the new project already has, so the loop adds only the missing ones.
    while (ids.size() < 3)
      ids.push_back(call("editorStore.addScene", {{"chapterId", chapter}}));
    // The totals in the tests rest on these texts: "lantern" occurs once in each, so a scene's
    // position is also its match number, while "light" occurs only in the third and counts 1.
    const char* texts[] = {"<p>A lantern swung.</p>", "<p>The lantern went out.</p>",
                           "<p>No light but the lantern.</p>"};
    for (std::size_t i = 0; i < 3; ++i)
      call("editorStore.updateSceneContent", {{"id", ids[i]}, {"content", texts[i]}});
    // Makes the first scene the open one, which is why openContentId and the openContent of a
    // replace or undo refer to ids[0].
    call("editorStore.setActiveScene", {{"id", ids[0]}});
    // Starts the tests from a saved project, so a later "Unsaved" label comes from the replace or
    // undo under test.
    EXPECT_EQ(call("persistenceStore.saveProject"), true);
    return ids;
  }
};

TEST_F(FindCommandsTest, StepsAcrossScenesAndAnnouncesEveryChange) {
  const std::vector<std::string> ids = threeScenes();
  const std::size_t before = eventsNamed("findStore.changed");
  app::Json state = call("findStore.open", {{"showReplace", false}, {"scope", "all"}});
  state = call("findStore.setSearchTerm", {{"term", "lantern"}});
  EXPECT_EQ(state["totalMatches"], 3);
  // The active index counts from 1 across the whole scope: the match in ids[0] is 1, and findNext
  // moves to 2 in ids[1].
  EXPECT_EQ(state["activeMatchIndex"], 1);
  EXPECT_EQ(state["activeMatch"]["contentId"], ids[0]);
  EXPECT_EQ(state["openContentId"], ids[0]);
  // openMatches covers the open scene alone, hence 1 where totalMatches is 3.
  EXPECT_EQ(state["openMatches"].size(), 1u);
  state = call("findStore.findNext");
  EXPECT_EQ(state["activeMatchIndex"], 2);
  EXPECT_EQ(state["activeMatch"]["contentId"], ids[1]);
  EXPECT_EQ(state["searchHistory"], app::Json::array({"lantern"}));
  // One event each for open, setSearchTerm and findNext.
  EXPECT_EQ(eventsNamed("findStore.changed"), before + 3);
  // The last event carries the same state the command answered, so a listener and the caller
  // cannot disagree.
  EXPECT_EQ(published.back().second, state);
  call("findStore.getState");
  EXPECT_EQ(eventsNamed("findStore.changed"), before + 3); // reading announces nothing

  // With regex on, "(" is an unclosed group. The command still answers a state, with the problem
  // in regexError and no matches, instead of failing.
  call("findStore.toggleUseRegex");
  state = call("findStore.setSearchTerm", {{"term", "("}});
  EXPECT_FALSE(state["regexError"].is_null());
  EXPECT_EQ(state["totalMatches"], 0);
  EXPECT_EQ(failure("findStore.setScope", {{"scope", "book"}}).code, "invalid_argument");
  EXPECT_EQ(failure("findStore.toggleFindInSelection").message,
            "Select some text first to find in the selection.");
}

TEST_F(FindCommandsTest, ReplaceAllReachesTheFilesAndUndoBringsThemBack) {
  const std::vector<std::string> ids = threeScenes();
  call("findStore.open", {{"showReplace", true}, {"scope", "all"}, {"term", "lantern"}});
  call("findStore.setReplaceTerm", {{"term", "torch"}});
  const app::Json replaced = call("findStore.replaceAllInScope");
  EXPECT_EQ(replaced["replaced"], 3);
  EXPECT_EQ(replaced["message"], "Replaced 3 occurrences across 3 sections — Cmd+Z to undo");
  EXPECT_EQ(replaced["openContent"]["contentId"], ids[0]);
  EXPECT_THAT(replaced["openContent"]["html"].get<std::string>(), HasSubstr("A torch swung."));
  EXPECT_EQ(replaced["state"]["canUndoReplace"], true);
  // Replacing changes the book in memory only; the files follow with the save below.
  EXPECT_EQ(call("persistenceStore.getState")["status"]["label"], "Unsaved");
  EXPECT_EQ(call("persistenceStore.saveProject"), true);
  const std::string chapterDir =
      *state().findChapter(firstChapterId())->dirname; // written by the save
  std::string all;
  // Directory order is unspecified, so the files are joined into one string and the checks depend
  // on neither order nor file names.
  for (const auto& entry :
       fs::directory_iterator(fs::path(session->projectPath()) / "content/body" / chapterDir)) {
    all += readBytes(entry.path());
  }
  EXPECT_EQ(all.find("lantern"), std::string::npos);
  EXPECT_THAT(all, HasSubstr("The torch went out."));

  const app::Json undone = call("findStore.undoLastReplace");
  EXPECT_EQ(undone["message"], "Undid: Replace \"lantern\" → \"torch\" (3 in 3 sections)");
  // No scene was edited between the replace and the undo, so none is reported as kept.
  EXPECT_EQ(undone["keptEdited"], app::Json::array());
  EXPECT_THAT(undone["openContent"]["html"].get<std::string>(), HasSubstr("A lantern swung."));
  EXPECT_EQ(undone["state"]["totalMatches"], 3);
  // A save ran between: the restored text must be written again.
  EXPECT_EQ(call("persistenceStore.getState")["status"]["label"], "Unsaved");
  // The one replace has been taken back, so a second undo finds nothing.
  EXPECT_EQ(failure("findStore.undoLastReplace").message, "There is no replace to undo.");
}

TEST_F(FindCommandsTest, SelectingAMatchAnswersAndAnnouncesTheState) {
  const std::vector<std::string> ids = threeScenes();
  call("findStore.open", {{"showReplace", false}, {"scope", "all"}, {"term", "lantern"}});
  const std::size_t before = eventsNamed("findStore.changed");
  // Without an index, the scene id alone is enough to reach its match, the third of three.
  app::Json state = call("findStore.selectMatch", {{"contentId", ids[2]}});
  EXPECT_EQ(state["activeMatchIndex"], 3);
  EXPECT_EQ(state["activeMatch"]["contentId"], ids[2]);
  EXPECT_EQ(eventsNamed("findStore.changed"), before + 1);
  // The index given here counts from 0 within the scene, unlike activeMatchIndex: index 0 in
  // ids[1] is match 2 overall.
  state = call("findStore.selectMatch", {{"contentId", ids[1]}, {"index", 0}});
  EXPECT_EQ(state["activeMatchIndex"], 2);
  // The scene has a single match, so index 1 is already past its end.
  EXPECT_EQ(failure("findStore.selectMatch", {{"contentId", ids[1]}, {"index", 1}}).message,
            "That match is no longer in the text. The results have been updated.");
  EXPECT_EQ(failure("findStore.selectMatch", {{"contentId", "nowhere"}}).message,
            "That result no longer has a match. The results have been updated.");
  EXPECT_EQ(failure("findStore.selectMatch", {{"contentId", ids[1]}, {"index", "first"}}).code,
            "invalid_argument");
  EXPECT_EQ(failure("findStore.selectMatch").code, "invalid_argument");
  // None of the failed selections moved the active match from 2.
  EXPECT_EQ(call("findStore.getState")["activeMatchIndex"], 2);
}

TEST_F(FindCommandsTest, AReplaceAllIsNotUndoneInTheBookOpenedAfterIt) {
  // Closing and reopening the same folder, with no find command while it was closed: the
  // project path is the same before and after, the book in memory is not.
  threeScenes();
  call("findStore.open", {{"showReplace", true}, {"scope", "all"}, {"term", "lantern"}});
  call("findStore.setReplaceTerm", {{"term", "torch"}});
  call("findStore.saveCurrentSearch", {{"name", "Lights"}});
  call("findStore.findNext");
  ASSERT_EQ(call("findStore.replaceAllInScope")["state"]["canUndoReplace"], true);
  // Copied before closing, since the same path is needed to reopen the book.
  const std::string path = session->projectPath();
  EXPECT_EQ(call("persistenceStore.closeProject"), true);
  EXPECT_EQ(call("persistenceStore.openProject", {{"path", path}}), true);

  // This is the first find command since the reopening, so its answer must already be free of the
  // earlier book's query and undo.
  const app::Json state = call("findStore.getState");
  EXPECT_EQ(state["canUndoReplace"], false);
  EXPECT_EQ(state["undoDescription"], nullptr);
  EXPECT_EQ(state["isOpen"], false);
  EXPECT_EQ(state["searchTerm"], "");
  EXPECT_EQ(state["totalMatches"], 0);
  // What lasts for the application session stays.
  EXPECT_EQ(state["searchHistory"], app::Json::array({"lantern"}));
  EXPECT_EQ(state["savedSearches"].size(), 1u);
  EXPECT_EQ(failure("findStore.undoLastReplace").message, "There is no replace to undo.");
  // The files hold the replace as saved by the close; nothing put "lantern" back.
  call("findStore.open", {{"showReplace", false}, {"scope", "all"}, {"term", "torch"}});
  EXPECT_EQ(call("findStore.getState")["totalMatches"], 3);
}

TEST_F(FindCommandsTest, ClosingTheBookEndsItsUndoStackToo) {
  threeScenes();
  call("findStore.open", {{"showReplace", true}, {"scope", "all"}, {"term", "lantern"}});
  call("findStore.setReplaceTerm", {{"term", "torch"}});
  call("findStore.replaceAllInScope");
  EXPECT_EQ(call("persistenceStore.closeProject"), true);
  // Asked while no project is open: the state is still answered, with nothing left to undo.
  EXPECT_EQ(call("findStore.getState")["canUndoReplace"], false);
  EXPECT_EQ(failure("findStore.undoLastReplace").message, "There is no replace to undo.");
}

TEST_F(FindCommandsTest, ANewerQueryCancelsTheCountOfTheOlderOneWhichAnnouncesNothing) {
  threeScenes();
  app::Json state =
      call("findStore.open", {{"showReplace", true}, {"scope", "all"}, {"term", "lantern"}});
  ASSERT_EQ(state["totalMatches"], 3);

  // Deferred, the query is set at once and its count left for the job runner.
  state = call("findStore.setSearchTerm", {{"term", "light"}, {"defer", true}});
  EXPECT_EQ(state["searchTerm"], "light");
  EXPECT_EQ(state["counting"], true);
  EXPECT_EQ(state["totalMatches"], 3); // the last complete count, until the new one comes
  // Counting and stepping run as jobs while setting the term belongs to the session, which lets a
  // new query arrive during a count.
  EXPECT_EQ(dispatcher.affinity("findStore.count"), app::Affinity::Job);
  EXPECT_EQ(dispatcher.affinity("findStore.findNext"), app::Affinity::Job);
  EXPECT_EQ(dispatcher.affinity("findStore.setSearchTerm"), app::Affinity::Session);

  // While the count of "light" runs, the page types on: the newer query cancels it.
  const std::size_t before = eventsNamed("findStore.changed");
  // Declared outside the callback so the thread outlives it and can be joined once the count has
  // returned.
  std::thread newer;
  // Starts as an error, so the later ok() check passes only if the thread really stored an answer.
  // It is read only after the join.
  app::CommandResult newerAnswer = app::CommandError{"not_run", ""};
  app::CommandContext context;
  bool waited = false;
  // Runs from inside the count, which makes it the point where a newer query is certain to meet a
  // count in progress.
  context.progress = [&](double, const std::string&) {
    // Progress may be reported more than once, and assigning to a thread that is still joinable
    // would terminate the program.
    if (newer.joinable())
      return;
    newer = std::thread([&] {
      newerAnswer =
          dispatcher.dispatch("findStore.setSearchTerm", {{"term", "lantern"}, {"defer", true}});
    });
    // Holding the callback here keeps the count unfinished until the cancel arrives. The newer
    // query must therefore cancel without first waiting for the count to end; if it did wait, the
    // ten-second limit turns a hang into a failed check.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!context.cancel.cancelled() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    waited = context.cancel.cancelled();
  };
  const app::CommandResult older = dispatcher.dispatch("findStore.count", {}, context);
  // Proves that progress was reported at least once. The join comes before the other ASSERTs
  // because an early return with a joinable thread would terminate the program.
  ASSERT_TRUE(newer.joinable());
  newer.join();
  EXPECT_TRUE(waited);
  ASSERT_FALSE(older.ok());
  EXPECT_EQ(older.error().code, "cancelled");
  ASSERT_TRUE(newerAnswer.ok());
  EXPECT_EQ(newerAnswer.value()["searchTerm"], "lantern");
  EXPECT_EQ(newerAnswer.value()["counting"], true);
  // The cancelled count put nothing in place: "light" (one match) was never counted.
  EXPECT_EQ(newerAnswer.value()["totalMatches"], 3);
  EXPECT_EQ(eventsNamed("findStore.changed"), before + 1); // the newer query's, none for "light"

  // Completes the pending "lantern" query, so counting ends and the first of its three matches
  // becomes active.
  state = call("findStore.count");
  EXPECT_EQ(state["counting"], false);
  EXPECT_EQ(state["totalMatches"], 3);
  EXPECT_EQ(state["activeMatchIndex"], 1);
  EXPECT_EQ(published.back().second, state);
  // A count with nothing pending answers the state as it stands.
  EXPECT_EQ(call("findStore.count"), state);

  // A count cancelled before it started changes nothing either.
  call("findStore.setSearchTerm", {{"term", "light"}, {"defer", true}});
  app::CommandContext cancelledEarly;
  // Cancelled before the dispatch, so the count fails at once and the "light" query stays pending;
  // the next plain count then finds its single match.
  cancelledEarly.cancel.cancel();
  EXPECT_EQ(dispatcher.dispatch("findStore.count", {}, cancelledEarly).error().code, "cancelled");
  EXPECT_EQ(call("findStore.getState")["counting"], true);
  EXPECT_EQ(call("findStore.count")["totalMatches"], 1);

  // Replace-all and its undo work on what the counts left.
  call("findStore.setSearchTerm", {{"term", "lantern"}, {"defer", true}});
  // The deferred term needs this count first, so that the replace below works on the three
  // "lantern" matches and not on the one for "light".
  call("findStore.count");
  call("findStore.setReplaceTerm", {{"term", "torch"}});
  EXPECT_EQ(call("findStore.replaceAllInScope")["replaced"], 3);
  const app::Json undone = call("findStore.undoLastReplace");
  EXPECT_EQ(undone["message"], "Undid: Replace \"lantern\" → \"torch\" (3 in 3 sections)");
  EXPECT_EQ(undone["state"]["totalMatches"], 3);
  EXPECT_THAT(undone["openContent"]["html"].get<std::string>(), HasSubstr("A lantern swung."));
}

} // namespace
} // namespace folio::session_testing
