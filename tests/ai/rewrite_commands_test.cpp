#include "../mock_services/mock_server.h"
#include "../session/command_fixture.h"

#include "ai/extraction.h"
#include "app/commands/rewrite_commands.h"
#include "platform/curl_transport.h"

#include <gmock/gmock.h>

#include <thread>

using namespace folio;
using namespace folio::ai;
using folio::session_testing::CommandSessionTest;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "sk-ant-rewritetest-0123456789abcdef";
constexpr const char* kScene = "<p>The old house stood still.</p><p>Rain fell on the roof.</p>";

class RewriteCommands : public CommandSessionTest {
protected:
  RewriteCommands() {
    ai = std::make_unique<AIServices>(
        services->settings(), std::make_unique<platform::MemoryCredentialStore>(),
        std::make_unique<platform::CurlTransport>(), std::make_unique<app::ManualTimers>());
    EXPECT_TRUE(ai->settings().saveBaseUrl("anthropic", mock.base("anthropic")).ok());
    registerAICommands(dispatcher, *session, *ai);
    registerRewriteCommands(dispatcher, *session, *ai, &events);
  }

  /// A saved book with one scene holding `kScene`, and a key for the default provider.
  std::string book() {
    EXPECT_EQ(call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}}),
              true);
    const std::string id = state().getScenesByChapter(firstChapterId()).front()->id;
    call("editorStore.updateSceneContent", {{"id", id}, {"content", kScene}});
    EXPECT_EQ(call("persistenceStore.saveProject"), true);
    call("aiSettings.saveApiKey", {{"provider", "anthropic"}, {"key", kKey}});
    return id;
  }

  std::string content(const std::string& id) { return state().findScene(id)->content; }

  app::Json startRewrite(const std::string& id, const app::Json& extra = app::Json::object()) {
    app::Json args{{"operation", "rewrite"}, {"targetId", id}};
    for (const auto& [k, v] : extra.items())
      args[k] = v;
    return call("rewriteStore.start", args);
  }

  /// The streamed answer; `complete` false ends the stream before its final event.
  static mock::Reply anthropicText(const std::string& text, bool complete = true) {
    mock::Reply r;
    r.sse = mock::successStream("anthropic", text, 40, 12, 3, 0, complete);
    return r;
  }

  std::vector<storage::Snapshot> snapshotsOnDisk(const std::string& sceneId) {
    storage::SnapshotStore fresh;
    (void)fresh.loadSnapshots(sceneId, session->projectPath());
    return fresh.snapshots(sceneId);
  }

  mock::MockServices mock;
  std::unique_ptr<AIServices> ai;
};

} // namespace

TEST_F(RewriteCommands, AWholeSceneRewriteIsShownAppliedWithASnapshotOnDiskAndUndone) {
  const std::string id = book();
  mock.script("anthropic", {anthropicText("The old house waited.\n\nRain drummed on the roof.")});
  const app::Json state = startRewrite(id);
  ASSERT_EQ(mock.count(), 1u);
  const mock::Recorded sent = mock.requests()[0];
  EXPECT_TRUE(sent.shapeErrors.empty()) << sent.shapeErrors.front();
  EXPECT_EQ(sent.header("x-api-key"), kKey);
  EXPECT_THAT(sent.rawBody, HasSubstr("The old house stood still."));
  EXPECT_EQ(sent.body["max_tokens"], 8192);

  const app::Json& op = state["operations"]["rewrite"];
  EXPECT_EQ(op["running"], false);
  ASSERT_TRUE(op["error"].is_null()) << op["error"];
  EXPECT_EQ(op["result"]["rewrittenText"], "The old house waited.\n\nRain drummed on the roof.");
  EXPECT_EQ(op["result"]["isSelectionScoped"], false);
  EXPECT_EQ(op["outdated"], false);
  EXPECT_EQ(op["diff"]["inserted"], 2) << op["diff"];
  EXPECT_EQ(op["diff"]["deleted"], 2) << op["diff"];

  // Text typed after the request and before Apply is what the snapshot keeps.
  call("editorStore.updateSceneContent",
       {{"id", id}, {"content", "<p>The old house stood still.</p><p>Rain fell.</p>"}});
  const app::Json applied =
      call("rewriteStore.apply",
           {{"operation", "rewrite"}, {"sceneId", id}, {"text", op["result"]["rewrittenText"]}});
  EXPECT_EQ(applied["html"], "<p>The old house waited.</p><p>Rain drummed on the roof.</p>");
  EXPECT_EQ(content(id), applied["html"]);
  const auto onDisk = snapshotsOnDisk(id);
  ASSERT_EQ(onDisk.size(), 1u);
  EXPECT_EQ(onDisk[0].label, "Before AI rewrite");
  EXPECT_EQ(onDisk[0].content, "<p>The old house stood still.</p><p>Rain fell.</p>");
  EXPECT_EQ(applied["state"]["canUndo"], true);

  const app::Json undone = call("rewriteStore.undo");
  EXPECT_EQ(undone["sceneId"], id);
  EXPECT_EQ(content(id), "<p>The old house stood still.</p><p>Rain fell.</p>");
  EXPECT_EQ(undone["state"]["canRedo"], true);
  call("rewriteStore.redo");
  EXPECT_EQ(content(id), applied["html"]);
}

