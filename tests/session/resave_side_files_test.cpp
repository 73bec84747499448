// `folioforge check --resave` over the files the session's stores write: comments, characters
// (a dismissed duplicate too), locations, notebook items, folders and research files saved by
// the application come back byte for byte; only the save time in project.json moves.

#include "command_fixture.h"

#include "app/commands/comment_commands.h"
#include "app/commands/find_commands.h"
#include "app/commands/notebook_commands.h"
#include "app/commands/people_commands.h"
#include "storage/project_check.h"

#include <nlohmann/json.hpp>

#include <map>

namespace folio::session_testing {
namespace {

using OrderedJson = nlohmann::ordered_json;

// Fills a project through the stores' own commands, then compares a snapshot of its files from
// before the resave with one from after it.
class ResaveSideFilesTest : public CommandSessionTest {
protected:
  // The find commands come first because the people commands need the undo sink they return.
  ResaveSideFilesTest() {
    const app::ReplaceUndoSink undo = app::registerFindCommands(dispatcher, *session, events);
    app::registerPeopleCommands(dispatcher, *session, undo);
    app::registerCommentCommands(dispatcher, *session);
    app::registerNotebookCommands(dispatcher, *session);
  }

  /// Every file of the project by its relative path.
  std::map<std::string, std::string> files() const {
    // Keys use forward slashes on any platform, so they can be compared with the literals below.
    // Directories are not recorded, so an empty folder appearing or vanishing goes unnoticed.
    std::map<std::string, std::string> out;
    const fs::path root(projectPath());
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_regular_file())
        out[fs::relative(entry.path(), root).generic_string()] = readBytes(entry.path());
    }
    return out;
  }
};

TEST_F(ResaveSideFilesTest, WhatTheStoresWroteIsKeptByteForByte) {
  ASSERT_EQ(call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}}),
            true);
  const std::string scene = call("editorStore.addScene", {{"chapterId", firstChapterId()}});
  // The comment is created before the scene's text, because the highlight in the HTML has to carry
  // the comment's id.
  const std::string comment =
      call("commentStore.addComment", {{"sceneId", scene}, {"text", "Check the tide tables."}});
  call("editorStore.updateSceneContent",
       {{"id", scene},
        {"content", "<p>The <span data-comment-id=\"" + comment +
                        "\" class=\"comment-highlight\">lamp</span> burned.</p>"}});
  const std::string anna = call("characterStore.addCharacter", {{"name", "Anna"}});
  // Includes values that a rewrite could easily alter: a dash outside ASCII, which might come back
  // escaped, and an empty note, which might be dropped.
  call("characterStore.updateCharacter",
       {{"id", anna},
        {"changes",
         {{"aliases", {"Annie"}},
          {"profile", {{"description", "Keeps the light — and the log."}, {"notes", ""}}}}}});
  const std::string annie = call("characterStore.addCharacter", {{"name", "Annie"}});
  // Each character now has the other's name as an alias, so detection must offer at least one
  // suggestion to dismiss.
  call("characterStore.updateCharacter", {{"id", annie}, {"changes", {{"aliases", {"Anna"}}}}});
  call("characterStore.detectDuplicates");
  const app::Json suggestions = call("characterStore.getState")["duplicateSuggestions"];
  ASSERT_FALSE(suggestions.empty());
  // The ids are taken from the suggestion itself, so the test does not depend on which of the two
  // is chosen as the primary.
  call(
      "characterStore.dismissDuplicateSuggestion",
      {{"primaryId", suggestions[0]["primaryId"]}, {"duplicateId", suggestions[0]["duplicateId"]}});
  const std::string place = call("locationStore.addLocation", {{"name", "Lighthouse"}});
  call("locationStore.updateLocation",
       {{"id", place}, {"changes", {{"description", "White tower on the point."}}}});
  const std::string note = call("notebookStore.addItem");
  call("notebookStore.updateItem",
       {{"id", note},
        {"changes",
         {{"title", "Tides"},
          {"content", "<p>High water at <span style=\"font-size: 18px\">six</span>.</p>"},
          {"tags", {"sea"}}}}});
  // The folder is stored in the manifest's settings, while the note inside it gets a file of its
  // own.
  const std::string folder = call("notebookStore.addFolder", {{"name", "Harbour"}});
  call("notebookStore.addItem", {{"folderId", folder}});
  // The sources lie outside the project, so the copies counted below can only have been made by
  // attaching them.
  const fs::path research = scratch.path() / "research";
  writeBytes(research / "chart.pdf", "%PDF-1.7 chart");
  writeBytes(research / "page.html", "<html><body><p>Harbour page</p></body></html>");
  for (const char* file : {"chart.pdf", "page.html"})
    call("notebookStore.attachResearchFile", {{"sourcePath", (research / file).string()}});
  ASSERT_EQ(call("persistenceStore.saveProject"), true);
  // Closed before the snapshot, so the session has nothing left to write while the check works on
  // the same folder.
  ASSERT_EQ(call("persistenceStore.closeProject"), true);

  const std::map<std::string, std::string> before = files();
  // Proves first that the files are there: the comparison below walks over what exists and would
  // pass without a word for a file that was never written.
  for (const char* expected :
       {"reference/comments.json", "reference/characters/anna.json",
        "reference/characters/annie.json", "reference/locations/lighthouse.json"}) {
    EXPECT_EQ(before.count(expected), 1u) << expected;
  }
  // Two notes and the items of two research files, whose copies lie with the assets.
  const auto under = [&](const char* folder) {
    return std::count_if(before.begin(), before.end(),
                         [&](const auto& f) { return f.first.starts_with(folder); });
  };
  ASSERT_EQ(under("knowledge/notebook/"), 4);
  ASSERT_EQ(under("assets/research/"), 2);
  // Indexing a missing key gives null here, so this one check covers both an absent folder list
  // and a null one.
  ASSERT_NE(OrderedJson::parse(before.at("project.json"))["settings"]["notebookFolders"], nullptr);

  // The second argument asks for the resave as well as the check, which is what rewrites the files
  // compared below.
  const storage::CheckResult check = storage::checkProject(projectPath(), true);
  ASSERT_EQ(check.exitCode, 0) << check.report.dump(2);
  // The resave must not treat any of the stores' files as left over.
  EXPECT_EQ(check.report["resave"]["removed"], OrderedJson::array());
  const std::map<std::string, std::string> after = files();
  for (const auto& [path, bytes] : before) {
    // The manifest is compared separately below because its save time moves, and the load timings
    // are not expected to stay the same.
    if (path == "project.json" || path.ends_with("load-timings.json"))
      continue;
    // Fatal, because at() on the next line would throw for a missing path.
    ASSERT_EQ(after.count(path), 1u) << path << " is gone";
    EXPECT_EQ(after.at(path), bytes) << path;
  }
  // The manifest changes in its save time alone.
  OrderedJson was = OrderedJson::parse(before.at("project.json"));
  OrderedJson now = OrderedJson::parse(after.at("project.json"));
  // Erased from both sides, so any other difference still fails. Ordered JSON also compares the
  // order of keys, though not the white space of the file.
  was.erase("modified");
  now.erase("modified");
  EXPECT_EQ(now, was);
  // The opposite direction: the resave may not add files either, apart from the load timings.
  for (const auto& [path, bytes] : after)
    EXPECT_TRUE(before.count(path) > 0 || path.ends_with("load-timings.json")) << path;
}

} // namespace
} // namespace folio::session_testing
