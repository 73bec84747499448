/*
 * Runs the AI settings, estimate and usage commands by name through the dispatcher and checks
 * their JSON answers and error codes. The fixture joins a command session to its own AIServices
 * with an in-memory credential store, and ask() wraps call() so that answers passing through it
 * are also searched for the stored key. State builds up in order: an estimate needs an open
 * project and then a key. CommandCancel is tested alone, without the fixture.
 */
#include "../session/command_fixture.h"

#include "app/commands/ai_commands.h"
#include "platform/curl_transport.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

using namespace folio;
using namespace folio::ai;
using folio::session_testing::CommandSessionTest;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

namespace {

// Its last sixteen characters are repeated as a literal in ask(), so the two have to change
// together or the check for a partial key tests nothing.
constexpr const char* kKey = "sk-proj-commandtest-1234567890abcdef";

class AICommands : public CommandSessionTest {
protected:
  AICommands() {
    ai = std::make_unique<AIServices>(
        services->settings(), std::make_unique<platform::MemoryCredentialStore>(),
        std::make_unique<platform::CurlTransport>(), std::make_unique<app::ManualTimers>());
    registerAICommands(dispatcher, *session, *ai);
  }

  /// The answer, checked to carry no key.
  app::Json ask(const std::string& name, const app::Json& args = app::Json::object()) {
    app::Json answer = call(name, args);
    // EXPECT and not ASSERT, because a fatal assertion needs a function returning void; the answer
    // is returned even after a failure.
    EXPECT_THAT(answer.dump(), Not(HasSubstr(kKey))) << name;
    // Catches an answer that shortens or masks the key but still shows its end.
    EXPECT_THAT(answer.dump(), Not(HasSubstr("1234567890abcdef"))) << name;
    return answer;
  }

  std::unique_ptr<AIServices> ai;
};

} // namespace

TEST_F(AICommands, AKeyGoesInAndOnlyWhetherOneIsStoredComesBack) {
  app::Json state = ask("aiSettings.get");
  EXPECT_EQ(state["provider"], "anthropic");
  EXPECT_EQ(state["keysStored"]["openai"], false);
  EXPECT_EQ(state["catalogue"]["providers"][0]["label"], "Anthropic");

  app::Json saved = ask("aiSettings.saveApiKey", {{"provider", "openai"}, {"key", kKey}});
  EXPECT_EQ(saved, app::Json({{"stored", true}, {"notice", nullptr}}));
  EXPECT_EQ(ask("aiSettings.get")["keysStored"]["openai"], true);
  EXPECT_EQ(ask("aiSettings.saveProvider", {{"provider", "openai"}})["model"], "gpt-4o");

  ASSERT_TRUE(services->settings().flush().ok());
  std::ifstream in(services->settings().file());
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_THAT(text.str(), Not(HasSubstr(kKey)));

  // An empty key clears the stored one, so the flag falls back to false.
  ask("aiSettings.saveApiKey", {{"provider", "openai"}, {"key", ""}});
  EXPECT_EQ(ask("aiSettings.get")["keysStored"]["openai"], false);
  EXPECT_EQ(failure("aiSettings.saveApiKey", {{"provider", "acme"}, {"key", "x"}}).code,
            "unsupported_provider");
}

TEST_F(AICommands, ModelAndTopPAreCheckedBeforeTheyAreSaved) {
  ask("aiSettings.saveProvider", {{"provider", "groq"}});
  EXPECT_EQ(failure("aiSettings.saveModel", {{"model", "gpt-4o"}}).code, "invalid_model");
  ask("aiSettings.saveProvider", {{"provider", "openrouter"}});
  EXPECT_EQ(ask("aiSettings.saveModel", {{"model", "  vendor/model-x "}})["model"],
            "vendor/model-x");
  // Zero is outside the range, 1.5 is above it, and a number sent as text is not converted.
  for (const app::Json& bad : {app::Json(0), app::Json(1.5), app::Json("0.5")})
    EXPECT_EQ(failure("aiSettings.saveTopP", {{"provider", "openrouter"}, {"value", bad}}).code,
              "invalid_top_p");
  EXPECT_EQ(ask("aiSettings.saveTopP",
                {{"provider", "openrouter"}, {"value", 0.4}})["topP"]["openrouter"],
            0.4);
  EXPECT_TRUE(ask("aiSettings.saveTopP",
                  {{"provider", "openrouter"}, {"value", nullptr}})["topP"]["openrouter"]
                  .is_null());
}

