// The notebook through its commands, read back from disk: notes and folders saved and found
// again after reopening, research files copied in and shown as text without running, and
// hostile stored names that never lead out of the research folder.

#include "session_fixture.h"

#include "app/commands/notebook_commands.h"
#include "app/commands/session_commands.h"
#include "app/dispatcher.h"
#include "app/granted_paths.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace folio::session_testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Sends commands by name through a dispatcher to the fixture's session, the way a caller outside
// the session would. A test first calls createBook, then changes notes by command or plants note
// files on disk, and uses reopen to make the session read them back. Expected successes go through
// call and expected refusals through failure, so a wrong outcome is reported with the command's
// name. Looking an item up with itemNamed also loads its body, which matters because a body that
// was read is saved differently from one that was not.
class NotebookSessionTest : public SessionTest {
protected:
  NotebookSessionTest() {
    app::registerSessionCommands(dispatcher, *session);
    app::registerNotebookCommands(dispatcher, *session);
    // The guard is why the tests call grant(): a command given a path that was not granted is
    // refused with "not_granted".
    app::installPathGuard(dispatcher, *session);
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
  // the caller gets null JSON, and converting that to a string throws, so the test does not carry
  // on with an invented id.
  app::Json call(const std::string& name, const app::Json& args = app::Json::object()) {
    app::CommandResult result = dispatcher.dispatch(name, args);
    EXPECT_TRUE(result.ok()) << name << ": " << (result.ok() ? "" : result.error().message);
    return result.ok() ? result.value() : app::Json();
  }

  // The reverse of call: success is the fault here. An empty error is then returned, so comparing
  // its code or message fails as well.
  app::CommandError failure(const std::string& name, const app::Json& args) {
    app::CommandResult result = dispatcher.dispatch(name, args);
    EXPECT_FALSE(result.ok()) << name;
    return result.ok() ? app::CommandError{} : result.error();
  }

  // The grant must come first, because the create command carries a path. ASSERT leaves just this
  // helper on failure, not the test that called it.
  void createBook() {
    grant(scratch.path() / "home", storage::GrantScope::Inside);
    ASSERT_EQ(call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}}),
              true);
  }

  // Closing saves pending changes, so a test may reopen without saving first. The open goes
  // straight to the session and not through a command.
  void reopen() {
    ASSERT_EQ(call("persistenceStore.closeProject"), true);
    ASSERT_TRUE(session->openProjectAt(projectPath()));
  }

  // Takes the first item with the title, so titles should be unique within a test. The body is
  // fetched by a second command, which counts as reading it: a later save of that note then writes
  // the body as shown.
  app::Json itemNamed(const std::string& title) {
    const app::Json state = call("notebookStore.getState");
    for (const app::Json& item : state["items"]) {
      if (item["title"] != title)
        continue;
      // The list carries no bodies; the one shown is asked for.
      EXPECT_FALSE(item.contains("content")) << title;
      app::Json found = item;
      found["content"] = call("notebookStore.getItemContent", {{"id", item["id"]}});
      return found;
    }
    ADD_FAILURE() << "no item " << title;
    return {};
  }

  fs::path root() const { return fs::path(projectPath()); }

  app::Dispatcher dispatcher;
};

