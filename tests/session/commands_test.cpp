// The session through the dispatcher, as the interface calls it: argument checking, answers,
// errors as sentences, and deletes that always reach the disk.

#include "command_fixture.h"

#include "app/commands/session_commands.h"
#include "app/dispatcher.h"
#include "app/granted_paths.h"
#include "storage/archive.h"

namespace folio::session_testing {
namespace {

// Adds no command table, because the session rows registered by the base fixture cover the
// commands used here; the class gives these tests their own suite name.
class CommandsTest : public CommandSessionTest {};

TEST_F(CommandsTest, AuthorWorkflowThroughCommands) {
  EXPECT_EQ(call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}}),
            true);
  const std::string chapter = call("editorStore.addChapter");
  const app::Json state = call("editorStore.getState");
  // The new project already holds one chapter, so a single addChapter makes two.
  ASSERT_EQ(state["chapters"].size(), 2u);
  const std::string scene = call("editorStore.addScene", {{"chapterId", chapter}});
  call("editorStore.updateSceneContent", {{"id", scene}, {"content", "<p>Hello there</p>"}});
  EXPECT_EQ(call("persistenceStore.getState")["status"]["label"], "Unsaved");
  // Markup does not count as words: "<p>Hello there</p>" gives 2, and the text the project started
  // with adds none.
  EXPECT_EQ(session->read([](const editing::EditorState& s) { return s.getTotalWordCount(); }), 2);
  EXPECT_EQ(call("persistenceStore.saveProject"), true);
  EXPECT_EQ(call("persistenceStore.getState")["status"]["label"], "Saved");

  const app::Json snapshot = call("snapshotStore.createSnapshot", {{"sceneId", scene}});
  // The edit comes after the snapshot, so the diff compares "Hello there" with "Hello there
  // friend" and finds one inserted word.
  call("editorStore.updateSceneContent", {{"id", scene}, {"content", "<p>Hello there friend</p>"}});
  const app::Json diff = call("snapshotStore.computeDiff", {{"snapshotId", snapshot["id"]}});
  EXPECT_EQ(diff["insertedWords"], 1);
  EXPECT_EQ(diff["unchanged"], false);

  EXPECT_EQ(call("editorStore.deleteScene", {{"id", scene}}), true);
  // No save runs between the delete and this check, so the command itself must have removed the
  // scene's snapshot folder from the disk.
  EXPECT_FALSE(fs::exists(fs::path(projectPath()) / "snapshots" / scene));
  EXPECT_EQ(call("persistenceStore.closeProject"), true);
  EXPECT_TRUE(call("persistenceStore.getState")["projectHandle"].is_null());
}

TEST_F(CommandsTest, BadArgumentsAndMissingRecordsAreSentences) {
  ASSERT_EQ(call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}}),
            true);
  // This edit goes to the session directly instead of through the dispatcher, to look at the error
  // the editor state itself gives for an unknown chapter id.
  auto missing = session->edit([](editing::EditorState& s) {
    return s.updateChapter("nope", app::Json{{"title", "x"}});
  });
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error->code, "not_found");
  EXPECT_FALSE(missing.error->message.empty());
  // The id "x" names no scene either, so getting invalid_argument here shows that the type of
  // "content" is reported ahead of the missing record.
  auto wrongType = failure("editorStore.updateSceneContent", {{"id", "x"}, {"content", 3}});
  EXPECT_EQ(wrongType.code, "invalid_argument");
  auto badCategory = failure("editorStore.addSection", {{"category", "middle"}});
  EXPECT_EQ(badCategory.code, "invalid_argument");
  // The path is the folder of the project made above, which is what makes the second creation
  // fail.
  auto create =
      failure("persistenceStore.createProject", {{"title", "Again"}, {"path", projectPath()}});
  EXPECT_EQ(create.code, "create_failed");
  EXPECT_EQ(create.message, "This folder already holds a project; choose a new or empty folder.");
  auto deleted = failure("editorStore.deleteChapter", {{"id", "nope"}});
  EXPECT_EQ(deleted.message, "That chapter no longer exists.");
}