TEST_F(RewriteCommands, ARepeatOnUnchangedTextSendsNothingNew) {
  const std::string id = book();
  mock.script("anthropic", {anthropicText("Once."), anthropicText("Twice.")});
  startRewrite(id);
  const app::Json again = startRewrite(id);
  EXPECT_EQ(mock.count(), 1u);
  EXPECT_EQ(again["operations"]["rewrite"]["result"]["rewrittenText"], "Once.");
  // A changed scene is a new request.
  call("editorStore.updateSceneContent", {{"id", id}, {"content", "<p>Other words.</p>"}});
  EXPECT_EQ(startRewrite(id)["operations"]["rewrite"]["result"]["rewrittenText"], "Twice.");
  EXPECT_EQ(mock.count(), 2u);
}

TEST_F(RewriteCommands, FailedAnswersChangeNothingAndAreNeverCached) {
  const std::string id = book();
  struct Case {
    const char* name;
    mock::Reply reply;
    const char* error;
    /// A cut-off answer is never kept, so asking again asks the service again.
    bool askedAgain;
  };
  const Case cases[] = {
      {"cut off", anthropicText("The old house", false),
       "The answer was cut off before it finished; nothing was changed.", true},
      {"blank", anthropicText("   "), "Empty rewrite response", false},
  };
  for (const Case& c : cases) {
    mock.clear();
    mock.script("anthropic", {c.reply, c.reply});
    const app::Json state = startRewrite(id);
    const app::Json& op = state["operations"]["rewrite"];
    EXPECT_EQ(op["error"], c.error) << c.name;
    EXPECT_TRUE(op["result"].is_null()) << c.name;
    EXPECT_EQ(content(id), kScene) << c.name;
    EXPECT_EQ(failure("rewriteStore.apply",
                      {{"operation", "rewrite"}, {"sceneId", id}, {"text", "anything"}})
                  .code,
              "not_found")
        << c.name;
    if (c.askedAgain) {
      startRewrite(id);
      EXPECT_EQ(mock.count(), 2u) << c.name;
    }
  }
  EXPECT_TRUE(snapshotsOnDisk(id).empty());
}

TEST_F(RewriteCommands, WhenTheSnapshotCannotBeWrittenNothingIsApplied) {
  const std::string id = book();
  mock.script("anthropic", {anthropicText("Replaced.")});
  startRewrite(id);
  // A file where the scene's snapshot folder would go.
  fs::create_directories(fs::path(session->projectPath()) / "snapshots");
  storage::testing::writeBytes(fs::path(session->projectPath()) / "snapshots" / id, "x");
  const app::CommandError error = failure(
      "rewriteStore.apply", {{"operation", "rewrite"}, {"sceneId", id}, {"text", "Replaced."}});
  EXPECT_THAT(error.message, HasSubstr("nothing was changed"));
  EXPECT_EQ(content(id), kScene);
  EXPECT_EQ(call("rewriteStore.getState")["canUndo"], false);
}

