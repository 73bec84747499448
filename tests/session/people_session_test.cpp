// Characters and locations through the commands, read back from disk: written by autosave and
// at close, unknown keys and key order kept, a location delete that clears its scenes, merges
// that move scenes over and remove the duplicate's file only with the primary's write, and a
// rename across the manuscript that the find bar's undo takes back.

#include "command_fixture.h"

#include "app/commands/find_commands.h"
#include "app/commands/people_commands.h"
#include "app/commands/session_commands.h"
#include "app/dispatcher.h"
#include "app/granted_paths.h"

#include <nlohmann/json.hpp>

namespace folio::session_testing {
namespace {

using OrderedJson = nlohmann::ordered_json;

// Drives the character and location stores by command name and compares two views of the result:
// the in-memory state and the files under projectPath(). Tests that need to see what was really
// stored close and reopen the project between the change and the check.
class PeopleSessionTest : public CommandSessionTest {
protected:
  // The find commands must be registered first: doing so yields the undo sink that the people
  // commands take. Through it a rename made by characterStore.renameInManuscript is handed to
  // findStore.undoLastReplace.
  PeopleSessionTest() {
    const app::ReplaceUndoSink undo = app::registerFindCommands(dispatcher, *session, events);
    app::registerPeopleCommands(dispatcher, *session, undo);
  }

  /// A new project; answers its first scene's id.
  std::string createBook() {
    // EXPECT rather than ASSERT, because a fatal assertion returns void and this helper returns a
    // string. The front() below relies on a new project coming with at least one scene.
    EXPECT_EQ(call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}}),
              true);
    return state().manuscript().scenes.front().id;
  }

  // Takes two commands: the scene is created in the first chapter, then its HTML is set by id.
  // Answers the new scene's id.
  std::string addScene(const std::string& html) {
    const std::string id = call("editorStore.addScene", {{"chapterId", firstChapterId()}});
    call("editorStore.updateSceneContent", {{"id", id}, {"content", html}});
    return id;
  }

  // Edits the editor state directly through edit() instead of dispatching a command. The changes
  // are a JSON object of scene fields, such as {"pov": id}; fields left out are not part of the
  // change.
  void updateScene(const std::string& id, const app::Json& changes) {
    edit([&](editing::EditorState& s) { return s.updateScene(id, changes); });
  }

  // Closes the project and opens it again from the same folder, so later checks see what was read
  // from disk. Ids taken before the call are compared afterwards, so they have to survive the
  // round trip. A fatal failure in here ends this helper, not the test that called it.
  void reopen() {
    ASSERT_EQ(call("persistenceStore.closeProject"), true);
    ASSERT_TRUE(session->openProjectAt(projectPath()));
  }

  // The path must be relative to the project folder: joining an absolute one with operator/ would
  // replace the folder instead of extending it.
  fs::path file(const std::string& rel) const { return fs::path(projectPath()) / rel; }
};

// The first save puts the file on disk with the old content, so finding the new description later
// proves that the close wrote the file again.
TEST_F(PeopleSessionTest, CloseOneSecondAfterACharacterEditWritesTheFile) {
  createBook();
  const std::string id = call("characterStore.addCharacter", {{"name", "Anna"}});
  ASSERT_EQ(call("persistenceStore.saveProject"), true);
  ASSERT_TRUE(fs::exists(file("reference/characters/anna.json")));
  call("characterStore.updateCharacter",
       {{"id", id}, {"changes", {{"profile", {{"description", "The new keeper."}}}}}});
  // The edit counts as unsaved as soon as it is made, before any timer has run.
  EXPECT_EQ(call("persistenceStore.getState")["hasUnsavedChanges"], true);
  // Time moves only when the test advances it. One second is short of the 2500 ms after which the
  // autosave test finds its file, so the write has to come from closeProject.
  timers.advance(1000); // before the quiet-time save
  ASSERT_EQ(call("persistenceStore.closeProject"), true);
  const auto saved = OrderedJson::parse(readBytes(file("reference/characters/anna.json")));
  EXPECT_EQ(saved["profile"]["description"], "The new keeper.");
}

