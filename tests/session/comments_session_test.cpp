// Comments through the commands, read back from disk: saved with the project, back after
// reopening, the file removed with the last comment, and a comments file that cannot be read
// kept byte for byte.

#include "command_fixture.h"

#include "app/commands/comment_commands.h"
#include "app/commands/session_commands.h"
#include "app/dispatcher.h"
#include "app/granted_paths.h"

#include <nlohmann/json.hpp>

namespace folio::session_testing {
namespace {

// Adds the comment commands to the session fixture, with helpers that repeat the page's steps and
// reach the comments file on disk.
class CommentsSessionTest : public CommandSessionTest {
protected:
  // The base constructor has already run, so the dispatcher holds the session rows and the path
  // guard before these commands join it.
  CommentsSessionTest() { app::registerCommentCommands(dispatcher, *session); }

  /// A new project with one scene; answers the scene's id.
  std::string createBook() {
    // EXPECT is needed in place of ASSERT because this helper returns a value, and a failing
    // ASSERT returns without one.
    EXPECT_EQ(call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}}),
              true);
    return call("editorStore.addScene", {{"chapterId", firstChapterId()}});
  }

  /// What the page does for "Add Comment": a record, then the mark on the selection.
  std::string addComment(const std::string& sceneId, const std::string& before,
                         const std::string& passage, const std::string& after) {
    // The record must come first: its id is what the span in the text carries, and that id ties
    // the mark to the comment.
    const std::string id = call("commentStore.addComment", {{"sceneId", sceneId}});
    call("editorStore.updateSceneContent",
         {{"id", sceneId},
          {"content", "<p>" + before + "<span data-comment-id=\"" + id +
                          "\" class=\"comment-highlight\">" + passage + "</span>" + after +
                          "</p>"}});
    return id;
  }

  void reopen() {
    // Closing first drops the project from memory, so what the tests read afterwards has come from
    // the files.
    ASSERT_EQ(call("persistenceStore.closeProject"), true);
    ASSERT_TRUE(session->openProjectAt(projectPath()));
  }

  fs::path commentsFile() const { return fs::path(projectPath()) / "reference/comments.json"; }
};

TEST_F(CommentsSessionTest, SavedReopenedAndRemovedWithTheLastComment) {
  const std::string scene = createBook();
  const std::string id = addComment(scene, "The ", "lighthouse", " stood.");
  EXPECT_EQ(call("commentStore.getState")["activeCommentId"], id);
  // Stops right after the id attribute. The later check therefore asks only that the scene begins
  // with this text, not how the rest of the span is written.
  const std::string content = "<p>The <span data-comment-id=\"" + id + "\"";
  call("commentStore.updateComment",
       {{"sceneId", scene}, {"id", id}, {"changes", {{"text", "Check the year"}}}});
  EXPECT_EQ(call("persistenceStore.getState")["status"]["label"], "Unsaved");
  EXPECT_EQ(call("persistenceStore.saveProject"), true);

  const auto file = nlohmann::ordered_json::parse(readBytes(commentsFile()));
  EXPECT_EQ(file["type"], "comments");
  // Records are grouped by scene id, each scene holding an array of its comments.
  ASSERT_EQ(file["scenes"][scene].size(), 1u);
  EXPECT_EQ(file["scenes"][scene][0]["id"], id);
  EXPECT_EQ(file["scenes"][scene][0]["text"], "Check the year");
  EXPECT_EQ(file["scenes"][scene][0]["resolved"], false);
  // Looks at the raw bytes, since parsing would hide the indentation.
  EXPECT_NE(readBytes(commentsFile()).find("\n  \"scenes\": {"), std::string::npos)
      << "two-space indented";

  reopen();
  app::Json state = call("commentStore.getState");
  ASSERT_EQ(state["sceneComments"][scene].size(), 1u);
  EXPECT_EQ(state["sceneComments"][scene][0]["text"], "Check the year");
  EXPECT_EQ(state["sceneComments"][scene][0]["attached"], true);
  // Loading comments and matching them with their spans must not count as a change, or opening a
  // project would make it unsaved.
  EXPECT_EQ(state["dirty"], false);
  const app::Json editor = call("editorStore.getState");
  bool spanKept = false;
  for (const auto& s : editor["scenes"])
    spanKept = spanKept || (s["id"] == scene && s["content"].get<std::string>().find(content) == 0);
  EXPECT_TRUE(spanKept) << "the span survives saving and reopening";

  // Deleting: the page takes the mark off, then deletes the record.
  call("editorStore.updateSceneContent",
       {{"id", scene}, {"content", "<p>The lighthouse stood.</p>"}});
  call("commentStore.deleteComment", {{"sceneId", scene}, {"id", id}});
  EXPECT_EQ(call("persistenceStore.saveProject"), true);
  // Removing the last comment leaves no empty file behind: once the change is saved, the file
  // itself is gone.
  EXPECT_FALSE(fs::exists(commentsFile()));
  reopen();
  EXPECT_TRUE(call("commentStore.getState")["sceneComments"].empty());
}