TEST_F(NotebookSessionTest, NotesFoldersAndAttachmentsComeBackAfterReopening) {
  createBook();
  const std::string folder = call("notebookStore.addFolder", {{"name", "Harbour"}});
  const std::string id = call("notebookStore.addItem", {{"folderId", folder}});
  call("notebookStore.updateItem",
       {{"id", id},
        {"changes",
         {{"title", "Tides"},
          {"content", "<p>High water at <span style=\"font-size: 18px\">six</span></p>"},
          {"tags", {"sea"}}}}});

  // Lies beside the granted home folder, so the first attach is refused until this folder gets its
  // own grant.
  const fs::path outside = scratch.path() / "research";
  writeBytes(outside / "chart.pdf", "%PDF-1.7 chart");
  writeBytes(outside / "page.html",
             "<html><head><script>window.flag = 1</script><style>p{color:red}</style></head>"
             "<body><p onclick=\"x()\">Harbour page</p><img src=\"javascript:x()\"></body></html>");
  // Only a place a picker answered may be copied in.
  EXPECT_EQ(failure("notebookStore.attachResearchFile",
                    {{"sourcePath", (outside / "chart.pdf").string()}})
                .code,
            "not_granted");
  grant(outside, storage::GrantScope::Inside);
  const std::string pdf =
      call("notebookStore.attachResearchFile", {{"sourcePath", (outside / "chart.pdf").string()}});
  const std::string html =
      call("notebookStore.attachResearchFile", {{"sourcePath", (outside / "page.html").string()}});
  EXPECT_EQ(call("persistenceStore.saveProject"), true);
  EXPECT_FALSE(session->hasUnsavedChanges());

  // Where the files lie.
  const auto manifest = nlohmann::ordered_json::parse(readBytes(root() / "project.json"));
  ASSERT_EQ(manifest["settings"]["notebookFolders"].size(), 1u);
  EXPECT_EQ(manifest["settings"]["notebookFolders"][0]["name"], "Harbour");
  // A note's file is named after its title and the first six characters of its id, so "Tides" with
  // an id starting "abc123" would be saved as tides-abc123.json.
  const std::string noteFile = "knowledge/notebook/tides-" + id.substr(0, 6) + ".json";
  ASSERT_TRUE(fs::exists(root() / noteFile)) << noteFile;
  EXPECT_EQ(nlohmann::ordered_json::parse(readBytes(root() / noteFile))["tags"][0], "sea");

  reopen();
  const app::Json note = itemNamed("Tides");
  EXPECT_EQ(note["folderId"], folder);
  EXPECT_EQ(note["tags"], app::Json::array({"sea"}));
  // The styled span has to survive both the save and the cleaning done on reading, as font size is
  // part of what a note may hold.
  EXPECT_EQ(note["content"], "<p>High water at <span style=\"font-size: 18px\">six</span></p>");
  const app::Json chart = itemNamed("chart.pdf");
  EXPECT_EQ(chart["itemType"], "attachment");
  EXPECT_EQ(chart["attachment"]["mimeType"], "application/pdf");
  // "%PDF-1.7 chart" is 14 bytes long: 8 for the marker, 1 for the space and 5 for the word.
  EXPECT_EQ(chart["attachment"]["size"], 14);
  // The path is relative to the project root, and the copy found there holds the same bytes as the
  // source.
  const std::string stored = chart["attachmentPath"];
  EXPECT_EQ(readBytes(root() / stored), "%PDF-1.7 chart");
  EXPECT_EQ(itemNamed("page.html")["attachment"]["mimeType"], "text/html");

  // The web page is read as content: its words, none of its script, styles or handlers.
  const std::string shown = call("notebookStore.readAttachment", {{"id", html}});
  EXPECT_EQ(shown, "<p>Harbour page</p>");
  (void)pdf;
}

