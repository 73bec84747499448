// The proofreading panel's commands in a session: the rules over blocks the page sends, the
// state announced as an event, and the disabled categories kept in the project's settings
// across a save and a reopen.

#include "session_fixture.h"

#include "app/commands/proofread_commands.h"
#include "app/commands/session_commands.h"
#include "app/dispatcher.h"
#include "app/granted_paths.h"

#include <nlohmann/json.hpp>

namespace folio::session_testing {
namespace {

// Sends text to the proofreading commands the way the page would, as plain blocks with a scene id,
// and reads the findings from the state each command answers with.
class ProofreadSessionTest : public SessionTest {
protected:
  // The path guard checks path arguments against the granted folders, so the scratch home folder
  // is granted for the project commands to work under it.
  ProofreadSessionTest() {
    app::registerSessionCommands(dispatcher, *session);
    app::registerProofreadCommands(dispatcher, *session, events);
    app::installPathGuard(dispatcher, *session);
    grant(scratch.path() / "home", storage::GrantScope::Inside);
  }

  // A failed command is recorded with its name and message but does not stop the test: the caller
  // gets a null JSON value and goes on. The error is read only when there is one.
  app::Json call(const std::string& name, const app::Json& args = app::Json::object()) {
    app::CommandResult result = dispatcher.dispatch(name, args);
    EXPECT_TRUE(result.ok()) << name << ": " << (result.ok() ? "" : result.error().message);
    return result.ok() ? result.value() : app::Json();
  }

  // As a member of the derived class it is destroyed before the fixture's session, so the handlers
  // registered on it do not outlive the session they refer to.
  app::Dispatcher dispatcher;
};

TEST_F(ProofreadSessionTest, RulesRunOverTheBlocksOfTheOpenSceneOnly) {
  ASSERT_EQ(call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}}),
            true);
  call("proofreadStore.openScene", {{"sceneId", "s1"}});
  // Closed panel: nothing runs.
  app::Json state =
      call("proofreadStore.runGrammar", {{"sceneId", "s1"}, {"blocks", {"She bought a apple."}}});
  EXPECT_TRUE(state["allIssues"].empty());
  call("proofreadStore.setPanelOpen", {{"open", true}});
  // Counted after the panel is opened, so that an event from opening it is not mistaken for one
  // from the run.
  const std::size_t before = eventsNamed("proofreadStore.changed");
  state = call("proofreadStore.runGrammar",
               {{"sceneId", "s1"}, {"blocks", {"Chapter one", "She bought a apple."}}});
  // One run announces the change exactly once.
  EXPECT_EQ(eventsNamed("proofreadStore.changed"), before + 1);
  ASSERT_EQ(state["allIssues"].size(), 1u);
  const app::Json& f = state["allIssues"][0];
  EXPECT_EQ(f["category"], "indefinite-article");
  // Offsets count from the start of the block, and the end is exclusive: in "She bought a apple."
  // the lone "a" is at 11, so the range is 11 to 12. Block 1 is the second block sent.
  EXPECT_EQ(f["blockRange"], (app::Json{{"block", 1}, {"start", 11}, {"end", 12}}));
  // The scene-wide offset adds the length of the earlier blocks with no separator between them:
  // "Chapter one" has 11 characters, so 11 + 11 = 22.
  EXPECT_EQ(f["rangeStart"], 11 + 11);
  EXPECT_EQ(f["replacement"], "an");
  // Another scene's blocks are not this scene's findings.
  state = call("proofreadStore.runGrammar", {{"sceneId", "s2"}, {"blocks", {"It was a egg."}}});
  ASSERT_EQ(state["allIssues"].size(), 1u);
  // The message still speaks of "apple", so the one finding is the earlier one and not a new one
  // about "egg".
  EXPECT_EQ(state["allIssues"][0]["message"], "Use \"an\" instead of \"a\" before \"apple\"");

  // Malformed arguments are refused as a whole: blocks has to be a list, and a mark's block index
  // may not be negative.
  EXPECT_FALSE(
      dispatcher.dispatch("proofreadStore.runGrammar", {{"sceneId", "s1"}, {"blocks", 3}}).ok());
  EXPECT_FALSE(dispatcher
                   .dispatch("proofreadStore.setSpellingIssues",
                             {{"sceneId", "s1"}, {"marks", {{{"block", -1}, {"word", "x"}}}}})
                   .ok());
}

TEST_F(ProofreadSessionTest, DisabledCategoriesAreProjectSettingsThatHideFindings) {
  ASSERT_EQ(call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}}),
            true);
  app::Json state = call("editorStore.setProofreadDisabledCategories",
                         {{"categories", {"indefinite-article", "no-such-category", "quotes"}}});
  // The unknown name is dropped without an error, and the remaining ones keep their order.
  EXPECT_EQ(state["disabledCategories"], (app::Json{"indefinite-article", "quotes"}));
  call("proofreadStore.openScene", {{"sceneId", "s1"}});
  call("proofreadStore.setPanelOpen", {{"open", true}});
  // The text breaks two rules, "a apple" and "the the". With indefinite-article disabled, only the
  // repeated word may be reported.
  state = call("proofreadStore.runGrammar",
               {{"sceneId", "s1"}, {"blocks", {"She bought a apple. It was the the end."}}});
  ASSERT_EQ(state["allIssues"].size(), 1u);
  EXPECT_EQ(state["allIssues"][0]["category"], "repeated-words");

  ASSERT_EQ(call("persistenceStore.saveProject"), true);
  ASSERT_EQ(call("persistenceStore.closeProject"), true);
  ASSERT_TRUE(session->openProjectAt(projectPath()));
  // Nothing sets the categories again after the reopen, so this list has to come from the saved
  // project.
  state = call("proofreadStore.getState");
  EXPECT_EQ(state["disabledCategories"], (app::Json{"indefinite-article", "quotes"}));
}

} // namespace
} // namespace folio::session_testing