// There is no saveProject call in this test: each write below has to come from the timer.
TEST_F(PeopleSessionTest, AutosaveWritesDirtyRecordsAndARenameMovesTheFile) {
  createBook();
  const std::string id = call("locationStore.addLocation", {{"name", "Harbour"}});
  timers.advance(2500);
  ASSERT_TRUE(fs::exists(file("reference/locations/harbour.json")));
  EXPECT_EQ(call("persistenceStore.getState")["hasUnsavedChanges"], false);
  // The file name follows the record's name, so "Old Harbour" has to move from harbour.json to
  // old-harbour.json at the next save.
  call("locationStore.updateLocation", {{"id", id}, {"changes", {{"name", "Old Harbour"}}}});
  timers.advance(2500);
  // Both halves matter. If the new file were written and the old one left behind, the next open
  // would find two files for one location.
  EXPECT_TRUE(fs::exists(file("reference/locations/old-harbour.json")));
  EXPECT_FALSE(fs::exists(file("reference/locations/harbour.json")));
  // The record's own fileName has to follow the move too, as a path relative to the project
  // folder.
  const auto state = call("locationStore.getState");
  EXPECT_EQ(state["locations"][0]["fileName"], "reference/locations/old-harbour.json");
}

TEST_F(PeopleSessionTest, UnknownKeysListShapedFieldsAndKeyOrderSurviveAnEdit) {
  const fs::path source = fs::path(FOLIO_FIXTURES_DIR) / "project_format/complete";
  // Works on a copy, so that the saves below leave the shared fixture folder as it is.
  fs::copy(source, projectPath(), fs::copy_options::recursive);
  ASSERT_TRUE(session->openProjectAt(projectPath()));
  // Read after the open, so the comparison further down covers the update and the save.
  const std::string before = readBytes(file("reference/characters/anna.json"));
  auto characters = call("characterStore.getState")["characters"];
  ASSERT_EQ(characters.size(), 1u);
  // A key the format does not know is still visible in the state, not just carried along in the
  // file.
  EXPECT_EQ(characters[0]["favouriteColour"], "teal");
  // Passing the modification time explicitly keeps the current time out of the record, which is
  // what lets the saved bytes match. The command calls the field modifiedAt, while the file's key
  // is modified.
  call("characterStore.updateCharacter",
       {{"id", characters[0]["id"]}, {"changes", {{"modifiedAt", "2024-03-04T09:30:00.000Z"}}}});
  ASSERT_EQ(call("persistenceStore.saveProject"), true);
  // Same content, same key order: the bytes are those of the file as read.
  EXPECT_EQ(readBytes(file("reference/characters/anna.json")), before);
  // Now a real change, to one known key in the middle of the record.
  call("characterStore.updateCharacter",
       {{"id", characters[0]["id"]}, {"changes", {{"aliases", {"The Keeper", "Annie"}}}}});
  ASSERT_EQ(call("persistenceStore.saveProject"), true);
  // Parsed as ordered JSON because the default nlohmann type sorts object keys, which would hide a
  // changed order.
  const auto saved = OrderedJson::parse(readBytes(file("reference/characters/anna.json")));
  std::vector<std::string> keys;
  for (const auto& [key, value] : saved.items())
    keys.push_back(key);
  // Comparing the whole list checks presence and position at once: aliases stays right after name
  // although its value changed, and the unknown favouriteColour is still there at the end.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "type", "name", "aliases", "created", "modified",
                                            "source", "confirmed", "profile", "appearances",
                                            "lastAnalyzedAt", "aiSummary", "aiObservations",
                                            "aiAliases", "favouriteColour"}));
  // An empty list has to stay a list, not turn into an object, a null or a missing key.
  EXPECT_EQ(saved["aiObservations"], OrderedJson::array());
  EXPECT_EQ(saved["aliases"], OrderedJson::parse(R"(["The Keeper","Annie"])"));
}