TEST_F(NotebookSessionTest, ABodyIsAnsweredInTheNoteVocabularyAndAnUnreadOneSavedAsStored) {
  createBook();
  // The raw string needs the html delimiter because the text contains a closing bracket followed
  // by a quote, in x()", which would end a plain raw string.
  const std::string stored =
      R"html(<p onclick="x()">Low <strong>tide</strong><script>bad()</script></p>)html";
  writeBytes(root() / "knowledge/notebook/tide-cccccc.json",
             nlohmann::ordered_json{{"id", "ccccccccccccccccccccc"},
                                    {"title", "Tide"},
                                    {"content", stored},
                                    {"tags", {"sea"}}}
                 .dump());
  // The same body under another title. This note is never opened before the save, which makes it
  // the counterpart to "Tide".
  writeBytes(root() / "knowledge/notebook/moon-dddddd.json",
             nlohmann::ordered_json{
                 {"id", "ddddddddddddddddddddd"}, {"title", "Moon"}, {"content", stored}}
                 .dump());
  reopen();
  // This read has a lasting effect: from here on the note holds the cleaned body, and that is what
  // the save below writes.
  EXPECT_EQ(call("notebookStore.getItemContent", {{"id", "ccccccccccccccccccccc"}}),
            "<p>Low <strong>tide</strong></p>");
  EXPECT_EQ(failure("notebookStore.getItemContent", {{"id", "nope"}}).message,
            "That note is no longer in the notebook.");
  // A note changed without its body being read keeps the stored body; one whose body was
  // read is saved as it was shown.
  call("notebookStore.updateItem",
       {{"id", "ddddddddddddddddddddd"}, {"changes", {{"tags", {"x"}}}}});
  call("notebookStore.updateItem",
       {{"id", "ccccccccccccccccccccc"}, {"changes", {{"tags", {"y"}}}}});
  // Both notes are dirty because of their new tags, so both files are rewritten and the difference
  // in their bodies comes from the earlier read alone.
  ASSERT_TRUE(session->saveDirty());
  const auto read = [&](const char* file) {
    return nlohmann::ordered_json::parse(readBytes(root() / "knowledge/notebook" / file));
  };
  EXPECT_EQ(read("moon-dddddd.json")["tags"], nlohmann::ordered_json::array({"x"}));
  EXPECT_EQ(read("moon-dddddd.json")["content"], stored);
  EXPECT_EQ(read("tide-cccccc.json")["content"], "<p>Low <strong>tide</strong></p>");
  // The search reads bodies nobody opened yet.
  call("notebookStore.setSearchQuery", {{"query", "TIDE"}});
  // The match ignores case. "Tide" has the word in its title, but "Moon" can be found through its
  // body alone, so 2 proves that unopened bodies are searched.
  EXPECT_EQ(call("notebookStore.getState")["filteredItemIds"].size(), 2u);
  call("notebookStore.setSearchQuery", {{"query", "script"}});
  // The stored body of "Moon" still contains a script tag, yet the search works on the words
  // shown, so nothing matches.
  EXPECT_EQ(call("notebookStore.getState")["filteredItemIds"].size(), 0u);
  reopen();
  EXPECT_EQ(call("notebookStore.getItemContent", {{"id", "ddddddddddddddddddddd"}}),
            "<p>Low <strong>tide</strong></p>");
}

TEST_F(NotebookSessionTest, NoteBodiesAreReadForTheSearchInSlicesAfterOpening) {
  createBook();
  for (int n = 0; n < 300; ++n) {
    // Padding the number to 17 digits after "note" gives ids of 21 characters, the length of a
    // generated project id.
    const std::string id = fmt::format("note{:017}", n);
    writeBytes(root() / fmt::format("knowledge/notebook/n-{}.json", n),
               nlohmann::ordered_json{{"id", id},
                                      {"title", fmt::format("Note {}", n)},
                                      {"content", fmt::format("<p>word{} at the quay</p>", n)}}
                   .dump());
  }
  reopen();
  // With 0 as its argument prepareSearch reads nothing and answers how many bodies are still
  // waiting, so the count can be taken without changing it.
  const auto unread = [&] {
    return session->notebook(
        [](planning::NotebookStore& store, const editing::EditorState&) -> std::size_t {
          return store.prepareSearch(0);
        });
  };
  EXPECT_EQ(unread(), 300u);
  EXPECT_EQ(timers.dueIn("notebookSearch"), 1000);
  timers.advance(1000);
  // Just a part has been read at the first tick. The size of a slice is left open, so the test
  // asks for fewer than 300 and not for an exact number.
  EXPECT_LT(unread(), 300u);
  timers.advance(10);
  EXPECT_EQ(unread(), 0u);
  // -1 means that no timer is waiting: once the last body is read, the work does not schedule
  // itself again.
  EXPECT_EQ(timers.dueIn("notebookSearch"), -1);
  // Number 299 is the last one written, and its word occurs in no other note. A shorter query such
  // as "WORD29" would also match 290 to 299.
  call("notebookStore.setSearchQuery", {{"query", "WORD299"}});
  EXPECT_EQ(call("notebookStore.getState")["filteredItemIds"],
            app::Json::array({"note00000000000000299"}));

  // Closing ends what was left of it.
  reopen();
  // Reopening has scheduled the reading anew and the clock has not moved, so the timer is still
  // waiting when the close has to cancel it.
  ASSERT_EQ(call("persistenceStore.closeProject"), true);
  EXPECT_EQ(timers.dueIn("notebookSearch"), -1);
}