// A step whose failure the session does not store (nothing for the status bar) still answers
// its own reason, never a bare false or a reason left over from an earlier step.
TEST_F(CommandsTest, AFailureWithoutAStoredReasonAnswersItsOwnSentence) {
  ASSERT_EQ(call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}}),
            true);
  // Creating over an existing project leaves its sentence in saveError. That stored reason is the
  // one the later failure must not repeat.
  const app::CommandError earlier =
      failure("persistenceStore.createProject", {{"title", "Again"}, {"path", projectPath()}});
  ASSERT_EQ(call("persistenceStore.getState")["saveError"], earlier.message);

  // The marker cannot be removed when something else stands at its name.
  fs::create_directories(fs::path(projectPath()) / "folioforge-txn.json" / "inside");
  // The inner folder matters: std::filesystem::remove deletes an empty directory, but fails on one
  // that still has an entry.
  const app::CommandError cleared =
      failure("persistenceStore.acknowledgeInterruptedTransaction", app::Json::object());
  EXPECT_EQ(cleared.code, "acknowledge_failed");
  EXPECT_NE(cleared.message, earlier.message);
  // The sentence has to name the file that stands in the way, so the user can tell what to look
  // at.
  EXPECT_NE(cleared.message.find("folioforge-txn.json"), std::string::npos) << cleared.message;
  EXPECT_EQ(cleared.message.back(), '.') << cleared.message;
}

TEST_F(CommandsTest, ArchiveExportSavesFirstAndRestoresElsewhere) {
  ASSERT_EQ(
      call("persistenceStore.createProject", {{"title", "My Book: Two"}, {"path", projectPath()}}),
      true);
  // Letters become lower case, and the colon with the space after it turns into one hyphen, not
  // two.
  EXPECT_EQ(storage::archiveFileNameFor("My Book: Two"), "my-book-two.zip");
  const std::string scene = call("editorStore.getState")["scenes"][0]["id"];
  call("editorStore.updateSceneContent",
       {{"id", scene}, {"content", "<p>Unsaved until export.</p>"}});
  // Nothing saves between the edit above and the export. The restored copy can hold the new text
  // only if the export writes the project out first.
  const std::string zip = (scratch.path() / "out.zip").string();
  EXPECT_EQ(call("persistenceStore.exportProjectArchive", {{"path", zip}}), true);
  // The destination lies below the scratch folder, which the fixture has granted, so the path
  // guard lets it through.
  fs::create_directories(scratch.path() / "elsewhere");
  EXPECT_EQ(call("persistenceStore.openProjectFromArchive",
                 {{"archivePath", zip}, {"destination", (scratch.path() / "elsewhere").string()}}),
            true);
  EXPECT_EQ(call("editorStore.getState")["scenes"][0]["content"], "<p>Unsaved until export.</p>");
}

TEST_F(CommandsTest, LabelsResolveProjectThenGlobalThenDefault) {
  ASSERT_EQ(call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}}),
            true);
  EXPECT_EQ(call("editorStore.getLabels")["chapter"], "Chapter");
  // Only the singular is set here. The plural checked next is derived from it: "Letter" gives
  // "Letters".
  services->settings().set("structuralLabels", {{"chapter", "Letter"}});
  EXPECT_EQ(call("editorStore.getLabels")["chapters"], "Letters");
  call("editorStore.updateProjectLabels", {{"labels", {{"chapter", "Canto"}}}});
  const app::Json labels = call("editorStore.getLabels");
  EXPECT_EQ(labels["chapter"], "Canto");
  // Neither the project nor the global settings name a scene label, so this one falls through to
  // the default while "chapter" comes from the project.
  EXPECT_EQ(labels["scene"], "Scene");
  EXPECT_FALSE(labels["presets"].empty());
  // Null takes the project's own labels away again: the global ones show through.
  call("editorStore.updateProjectLabels", {{"labels", nullptr}});
  EXPECT_EQ(call("editorStore.getLabels")["chapter"], "Letter");
}

// Null takes the scene header's settings back to the defaults.
TEST_F(CommandsTest, SceneHeaderSettingsResetWithNull) {
  ASSERT_EQ(call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}}),
            true);
  // Fetches the state anew on each call, so every check below sees the result of the command just
  // before it and not an earlier copy.
  const auto project = [this] { return call("editorStore.getState"); };
  call("editorStore.updateSceneHeaderVisibility", {{"visibility", {{"title", false}}}});
  call("editorStore.updateSceneHeaderOrder", {{"order", {"title", "pov"}}});
  EXPECT_EQ(project()["sceneHeaderOrder"], (app::Json{"title", "pov"}));
  call("editorStore.updateSceneHeaderVisibility", {{"visibility", nullptr}});
  call("editorStore.updateSceneHeaderOrder", {{"order", nullptr}});
  EXPECT_EQ(project()["sceneHeaderOrder"], nullptr);
  EXPECT_EQ(project()["sceneHeaderVisibility"], nullptr);
}