TEST_F(PeopleSessionTest, DeletingALocationClearsItsScenesAndRemovesItsFile) {
  createBook();
  const std::string id = call("locationStore.addLocation", {{"name", "Harbour"}});
  // A second location as the control: its scene must come through the delete untouched.
  const std::string other = call("locationStore.addLocation", {{"name", "Hill"}});
  std::vector<std::string> scenes;
  for (int i = 0; i < 3; ++i) {
    scenes.push_back(addScene("<p>Waves.</p>"));
    updateScene(scenes.back(), app::Json{{"locationId", id}});
  }
  const std::string elsewhere = addScene("<p>Grass.</p>");
  updateScene(elsewhere, app::Json{{"locationId", other}});
  ASSERT_EQ(call("persistenceStore.saveProject"), true);
  ASSERT_TRUE(fs::exists(file("reference/locations/harbour.json")));
  // No save follows before the next check, so the delete command itself has to remove the file.
  call("locationStore.deleteLocation", {{"id", id}});
  EXPECT_FALSE(fs::exists(file("reference/locations/harbour.json")));
  for (const std::string& scene : scenes)
    EXPECT_FALSE(state().findScene(scene)->locationId.has_value());
  EXPECT_EQ(state().findScene(elsewhere)->locationId, other);
  reopen();
  // The loop can cover all scenes, the project's first one included, because an empty optional
  // compares unequal to any id. It fails only if a scene still names the deleted location after
  // loading.
  for (const model::Scene& scene : state().manuscript().scenes)
    EXPECT_NE(scene.locationId, id);
  // One location is left, Hill. A count of two would mean that Harbour came back from disk.
  EXPECT_EQ(call("locationStore.getState")["locations"].size(), 1u);
}

// Differs from a location delete on purpose of the check at the end: here the scene keeps naming
// the deleted id.
TEST_F(PeopleSessionTest, DeletingACharacterRemovesItsFileAndScenesKeepTheirReferences) {
  createBook();
  const std::string id = call("characterStore.addCharacter", {{"name", "Anna"}});
  const std::string kept = call("characterStore.addCharacter", {{"name", "Ben"}});
  const std::string scene = addScene("<p>Anna waits.</p>");
  updateScene(scene, app::Json{{"pov", id}, {"characters", {id}}});
  ASSERT_EQ(call("persistenceStore.saveProject"), true);
  // Anna is made the active character so that the delete has to move the selection. With Ben as
  // the one remaining record, the active id must become his.
  call("characterStore.setActiveCharacter", {{"id", id}});
  call("characterStore.deleteCharacter", {{"id", id}});
  EXPECT_FALSE(fs::exists(file("reference/characters/anna.json")));
  EXPECT_TRUE(fs::exists(file("reference/characters/ben.json")));
  EXPECT_EQ(call("characterStore.getState")["activeCharacterId"], kept);
  // The reference is left dangling, so code that resolves a scene's pov has to cope with an id
  // that no character has.
  EXPECT_EQ(state().findScene(scene)->pov, id);
  // Deleting the same id again is reported as not_found, not accepted as a silent success.
  EXPECT_EQ(failure("characterStore.deleteCharacter", {{"id", id}}).code, "not_found");
}

TEST_F(PeopleSessionTest, AFileThatFailedToLoadIsNeverWrittenOver) {
  createBook();
  ASSERT_EQ(call("persistenceStore.closeProject"), true);
  // The damaged file is planted while the project is closed, so the session first meets it when
  // loading. The open below must still succeed.
  writeBytes(file("reference/characters/anna.json"), "{ not json");
  ASSERT_TRUE(session->openProjectAt(projectPath()));
  // "Anna" would normally be stored as anna.json. No loaded record owns that name, but the
  // unreadable file does, so the new record has to avoid it.
  call("characterStore.addCharacter", {{"name", "Anna"}});
  ASSERT_EQ(call("persistenceStore.saveProject"), true);
  // The damaged bytes are kept exactly, so the user can still recover the text by hand. The new
  // character goes to the next free name, anna-2.json.
  EXPECT_EQ(readBytes(file("reference/characters/anna.json")), "{ not json");
  const auto saved = OrderedJson::parse(readBytes(file("reference/characters/anna-2.json")));
  EXPECT_EQ(saved["name"], "Anna");
}