TEST_F(NotebookSessionTest, HostileStoredNamesNeverLeaveTheResearchFolder) {
  createBook();
  // Two shapes of name are tried: a relative one that climbs out of its folder and, in the next
  // note, an absolute one. Both are planted on disk, since attaching a file would choose the
  // stored name itself.
  writeBytes(root() / "knowledge/notebook/evil-aaaaaa.json",
             R"({"id": "aaaaaaaaaaaaaaaaaaaaa", "title": "Evil", "itemType": "attachment",
                 "attachment": {"filename": "../../project.json", "mimeType": "text/plain"}})");
  writeBytes(root() / "knowledge/notebook/odd-bbbbbb.json",
             R"({"id": "bbbbbbbbbbbbbbbbbbbbb", "title": "Odd", "itemType": "attachment",
                 "attachment": {"filename": "/etc/passwd"}})");
  reopen();
  for (const char* title : {"Evil", "Odd"}) {
    const app::Json item = itemNamed(title);
    // The item stays in the list but has no path. Reading it by a valid id must still fail, with a
    // general message that does not repeat the stored name.
    EXPECT_TRUE(item["attachmentPath"].is_null()) << title;
    const app::CommandError refused = failure("notebookStore.readAttachment", {{"id", item["id"]}});
    EXPECT_EQ(refused.message, "Failed to load file content.");
  }
}

TEST_F(NotebookSessionTest, DeletedNotesLeaveTheDiskAtTheNextSave) {
  createBook();
  const std::string id = call("notebookStore.addItem");
  // The title is set before the first save, so the file gets its name from "Gone soon" and not
  // from the untitled note.
  call("notebookStore.updateItem", {{"id", id}, {"changes", {{"title", "Gone soon"}}}});
  ASSERT_TRUE(session->saveDirty());
  const fs::path file = root() / ("knowledge/notebook/gone-soon-" + id.substr(0, 6) + ".json");
  ASSERT_TRUE(fs::exists(file));
  // The name, once given, stays with the note.
  call("notebookStore.updateItem", {{"id", id}, {"changes", {{"title", "Renamed"}}}});
  ASSERT_TRUE(session->saveDirty());
  EXPECT_TRUE(fs::exists(file));
  // Deleting changes memory alone and marks the project as unsaved. The file goes at the next
  // save, and it has to be found under its first name although the note was renamed since.
  call("notebookStore.deleteItem", {{"id", id}});
  EXPECT_TRUE(session->hasUnsavedChanges());
  EXPECT_TRUE(fs::exists(file));
  ASSERT_TRUE(session->saveDirty());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(session->hasUnsavedChanges());
}

TEST_F(NotebookSessionTest, FilingAskForATitleAndFoldersAreChecked) {
  createBook();
  // Two spaces count as no title, so the check is made on the trimmed text.
  EXPECT_EQ(failure("notebookStore.addItemWithTask", {{"title", "  "}, {"text", "x"}}).message,
            "A new note needs a title.");
  EXPECT_EQ(failure("notebookStore.addItem", {{"folderId", "nope"}}).code, "not_found");
  const std::string id =
      call("notebookStore.addItemWithTask", {{"title", "Todo"}, {"text", "Fix <b> & more"}});
  // Task text is plain text: its angle brackets and ampersand are escaped, so <b> shows as typed
  // and does not become bold markup.
  EXPECT_THAT(itemNamed("Todo")["content"].get<std::string>(),
              HasSubstr("Fix &lt;b&gt; &amp; more"));
  call("notebookStore.appendTaskToItem", {{"id", id}, {"text", "second"}});
  EXPECT_THAT(
      itemNamed("Todo")["content"].get<std::string>(),
      HasSubstr(R"(<li data-type="taskItem" data-checked="false"><p>second</p></li></ul>)"));
  // The second task must join the list that is already there. A new list placed after the old one
  // would show as a closing tag directly followed by an opening one.
  EXPECT_THAT(itemNamed("Todo")["content"].get<std::string>(), Not(HasSubstr("</ul><ul")));
}

} // namespace
} // namespace folio::session_testing