TEST_F(AICommands, TheEstimateAndUsageBelongToTheOpenProject) {
  EXPECT_EQ(failure("ai.usage").code, "no_project");
  call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}});
  EXPECT_EQ(failure("ai.estimate", {{"promptCharacters", 4000}}).code, "no_api_key");
  ask("aiSettings.saveApiKey", {{"provider", "anthropic"}, {"key", kKey}});
  app::Json e = ask("ai.estimate", {{"promptCharacters", 4000}, {"maxTokens", 8192}});
  EXPECT_EQ(e["inputTokens"], 1000);
  EXPECT_EQ(e["maxOutputTokens"], 8192);
  // At four characters per token the prompt is 1000 tokens; 1000 at 3e-6 plus 8192 at 15e-6 give
  // 0.003 + 0.12288 = 0.12588 dollars.
  EXPECT_NEAR(e["worstCaseUsd"].get<double>(), 1000 * 3e-6 + 8192 * 15e-6, 1e-9);
  EXPECT_TRUE(e["refusal"].is_null());
  // 800,000 characters are already 200,000 input tokens, and the 8192 of output carry the request
  // past the limit.
  app::Json tooBig = ask("ai.estimate", {{"promptCharacters", 800'000}, {"maxTokens", 8192}});
  EXPECT_THAT(tooBig["refusal"].get<std::string>(), HasSubstr("200,000 tokens per request"));
  EXPECT_EQ(ask("ai.usage")["months"], app::Json::object());
  call("ai.cancel", {{"feature", "rewrite"}});
}

TEST(CommandCancel, CancellingTheCommandCancelsTheRequestSoon) {
  app::CancelToken command;
  CommandCancel bridge(command);
  EXPECT_FALSE(bridge.token().cancelled());
  command.cancel();
  // The token need not be set by the time cancel() returns, so the test polls; it leaves the loop
  // soon after success and gives up after about two seconds.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!bridge.token().cancelled() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(bridge.token().cancelled());
}

TEST_F(AICommands, AProjectsOwnCapFromItsSettingsApplies) {
  call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}});
  const fs::path manifest = fs::path(projectPath()) / "project.json";
  std::ifstream in(manifest);
  app::Json project = app::Json::parse(in);
  in.close();
  project["settings"]["ai"]["maxRequestTokens"] = 5000;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the next command runs.
  std::ofstream(manifest) << project.dump(2);
  ask("aiSettings.saveApiKey", {{"provider", "anthropic"}, {"key", kKey}});
  app::Json e = ask("ai.estimate", {{"promptCharacters", 4000}, {"maxTokens", 8192}});
  // The 1000 input tokens alone would fit in 5000; the request is refused because the 8192 output
  // tokens count as well.
  EXPECT_THAT(e["refusal"].get<std::string>(), HasSubstr("limit of 5,000 tokens per request"));
}

TEST_F(AICommands, TheConfirmationFlagIsTheOpenProjectsAndReachesItsFile) {
  EXPECT_EQ(failure("editorStore.setSkipAnalysisCostConfirm", {{"skip", true}}).code, "no_project");
  call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}});
  EXPECT_EQ(call("editorStore.getState")["skipAnalysisCostConfirm"], false);
  call("editorStore.setSkipAnalysisCostConfirm", {{"skip", true}});
  EXPECT_EQ(call("editorStore.getState")["skipAnalysisCostConfirm"], true);
  call("persistenceStore.saveProject");
  // Reads the file afresh on each call, and gives an empty object when the settings have no ai
  // section, so the checks below need no special case.
  const auto stored = [&] {
    std::ifstream in(fs::path(projectPath()) / "project.json");
    return app::Json::parse(in)["settings"].value("ai", app::Json::object());
  };
  EXPECT_EQ(stored().value("skipCostConfirm", false), true);
  // Confirming again is the default, and a default is not written.
  call("editorStore.setSkipAnalysisCostConfirm", {{"skip", false}});
  call("persistenceStore.saveProject");
  EXPECT_FALSE(stored().contains("skipCostConfirm"));
  EXPECT_EQ(failure("editorStore.setSkipAnalysisCostConfirm", {{"skip", "yes"}}).code,
            "invalid_argument");
}