TEST_F(PeopleSessionTest, ARefusedMergeLeavesTheScenesNamingTheDuplicate) {
  createBook();
  // Two characters with the same name, told apart by id. The second is then shared with the
  // series, which makes them an unequal pair for the merge.
  const std::string book = call("characterStore.addCharacter", {{"name", "Ada"}});
  const std::string shared = call("characterStore.addCharacter", {{"name", "Ada"}});
  session->characters([&](planning::CharacterStore& s) { return s.shareWithSeries(shared); });
  const std::string scene = addScene("<p>Ada waits.</p>");
  updateScene(scene, app::Json{{"pov", shared}, {"characters", {shared}}});
  // Dispatched directly because the refusal is the expected outcome.
  const app::CommandResult refused = dispatcher.dispatch(
      "characterStore.mergeCharacter", {{"primaryId", book}, {"duplicateId", shared}});
  ASSERT_FALSE(refused.ok());
  // Scenes must not be moved over before the merge is accepted. Otherwise a refusal would leave
  // them naming a character that never took in the duplicate.
  EXPECT_EQ(state().findScene(scene)->pov, shared);
  EXPECT_EQ(state().findScene(scene)->characters, std::vector<std::string>{shared});
}

TEST_F(PeopleSessionTest, MergeMovesScenesAndRemovesTheDuplicateFileWithThePrimaryWrite) {
  createBook();
  const std::string primary = call("characterStore.addCharacter", {{"name", "Elizabeth"}});
  const std::string duplicate = call("characterStore.addCharacter", {{"name", "Liz"}});
  // The alias is in lower case while the other character is called "Elizabeth", so the match has
  // to ignore case.
  call("characterStore.updateCharacter",
       {{"id", duplicate}, {"changes", {{"aliases", {"elizabeth"}}}}});
  const std::string scene = addScene("<p>Liz waits.</p>");
  // The scene lists both characters. Swapping the duplicate's id for the primary's turns
  // {duplicate, primary} into {primary, primary}, so the merge also has to drop the repeat.
  updateScene(scene, app::Json{{"pov", duplicate}, {"characters", {duplicate, primary}}});
  ASSERT_EQ(call("persistenceStore.saveProject"), true);
  // No detectDuplicates call follows: opening the project has to produce the suggestion by itself.
  reopen();
  const auto suggestions = call("characterStore.getState")["duplicateSuggestions"];
  ASSERT_EQ(suggestions.size(), 1u);
  // The character whose name is matched is proposed as the primary, and the one carrying the alias
  // as the duplicate. The reason shows the spelling of the name, not that of the alias.
  EXPECT_EQ(suggestions[0]["primaryId"], primary);
  EXPECT_EQ(suggestions[0]["reason"], "\"Liz\" has alias \"Elizabeth\"");

  call("characterStore.mergeCharacter", {{"primaryId", primary}, {"duplicateId", duplicate}});
  // Looked up after the merge, so the pointer refers to the scene as it now stands.
  const model::Scene* merged = state().findScene(scene);
  EXPECT_EQ(merged->pov, primary);
  EXPECT_EQ(merged->characters, std::vector<std::string>{primary});
  // Until the primary is written, both files stay.
  EXPECT_TRUE(fs::exists(file("reference/characters/liz.json")));
  // The save writes the primary and removes the duplicate's file together. Removing it earlier
  // would lose the merged data if the primary were never written.
  ASSERT_EQ(call("persistenceStore.saveProject"), true);
  EXPECT_FALSE(fs::exists(file("reference/characters/liz.json")));
  const auto saved = OrderedJson::parse(readBytes(file("reference/characters/elizabeth.json")));
  // The duplicate's name becomes an alias of the primary. Its own alias "elizabeth" is dropped,
  // since it equals the primary's name apart from case.
  EXPECT_EQ(saved["aliases"], OrderedJson::parse(R"(["Liz"])"));
}