TEST_F(RewriteCommands, APassageResultGoesOnlyToItsPassage) {
  const std::string id = book();
  mock.script("anthropic", {anthropicText("Rain hammered the roof.")});
  // Editor positions: block one starts at 1 (29 characters), block two at 32.
  const app::Json state = startRewrite(
      id,
      {{"selectionText", "Rain fell on the roof."}, {"selectionFrom", 32}, {"selectionTo", 54}});
  EXPECT_EQ(mock.count(), 1u);
  EXPECT_THAT(mock.requests()[0].rawBody, Not(HasSubstr("old house")));
  EXPECT_EQ(mock.requests()[0].body["max_tokens"], 4096);
  EXPECT_EQ(state["operations"]["rewrite"]["result"]["isSelectionScoped"], true);

  const app::Json blocks =
      app::Json::array({{{"start", 1}, {"text", "The old house stood still."}},
                        {{"start", 29}, {"text", "Now: Rain fell on the roof."}}});
  // The recorded range no longer holds the passage; its only occurrence does.
  const app::Json at =
      call("rewriteStore.locate", {{"operation", "rewrite"}, {"sceneId", id}, {"blocks", blocks}});
  EXPECT_EQ(at, app::Json({{"from", 34}, {"to", 56}}));

  // Twice in the scene: only the range the editor mapped through its edits tells which.
  const app::Json twice = app::Json::array({{{"start", 1}, {"text", "Rain fell on the roof."}},
                                            {{"start", 25}, {"text", "Rain fell on the roof."}}});
  EXPECT_EQ(
      failure("rewriteStore.locate", {{"operation", "rewrite"}, {"sceneId", id}, {"blocks", twice}})
          .message,
      "The passage has changed since this rewrite was made. Run it again.");
  EXPECT_EQ(call("rewriteStore.locate", {{"operation", "rewrite"},
                                         {"sceneId", id},
                                         {"blocks", twice},
                                         {"mappedFrom", 25},
                                         {"mappedTo", 47}}),
            app::Json({{"from", 25}, {"to", 47}}));

  // A passage result is never applied to the whole scene.
  EXPECT_EQ(
      failure("rewriteStore.apply",
              {{"operation", "rewrite"}, {"sceneId", id}, {"text", "Rain hammered the roof."}})
          .code,
      "passage_changed");
  EXPECT_EQ(content(id), kScene);
  const std::string edited = "<p>The old house stood still.</p><p>Rain hammered the roof.</p>";
  call("rewriteStore.apply", {{"operation", "rewrite"},
                              {"sceneId", id},
                              {"text", "Rain hammered the roof."},
                              {"editedSceneHtml", edited}});
  EXPECT_EQ(content(id), edited);

  const app::Json gone = app::Json::array({{{"start", 1}, {"text", "Something else."}}});
  mock.script("anthropic", {anthropicText("Again.")});
  call("editorStore.updateSceneContent", {{"id", id}, {"content", kScene}});
  startRewrite(
      id,
      {{"selectionText", "Rain fell on the roof."}, {"selectionFrom", 32}, {"selectionTo", 54}});
  EXPECT_EQ(
      failure("rewriteStore.locate", {{"operation", "rewrite"}, {"sceneId", id}, {"blocks", gone}})
          .message,
      "The passage has changed since this rewrite was made. Run it again.");
}

TEST_F(RewriteCommands, CancelStopsEveryRunningRequestWithoutAnError) {
  const std::string id = book();
  mock::Reply stall;
  stall.stall = true;
  mock.script("anthropic", {stall, stall});
  app::Json rewriteAnswer, expandAnswer;
  std::thread rewriteJob([&] { rewriteAnswer = startRewrite(id); });
  ASSERT_TRUE(mock.waitForRequests(1));
  std::thread expandJob([&] {
    expandAnswer = call("rewriteStore.start", {{"operation", "expansion"}, {"targetId", id}});
  });
  ASSERT_TRUE(mock.waitForRequests(2));
  EXPECT_EQ(call("rewriteStore.getState")["operations"]["expansion"]["running"], true);
  const app::Json cancelled = call("rewriteStore.cancel");
  rewriteJob.join();
  expandJob.join();
  for (const char* op : {"rewrite", "expansion"}) {
    EXPECT_EQ(cancelled["operations"][op]["running"], false) << op;
    EXPECT_TRUE(rewriteAnswer["operations"][op]["error"].is_null()) << op;
    EXPECT_TRUE(expandAnswer["operations"][op]["result"].is_null()) << op;
  }
}

TEST_F(RewriteCommands, ResultsSurviveReopeningAndAreFlaggedOutdated) {
  const std::string id = book();
  mock.script("anthropic", {anthropicText("Kept for later.")});
  startRewrite(id);
  EXPECT_EQ(call("persistenceStore.getState")["hasUnsavedChanges"], true);
  // Closing writes the fresh result, as it writes any unsaved work.
  const std::string reopen = session->projectPath();
  ASSERT_TRUE(session->closeProject().ok());
  ASSERT_TRUE(session->openProjectAt(reopen).ok());
  const fs::path file = fs::path(session->projectPath()) / "reference" / "ai-suggestions.json";
  ASSERT_TRUE(fs::exists(file));
  const app::Json saved = app::Json::parse(storage::testing::readBytes(file));
  EXPECT_EQ(saved["version"], 2);
  EXPECT_EQ(saved["rewriteCache"][id]["rewrittenText"], "Kept for later.");

  const std::string path = session->projectPath();
  EXPECT_TRUE(session->closeProject().ok());
  EXPECT_TRUE(call("rewriteStore.getState")["operations"]["rewrite"]["result"].is_null());
  ASSERT_TRUE(session->openProjectAt(path).ok());
  app::Json state = call("rewriteStore.restore", {{"sceneId", id}});
  EXPECT_EQ(state["operations"]["rewrite"]["result"]["rewrittenText"], "Kept for later.");
  EXPECT_EQ(state["operations"]["rewrite"]["outdated"], false);
  call("editorStore.updateSceneContent", {{"id", id}, {"content", "<p>New words.</p>"}});
  EXPECT_EQ(call("rewriteStore.getState")["operations"]["rewrite"]["outdated"], true);
}

