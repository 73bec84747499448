// The spelling checker through its commands with a real project folder: the personal
// dictionary file written, read back by Python and reopened; the cast's names accepted at once
// and after reopening, never written; the project's switch kept in project.json.

#include "command_fixture.h"

#include "app/commands/find_commands.h"
#include "app/commands/people_commands.h"
#include "app/commands/spell_commands.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <thread>

namespace folio::session_testing {
namespace {

// Checks which words the spelling checker flags in a real project, and what the dictionary file
// and project.json hold as a result. A test creates a book, starts the checker and passes
// sentences to flagged(), which answers the words marked wrong. The checker works in the
// background, so startChecker() waits until it is ready and flagged() waits for its checks to
// finish. After reopen(), an added word can be accepted only if it came back from the project's
// folder.
class SpellSessionTest : public CommandSessionTest {
protected:
  SpellSessionTest() {
    // Registered first because the people commands need the undo sink that this call returns.
    const app::ReplaceUndoSink undo = app::registerFindCommands(dispatcher, *session, events);
    app::registerPeopleCommands(dispatcher, *session, undo);
    app::registerSpellCommands(dispatcher, *session);
  }

  void createBook() {
    ASSERT_EQ(call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}}),
              true);
  }

  // Starting only sets the loading going, so this polls every 10 ms, up to 1000 times, which gives
  // it about ten seconds before the test fails.
  void startChecker() {
    call("spellCheckStore.initWorker");
    for (int i = 0; i < 1000 && !session->spelling().ready(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(session->spelling().ready());
  }

  void reopen() {
    ASSERT_EQ(call("persistenceStore.closeProject"), true);
    ASSERT_TRUE(session->openProjectAt(projectPath()));
  }

  /// The words flagged in one paragraph.
  std::vector<std::string> flagged(const std::string& text) {
    // Drops earlier results, so that the words collected below come from this text alone.
    call("spellCheckStore.clearAll");
    call("spellCheckStore.checkParagraphs",
         {{"paragraphs", app::Json::array({{{"key", 1}, {"text", text}, {"startPos", 1}}})}});
    // Without this wait the state could be read before the results are in, and an empty list would
    // look like a pass.
    session->spelling().waitForChecks();
    std::vector<std::string> out;
    const app::Json state = call("spellCheckStore.getState");
    for (const auto& [key, list] : state["misspelledWords"].items())
      for (const auto& w : list)
        out.push_back(w["word"].get<std::string>());
    return out;
  }

  fs::path dictionaryFile() const { return fs::path(projectPath()) / "reference/dictionary.json"; }
};

TEST_F(SpellSessionTest, AnAddedWordIsWrittenAndSurvivesReopening) {
  createBook();
  startChecker();
  // Shows that the word is flagged to begin with; without this the empty result after adding it
  // would prove nothing.
  ASSERT_EQ(flagged("The Frobnitz spoke."), std::vector<std::string>{"Frobnitz"});
  call("spellCheckStore.addToPersonalDictionary", {{"word", "Frobnitz"}});
  EXPECT_TRUE(flagged("The Frobnitz spoke.").empty());

  // Python's json reads the file: version 1 and only the author's word.
  const std::string command = "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                              "assert d == {\"version\": 1, \"words\": [\"frobnitz\"]}, d' '" +
                              dictionaryFile().string() + "'";
  // A failed assert or unreadable JSON gives Python a nonzero exit status, and the file's content
  // is then printed. The word was added as "Frobnitz" and is stored in lower case.
  EXPECT_EQ(std::system(command.c_str()), 0) << readBytes(dictionaryFile());

  reopen();
  EXPECT_TRUE(flagged("The frobnitz's hat.").empty());
  // A real mistake is still flagged, so the empty list above does not come from a checker that
  // stopped working.
  EXPECT_EQ(flagged("The teh."), std::vector<std::string>{"teh"});
}

TEST_F(SpellSessionTest, ACharactersNameIsAcceptedAtOnceAndAfterReopeningButNeverSaved) {
  createBook();
  startChecker();
  const std::string id = call("characterStore.addCharacter", {{"name", "Zyrel Quenby"}});
  // Each part of the full name is accepted by itself, also as a possessive with either a curly or
  // a straight apostrophe.
  EXPECT_TRUE(flagged("Zyrel’s coat; Quenby's hat.").empty());
  call("spellCheckStore.addToPersonalDictionary", {{"word", "Frobnitz"}});
  ASSERT_TRUE(session->saveProject());
  reopen();
  EXPECT_TRUE(flagged("Zyrel’s coat; Quenby's hat; frobnitz.").empty());
  const auto file = app::Json::parse(readBytes(dictionaryFile()));
  // The file holds the word the author added and neither part of the character's name, which is
  // accepted again after reopening because the cast is.
  EXPECT_EQ(file["words"], app::Json::array({"frobnitz"}));
  // A renamed character's new name is accepted without reopening.
  call("characterStore.updateCharacter", {{"id", id}, {"changes", {{"name", "Ovid Tramsell"}}}});
  EXPECT_TRUE(flagged("Tramsell laughed.").empty());
}

TEST_F(SpellSessionTest, AnUnreadableDictionaryFileIsNeverWrittenOver) {
  createBook();
  fs::create_directories(dictionaryFile().parent_path());
  // Planted before reopening, so that the session meets the broken file when it loads the project.
  writeBytes(dictionaryFile(), "{ not json");
  reopen();
  startChecker();
  call("spellCheckStore.addToPersonalDictionary", {{"word", "Frobnitz"}});
  EXPECT_EQ(readBytes(dictionaryFile()), "{ not json");
  EXPECT_TRUE(logged("Failed to save personal dictionary:"));
  // The word is still accepted for this run.
  EXPECT_TRUE(flagged("Frobnitz").empty());
}

TEST_F(SpellSessionTest, TheSwitchIsKeptInProjectJson) {
  createBook();
  startChecker();
  // The toggle answers the new setting, so false means that checking was on until now.
  EXPECT_EQ(call("editorStore.toggleSpellCheck"), false);
  EXPECT_TRUE(flagged("The teh.").empty());
  // Read with no save in between, so the toggle itself must have written the setting.
  const auto manifest = app::Json::parse(readBytes(fs::path(projectPath()) / "project.json"));
  EXPECT_EQ(manifest["settings"]["spellCheckEnabled"], false);
  reopen();
  EXPECT_EQ(call("spellCheckStore.getState")["enabled"], false);
  EXPECT_EQ(call("editorStore.toggleSpellCheck"), true);
  EXPECT_EQ(flagged("The teh."), std::vector<std::string>{"teh"});
}

TEST_F(SpellSessionTest, BadParagraphsAreRefusedWithASentence) {
  createBook();
  // The text is a number and startPos is missing. The checker was not started, so the refusal does
  // not depend on it being ready.
  const auto error = failure("spellCheckStore.checkParagraphs",
                             {{"paragraphs", app::Json::array({{{"key", 1}, {"text", 5}}})}});
  EXPECT_EQ(error.message, "Every paragraph needs a key, its text and a whole startPos.");
}

} // namespace
} // namespace folio::session_testing