TEST_F(CommentsSessionTest, AutosaveWritesDirtyCommentsAndTextMovesTheRecord) {
  const std::string first = createBook();
  const std::string second = call("editorStore.addScene", {{"chapterId", firstChapterId()}});
  const std::string id = addComment(first, "", "moved words", " stay");
  // Cut from the first scene, pasted into the second. The mirror hears of each step.
  published.clear();
  call("editorStore.updateSceneContent", {{"id", first}, {"content", "<p>stay</p>"}});
  // The list of events was cleared just before the cut, so exactly one announcement belongs to it.
  ASSERT_EQ(eventsNamed("commentStore.changed"), 1u);
  // Searches from the end to get the newest announcement. The assertion above guarantees there is
  // one, so the iterator can be dereferenced.
  const auto announced = std::find_if(published.rbegin(), published.rend(), [](const auto& e) {
    return e.first == "commentStore.changed";
  });
  // After the cut the record stays under its old scene, marked as unattached, so that a later
  // paste can still claim it.
  EXPECT_EQ(announced->second["sceneComments"][first][0]["attached"], false);
  call("editorStore.updateSceneContent", {{"id", first}, {"content", "<p>stay here</p>"}});
  EXPECT_EQ(eventsNamed("commentStore.changed"), 1u) << "typing that moves no span is quiet";
  call("editorStore.updateSceneContent",
       {{"id", second},
        {"content", "<p><span data-comment-id=\"" + id +
                        "\" class=\"comment-highlight\">moved words</span></p>"}});
  const app::Json state = call("commentStore.getState");
  // Pasting the span moves the record to the second scene. It was the first scene's only comment,
  // so that scene's key disappears instead of keeping an empty list.
  EXPECT_FALSE(state["sceneComments"].contains(first));
  EXPECT_EQ(state["sceneComments"][second][0]["attached"], true);
  EXPECT_GT(eventsNamed("commentStore.changed"), 0u);

  // Calls the saving step directly, without an explicit saveProject command, and expects it to
  // write the moved comment.
  ASSERT_TRUE(session->saveDirty());
  const auto file = nlohmann::ordered_json::parse(readBytes(commentsFile()));
  EXPECT_FALSE(file["scenes"].contains(first));
  EXPECT_EQ(file["scenes"][second][0]["id"], id);
  EXPECT_EQ(call("commentStore.getState")["dirty"], false);
}

TEST_F(CommentsSessionTest, AnUnreadableFileIsKeptAndNewCommentsRefused) {
  const std::string scene = createBook();
  addComment(scene, "A ", "marked", " passage");
  EXPECT_EQ(call("persistenceStore.saveProject"), true);
  ASSERT_EQ(call("persistenceStore.closeProject"), true);

  // Two kinds of damage: the first text is cut off and does not parse; the second is valid JSON,
  // but "scenes" is an array where an object keyed by scene id belongs.
  for (const std::string& bytes : {std::string("{\"type\": \"comments\", \"scenes\": {"),
                                   std::string("{\"type\": \"comments\", \"scenes\": []}")}) {
    // Written while the project is closed, so the next opening is what meets the damaged file.
    writeBytes(commentsFile(), bytes);
    ASSERT_TRUE(session->openProjectAt(projectPath()));
    const app::Json persistence = call("persistenceStore.getState");
    bool named = false;
    for (const auto& w : persistence["loadWarnings"])
      named = named || w.get<std::string>().find("reference/comments.json") != std::string::npos;
    EXPECT_TRUE(named) << persistence["loadWarnings"].dump();

    const app::CommandError refused = failure("commentStore.addComment", {{"sceneId", scene}});
    EXPECT_NE(refused.message.find("reference/comments.json could not be read"), std::string::npos)
        << refused.message;
    // The refusal is also kept in the store's state, with the same sentence, so the page can show
    // it apart from the failed command.
    EXPECT_EQ(call("commentStore.getState")["refusal"], refused.message);

    // Changing the scene gives the project something to save. Explicit save, saveDirty and close
    // are then each tried, and none may touch the comments file.
    call("editorStore.updateSceneContent", {{"id", scene}, {"content", "<p>New text</p>"}});
    EXPECT_EQ(call("persistenceStore.saveProject"), true);
    ASSERT_TRUE(session->saveDirty());
    EXPECT_EQ(readBytes(commentsFile()), bytes);
    ASSERT_EQ(call("persistenceStore.closeProject"), true);
    EXPECT_EQ(readBytes(commentsFile()), bytes);
  }
}

TEST_F(CommentsSessionTest, CommandsCheckTheirArguments) {
  const std::string scene = createBook();
  // A front matter section has a real id, so this refusal is about the kind of record and not
  // about a missing one.
  const std::string section =
      call("editorStore.addSection", {{"category", "front"}, {"type", "dedication"}});
  EXPECT_EQ(failure("commentStore.addComment", {{"sceneId", section}}).message,
            "Comments can only be added to scenes.");
  EXPECT_EQ(failure("commentStore.addComment", {}).code, "invalid_argument");
  EXPECT_EQ(failure("commentStore.addComment", {{"sceneId", scene}, {"id", "../x"}}).code,
            "invalid_argument");
  EXPECT_EQ(failure("commentStore.updateComment",
                    {{"sceneId", scene}, {"id", "x"}, {"changes", {{"resolved", "yes"}}}})
                .code,
            "invalid_argument");
  // Unknown ids change nothing.
  call("commentStore.resolveComment", {{"sceneId", scene}, {"id", "nope"}});
  // No comment was added successfully in this test, so a clean flag here covers the refused calls
  // above as well as the unknown id.
  EXPECT_EQ(call("commentStore.getState")["dirty"], false);
}

} // namespace
} // namespace folio::session_testing