TEST_F(RewriteCommands, TheEstimateSendsNothing) {
  const std::string id = book();
  const app::Json estimate =
      call("rewriteStore.estimate", {{"operation", "lineEdit"}, {"targetId", id}});
  EXPECT_GT(estimate["inputTokens"].get<long long>(), 0) << estimate.dump();
  EXPECT_EQ(mock.count(), 0u);
  EXPECT_TRUE(call("rewriteStore.getState")["operations"]["lineEdit"]["result"].is_null());
  EXPECT_EQ(failure("rewriteStore.start", {{"operation", "polish"}, {"targetId", id}}).code,
            "invalid_argument");
}

TEST_F(RewriteCommands, LanguageModelWarningsReachTheSessionLog) {
  aiWarning("[analysisLogger] a warning for the log");
  EXPECT_TRUE(logged("[analysisLogger] a warning for the log"));
}

TEST_F(RewriteCommands, AcceptAllAppliesWhatStillMatchesInOneUndoStep) {
  const std::string id = book();
  const app::Json edits =
      app::Json::array({{{"originalSentence", "The old house stood still."},
                         {"editedSentence", "The old house stood silent."},
                         {"editType", "DICTION"},
                         {"rationale", "Sharper."}},
                        {{"originalSentence", "A sentence the scene never had."},
                         {"editedSentence", "Anything."},
                         {"editType", "CLARITY"}},
                        {{"originalSentence", "Rain fell on the roof."},
                         {"editedSentence", "Rain drummed on the roof."},
                         {"editType", "RHYTHM"}}});
  mock.script("anthropic", {anthropicText(edits.dump())});
  const app::Json state = call("rewriteStore.start", {{"operation", "lineEdit"}, {"targetId", id}});
  const app::Json& result = state["operations"]["lineEdit"]["result"];
  ASSERT_EQ(result["status"], "edited") << state["operations"]["lineEdit"];
  ASSERT_EQ(result["microEdits"].size(), 3u);
  EXPECT_EQ(result["microEdits"][0]["type"], "DICTION");

  const app::Json change = call("rewriteStore.acceptAllLineEdits", {{"sceneId", id}});
  EXPECT_EQ(change["warning"], "2 of 3 edits applied. 1 could not be matched.");
  EXPECT_EQ(content(id), "<p>The old house stood silent.</p><p>Rain drummed on the roof.</p>");
  EXPECT_EQ(change["html"], content(id));
  const app::Json& left = change["state"]["operations"]["lineEdit"]["result"]["microEdits"];
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["originalSentence"], "A sentence the scene never had.");
  const auto onDisk = snapshotsOnDisk(id);
  ASSERT_EQ(onDisk.size(), 1u);
  EXPECT_EQ(onDisk[0].label, "Before AI line edit");

  call("rewriteStore.undo");
  EXPECT_EQ(content(id), kScene);
  EXPECT_EQ(call("rewriteStore.getState")["canUndo"], false);
}

TEST_F(RewriteCommands, TheAnalysisLogWritesIntoTheOpenProject) {
  book();
  session->analysisLog().logAnalysisEvent("warn", "anthropicProvider", "a line",
                                          nlohmann::ordered_json{{"status", 400}});
  const std::string log = storage::testing::readBytes(fs::path(session->projectPath()) /
                                                      "reference" / "analysis-log.jsonl");
  const app::Json line = app::Json::parse(log.substr(0, log.find('\n')));
  EXPECT_EQ(line["source"], "anthropicProvider");
  EXPECT_EQ(line["status"], 400);
  // Once closed, nothing more is written there.
  const std::string path = session->projectPath();
  ASSERT_TRUE(session->closeProject().ok());
  session->analysisLog().logAnalysisEvent("warn", "x", "after close");
  EXPECT_EQ(storage::testing::readBytes(fs::path(path) / "reference" / "analysis-log.jsonl"), log);
}