// The rail table is asked for before a project exists, so it must not depend on one being open.
TEST_F(CommandsTest, RailTableAndSceneOrderForTheWindow) {
  const app::Json rail = call("editorStore.getRailItems");
  ASSERT_EQ(rail.size(), 6u);
  EXPECT_EQ(rail[0], (app::Json{{"id", "write"},
                                {"label", "Manuscript"},
                                {"defaultView", "write"},
                                {"views", {"write"}},
                                {"hasDrawer", true}}));
  EXPECT_EQ(rail[1]["label"], "Structure");
  EXPECT_EQ(rail[3]["hasDrawer"], false);

  ASSERT_EQ(call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}}),
            true);
  const std::string first = call("editorStore.getState")["chapters"][0]["id"];
  const std::string second = call("editorStore.addChapter");
  // The second chapter gets its scene first, so an answer in order of creation would differ from
  // one in chapter order.
  const std::string late = call("editorStore.addScene", {{"chapterId", second}});
  const std::string early = call("editorStore.addScene", {{"chapterId", first}});
  const app::Json order = call("editorStore.getGlobalSceneOrder");
  // Each chapter starts with a scene of its own, so two chapters and two added scenes make four.
  // The added ones come second in their chapters, at positions 1 and 3.
  ASSERT_EQ(order.size(), 4u);
  // Chapter by chapter, in list order, whatever order the scenes were added in.
  EXPECT_EQ(order[1], (app::Json{{"id", early}, {"chapterId", first}}));
  EXPECT_EQ(order[3], (app::Json{{"id", late}, {"chapterId", second}}));
}

TEST_F(CommandsTest, ReopenOffersThePickerOnlyWhenThereIsNoProjectFile) {
  fs::create_directories(projectPath("empty"));
  // Only the start screen's entries can be reopened by path.
  const app::CommandError unlisted =
      failure("persistenceStore.reopenProject", {{"path", projectPath("empty")}});
  EXPECT_EQ(unlisted.message, "That project is not in the recent projects list.");
  services->recentProjects().addRecentProject(projectPath("empty"));
  // The folder is listed but holds no project.json. That is answered with false, not with an
  // error, and the interface then offers the picker.
  EXPECT_EQ(call("persistenceStore.reopenProject", {{"path", projectPath("empty")}}), false);

  ASSERT_EQ(call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}}),
            true);
  ASSERT_EQ(call("persistenceStore.closeProject"), true);
  // Cut off after the colon, the file exists but does not parse. This must be a load error, unlike
  // the folder with no project file. Getting that far also shows the project was listed as recent
  // without a call to addRecentProject.
  writeBytes(fs::path(projectPath()) / "project.json", "{ \"title\": ");
  const app::CommandError broken =
      failure("persistenceStore.reopenProject", {{"path", projectPath()}});
  EXPECT_EQ(broken.code, "load_failed");
  EXPECT_FALSE(broken.message.empty());
  const app::Json state = call("persistenceStore.getState");
  EXPECT_EQ(state["status"]["label"], "Load error");
  EXPECT_EQ(state["loadError"], broken.message);
  // A failed load must leave the damaged file byte for byte as it was, so its contents can still
  // be recovered.
  EXPECT_EQ(readBytes(fs::path(projectPath()) / "project.json"), "{ \"title\": ");

  // A folder without a project while the broken one is shown still goes to the picker.
  EXPECT_EQ(call("persistenceStore.reopenProject", {{"path", projectPath("empty")}}), false);
}

TEST_F(CommandsTest, BookOptionsAndTheTrimSizesTheEditorAccepts) {
  ASSERT_EQ(call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}}),
            true);
  const app::Json options = call("editorStore.getBookOptions");
  ASSERT_EQ(options["genres"].size(), 10u);
  EXPECT_EQ(options["genres"][2],
            app::Json({{"key", "mystery-thriller"}, {"label", "Mystery & Thriller"}}));
  ASSERT_EQ(options["trimSizes"].size(), 5u);
  // Each size offered must be accepted by the update command, which keeps the offered list and the
  // argument check in step.
  for (const app::Json& trim : options["trimSizes"]) {
    call("editorStore.updateTrimSize", {{"trimSize", trim["id"]}});
    EXPECT_EQ(call("editorStore.getState")["trimSize"], trim["id"]);
  }
  const app::CommandError refused = failure("editorStore.updateTrimSize", {{"trimSize", "7x10"}});
  EXPECT_EQ(refused.code, "invalid_argument");
  // The loop ends on the last size in the list, us-letter, so that value must still stand after
  // "7x10" is refused. Reordering the list changes this expectation.
  EXPECT_EQ(call("editorStore.getState")["trimSize"], "us-letter");

  // A genre is stored by key; none is stored as null.
  call("editorStore.updateProjectGenre", {{"genre", "ya"}});
  EXPECT_EQ(call("editorStore.getState")["projectGenre"], "ya");
  call("editorStore.updateProjectGenre", {{"genre", nullptr}});
  EXPECT_TRUE(call("editorStore.getState")["projectGenre"].is_null());
}

} // namespace
} // namespace folio::session_testing