TEST_F(PeopleSessionTest, ADismissedDuplicateSuggestionStaysDismissedAfterReopening) {
  createBook();
  const std::string primary = call("characterStore.addCharacter", {{"name", "Elizabeth"}});
  const std::string duplicate = call("characterStore.addCharacter", {{"name", "Liz"}});
  call("characterStore.updateCharacter",
       {{"id", duplicate}, {"changes", {{"aliases", {"elizabeth"}}}}});
  ASSERT_EQ(call("persistenceStore.saveProject"), true);
  // Detection is asked for explicitly here, because the project has not been reopened since the
  // alias was added.
  call("characterStore.detectDuplicates");
  ASSERT_EQ(call("characterStore.getState")["duplicateSuggestions"].size(), 1u);
  call("characterStore.dismissDuplicateSuggestion",
       {{"primaryId", primary}, {"duplicateId", duplicate}});
  EXPECT_EQ(call("characterStore.getState")["duplicateSuggestions"].size(), 0u);
  // A dismissal is project data: it has to mark the project unsaved, or the close would have no
  // reason to write it.
  EXPECT_EQ(call("persistenceStore.getState")["hasUnsavedChanges"], true);
  ASSERT_EQ(call("persistenceStore.closeProject"), true); // the close writes it
  const auto saved = OrderedJson::parse(readBytes(file("reference/characters/elizabeth.json")));
  // The dismissal is stored with the primary's record as a list of the dismissed duplicates' ids,
  // so it lasts as long as that file.
  EXPECT_EQ(saved["dismissedDuplicateIds"], OrderedJson::array({duplicate}));
  ASSERT_TRUE(session->openProjectAt(projectPath()));
  // Checked twice, since detection runs both on opening and on request, and each way has to
  // respect the stored dismissal.
  EXPECT_EQ(call("characterStore.getState")["duplicateSuggestions"].size(), 0u);
  call("characterStore.detectDuplicates");
  EXPECT_EQ(call("characterStore.getState")["duplicateSuggestions"].size(), 0u);
}

TEST_F(PeopleSessionTest, RenameInManuscriptIsOneUndoableReplace) {
  createBook();
  // One match here: the search takes whole words and respects case, so "Lizzy" and "liz" stay.
  const std::string a = addScene("<p>Liz saw Lizzy and liz.</p>");
  // Two matches, one of them inside a strong element that has to be kept. With the scene above
  // that makes 1 + 2 = 3 occurrences in 2 scenes; the scene without the name is not counted.
  const std::string b = addScene("<p><strong>Liz</strong> left. Liz came back.</p>");
  addScene("<p>Nobody here.</p>");
  ASSERT_EQ(call("persistenceStore.saveProject"), true);
  const auto renamed =
      call("characterStore.renameInManuscript", {{"oldText", "Liz"}, {"newText", "Beth"}});
  EXPECT_EQ(renamed["message"], "Replaced 3 occurrences across 2 scenes");
  EXPECT_EQ(state().findScene(a)->content, "<p>Beth saw Lizzy and liz.</p>");
  EXPECT_EQ(state().findScene(b)->content, "<p><strong>Beth</strong> left. Beth came back.</p>");
  EXPECT_EQ(call("findStore.getState")["canUndoReplace"], true);
  // A single undo restores both scenes, so the rename must be recorded as one replace and not as
  // one per scene.
  call("findStore.undoLastReplace");
  EXPECT_EQ(state().findScene(a)->content, "<p>Liz saw Lizzy and liz.</p>");
  EXPECT_EQ(state().findScene(b)->content, "<p><strong>Liz</strong> left. Liz came back.</p>");

  // Finding nothing is a success with its own message, not an error.
  EXPECT_EQ(call("characterStore.renameInManuscript",
                 {{"oldText", "Nemo"}, {"newText", "Beth"}})["message"],
            "No occurrences found in manuscript");
  // An emptied alias never erases the word.
  EXPECT_EQ(
      failure("characterStore.renameInManuscript", {{"oldText", "Liz"}, {"newText", " "}}).code,
      "invalid_argument");
  // The refused call must not have changed the text on its way to the error.
  EXPECT_EQ(state().findScene(a)->content, "<p>Liz saw Lizzy and liz.</p>");
}

TEST_F(PeopleSessionTest, FindOperatorsReadTheStores) {
  createBook();
  const std::string id = call("characterStore.addCharacter", {{"name", "Anna"}});
  const std::string scene = addScene("<p>Text.</p>");
  updateScene(scene, app::Json{{"pov", id}});
  // Read from the live stores: nothing has been saved in this test. Anna is listed once, although
  // a scene names her as well.
  const editing::ReferenceNames names = session->referenceNames();
  ASSERT_EQ(names.characters.size(), 1u);
  EXPECT_EQ(names.characters[0].name, "Anna");
}

} // namespace
} // namespace folio::session_testing
