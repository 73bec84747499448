#include "router_fixture.h"

#include "ai/provider_models.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

using namespace folio;
using namespace folio::ai;
using namespace folio::ai::testing;
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& file, const std::string& text) {
  std::ofstream out(file);
  out << text;
}

/// A keyring that is never there, as on a machine without a Secret Service.
class NoKeyring final : public platform::CredentialStore {
public:
  Result<std::optional<std::string>> get(std::string_view, std::string_view) override {
    return gone();
  }
  Status set(std::string_view, std::string_view, std::string_view) override { return gone(); }
  Status remove(std::string_view, std::string_view) override { return gone(); }

private:
  static Error gone() {
    return Error{platform::credential_errors::kUnavailable, "No system keyring is available.", ""};
  }
};

struct Scratch {
  fs::path dir = scratchFolder();
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

} // namespace

TEST(ProviderModels, CatalogueAnswersDefaultsAndValidModels) {
  EXPECT_EQ(providerIds(), (std::vector<std::string>{"anthropic", "openai", "google", "mistral",
                                                     "groq", "openrouter", "together"}));
  EXPECT_EQ(getDefaultModel("openai"), "gpt-4o");
  EXPECT_EQ(getDefaultModel("nope"), std::nullopt);
  struct Case {
    const char* provider;
    const char* model;
    bool valid;
  };
  for (const Case& c : std::vector<Case>{{"openai", "o3-mini", true},
                                         {"openai", "gpt-5-free-text", false},
                                         {"openrouter", "any/model", true},
                                         {"together", "   ", false},
                                         {"", "gpt-4o", false},
                                         {"anthropic", "", false}}) {
    EXPECT_EQ(isValidModelForProvider(c.provider, c.model), c.valid) << c.provider << c.model;
  }
  EXPECT_EQ(providerMeta("mistral")->keyPlaceholder, "API key...");
  EXPECT_EQ(providerMeta("groq")->keyPlaceholder, "gsk_...");
}

TEST(ProviderModels, PricesAndWindowsCanBeOverridden) {
  const ModelInfo builtIn = modelInfo("anthropic", "claude-sonnet-4-6");
  ASSERT_TRUE(builtIn.priced());
  EXPECT_EQ(builtIn.contextWindow, 200'000);
  EXPECT_DOUBLE_EQ(*estimateCost(builtIn, 1'000'000, 100'000), 3.0 + 1.5);
  const Json overrides = {{"anthropic:claude-sonnet-4-6", {{"inputPerMillion", 1.0}}},
                          {"custom:llama3", {{"inputPerMillion", 0}, {"outputPerMillion", 0}}},
                          {"openai:gpt-4o", {{"outputPerMillion", nullptr}}}};
  EXPECT_DOUBLE_EQ(*modelInfo("anthropic", "claude-sonnet-4-6", overrides).inputPerMillion, 1.0);
  EXPECT_TRUE(modelInfo("custom", "llama3", overrides).priced());
  EXPECT_FALSE(modelInfo("openai", "gpt-4o", overrides).priced());
  EXPECT_FALSE(modelInfo("custom", "other").priced());
}

TEST(AISettings, DefaultsSaversAndTheModelKey) {
  Scratch scratch;
  storage::SettingsStore store(scratch.dir / "settings.json");
  AISettings settings(store, std::make_unique<platform::MemoryCredentialStore>());
  EXPECT_EQ(settings.getAIProvider(), "anthropic");
  EXPECT_EQ(settings.getAIModel(), "claude-sonnet-4-6");
  EXPECT_EQ(settings.getCurrentModelKey(), "byok:anthropic:claude-sonnet-4-6");
  EXPECT_EQ(settings.getBaseUrl("google"), "https://generativelanguage.googleapis.com");
  EXPECT_EQ(settings.getAIApiKey(), std::nullopt);

  ASSERT_TRUE(settings.saveAIProvider("openrouter").ok());
  ASSERT_TRUE(settings.saveAIModel("  meta-llama/llama-3.3-70b-instruct  ").ok());
  EXPECT_FALSE(settings.saveAIModel("   ").ok());
  EXPECT_FALSE(settings.saveAIProvider("acme").ok());
  EXPECT_EQ(settings.getCurrentModelKey(), "byok:openrouter:meta-llama/llama-3.3-70b-instruct");

  ASSERT_TRUE(settings.saveAITopPForProvider("openrouter", 0.7).ok());
  EXPECT_EQ(settings.getAITopPForProvider("openrouter"), 0.7);
  ASSERT_TRUE(settings.saveAITopPForProvider("openrouter", std::nan("")).ok());
  EXPECT_EQ(settings.getAITopPForProvider("openrouter"), std::nullopt);

  EXPECT_FALSE(settings.saveBaseUrl("openai", "ftp://example.com").ok());
  ASSERT_TRUE(settings.saveBaseUrl("openai", "http://127.0.0.1:1234/v1").ok());
  EXPECT_EQ(settings.getBaseUrl("openai"), "http://127.0.0.1:1234/v1");
  ASSERT_TRUE(settings.saveBaseUrl("openai", "").ok());
  EXPECT_EQ(settings.getBaseUrl("openai"), "https://api.openai.com/v1");

  auto saved = settings.saveAIApiKeyForProvider("openrouter", "sk-or-secret-value");
  ASSERT_TRUE(saved.ok());
  EXPECT_TRUE(saved.value().stored);
  EXPECT_FALSE(saved.value().notice);
  EXPECT_TRUE(settings.keyStored("openrouter"));
  EXPECT_EQ(settings.getAIApiKey(), "sk-or-secret-value");
  ASSERT_TRUE(settings.saveAIApiKeyForProvider("openrouter", "").ok());
  EXPECT_FALSE(settings.keyStored("openrouter"));
  ASSERT_TRUE(store.flush().ok());
  EXPECT_THAT(readAll(store.file()), Not(HasSubstr("sk-or-secret-value")));
}

TEST(AISettings, LegacyKeysMoveIntoTheKeyringAndLeaveTheSettingsFile) {
  Scratch scratch;
  const fs::path file = scratch.dir / "settings.json";
  writeFile(file, R"({"aiApiKey_openai": "sk-legacy-openai", "aiApiKey": "sk-ant-legacy",
                      "aiApiKey_google": "AIza-legacy", "theme": "dark"})");
  storage::SettingsStore store(file);
  auto keyring = std::make_unique<platform::MemoryCredentialStore>();
  platform::MemoryCredentialStore* kept = keyring.get();
  ASSERT_TRUE(kept->set(kKeyService, "google", "AIza-newer").ok());
  AISettings settings(store, std::move(keyring));
  settings.migrateLegacyKeys();
  EXPECT_EQ(kept->get(kKeyService, "openai").value(), "sk-legacy-openai");
  EXPECT_EQ(kept->get(kKeyService, "anthropic").value(), "sk-ant-legacy");
  // A key already in the keyring is newer than the file's.
  EXPECT_EQ(kept->get(kKeyService, "google").value(), "AIza-newer");
  ASSERT_TRUE(store.flush().ok());
  const std::string text = readAll(file);
  EXPECT_THAT(text, Not(HasSubstr("legacy")));
  EXPECT_THAT(text, Not(HasSubstr("aiApiKey")));
  EXPECT_THAT(text, HasSubstr("dark"));
}

TEST(AISettings, WithoutAKeyringKeysStayInMemoryAndLegacyOnesInPlace) {
  Scratch scratch;
  const fs::path file = scratch.dir / "settings.json";
  writeFile(file, R"({"aiApiKey_groq": "gsk_legacy"})");
  storage::SettingsStore store(file);
  AISettings settings(store, std::make_unique<NoKeyring>());
  settings.migrateLegacyKeys();
  EXPECT_FALSE(settings.keyringAvailable());
  // Moving it out of the file would lose it when Folioforge quits.
  EXPECT_EQ(store.get("aiApiKey_groq"), "gsk_legacy");
  auto saved = settings.saveAIApiKeyForProvider("openai", "sk-memory-only");
  ASSERT_TRUE(saved.ok());
  EXPECT_TRUE(saved.value().stored);
  EXPECT_EQ(saved.value().notice,
            "No system keyring is available; this key is kept until Folioforge quits.");
  EXPECT_EQ(settings.getAIApiKeyForProvider("openai"), "sk-memory-only");
  ASSERT_TRUE(store.flush().ok());
  for (const auto& entry : fs::recursive_directory_iterator(scratch.dir)) {
    EXPECT_THAT(readAll(entry.path()), Not(HasSubstr("sk-memory-only"))) << entry.path();
  }
}

TEST(AISettings, WithoutASessionBusTheRealBackendKeepsTheKeyInMemoryOnly) {
  // In a child, so that this process's D-Bus connection (made once per process) is not the
  // one that finds no bus.
  if (std::getenv("FOLIO_AI_NO_BUS_CHILD")) {
    Scratch scratch;
    storage::SettingsStore store(scratch.dir / "settings.json");
    AISettings settings(store, platform::makeSecretServiceStore());
    auto saved = settings.saveAIApiKeyForProvider("anthropic", "sk-ant-no-bus-key");
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.value().notice, kNoKeyringNotice);
    EXPECT_EQ(settings.getAIApiKey(), "sk-ant-no-bus-key");
    EXPECT_FALSE(settings.keyringAvailable());
    ASSERT_TRUE(store.flush().ok());
    for (const auto& entry : fs::recursive_directory_iterator(scratch.dir)) {
      EXPECT_THAT(readAll(entry.path()), Not(HasSubstr("no-bus-key"))) << entry.path();
    }
    return;
  }
  Scratch scratch;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string command =
      "env -u DISPLAY DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/folioforge-test-bus "
      "FOLIO_AI_NO_BUS_CHILD=1 HOME='" +
      scratch.dir.string() + "' '" + self +
      "' --gtest_filter=AISettings.WithoutASessionBusTheRealBackendKeepsTheKeyInMemoryOnly > '" +
      (scratch.dir / "child.log").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = readAll(scratch.dir / "child.log");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
  EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
}

// In a child of this binary inside a private session bus with its own unlocked keyring and a
// scratch home, so no real keyring is touched.
TEST(AISettings, KeysRoundTripThroughARealSecretService) {
  if (const char* home = std::getenv("FOLIO_AI_KEYRING_CHILD")) {
    const fs::path dir = home;
    const fs::path file = dir / "settings.json";
    writeFile(file, R"({"aiApiKey_mistral": "mistral-legacy-key"})");
    storage::SettingsStore store(file);
    AISettings settings(store, platform::makeSecretServiceStore());
    ASSERT_TRUE(settings.keyringAvailable());
    settings.migrateLegacyKeys();
    auto lookup = [&](const std::string& account) {
      const fs::path out = dir / "looked-up";
      fs::remove(out);
      std::system(("secret-tool lookup service folioforge.ai account " + account + " > '" +
                   out.string() + "' 2>/dev/null")
                      .c_str());
      return readAll(out);
    };
    EXPECT_EQ(lookup("mistral"), "mistral-legacy-key");
    ASSERT_TRUE(store.flush().ok());
    EXPECT_THAT(readAll(file), Not(HasSubstr("mistral-legacy-key")));

    auto first = settings.saveAIApiKeyForProvider("openai", "sk-first-key");
    ASSERT_TRUE(first.ok()) << first.error().detail;
    EXPECT_FALSE(first.value().notice);
    EXPECT_EQ(lookup("openai"), "sk-first-key");
    ASSERT_TRUE(settings.saveAIApiKeyForProvider("openai", "sk-second-key").ok());
    EXPECT_EQ(lookup("openai"), "sk-second-key");

    // A fresh start reads the key back from the keyring.
    AISettings again(store, platform::makeSecretServiceStore());
    EXPECT_EQ(again.getAIApiKeyForProvider("openai"), "sk-second-key");
    ASSERT_TRUE(again.saveAIApiKeyForProvider("openai", "").ok());
    EXPECT_EQ(lookup("openai"), "");
    EXPECT_FALSE(AISettings(store, platform::makeSecretServiceStore()).keyStored("openai"));
    return;
  }
  for (const char* tool : {"dbus-run-session", "gnome-keyring-daemon", "secret-tool"}) {
    if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
      GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
  }
  Scratch scratch;
  const fs::path home = scratch.dir;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string command =
      "cd '" + home.string() + "' && env HOME='" + home.string() + "' XDG_DATA_HOME='" +
      (home / "data").string() + "' XDG_RUNTIME_DIR='" + home.string() +
      "' FOLIO_AI_KEYRING_CHILD='" + home.string() +
      "' dbus-run-session -- sh -c 'printf keyring | gnome-keyring-daemon --unlock "
      "--components=secrets >/dev/null && \"" +
      self + "\" --gtest_filter=AISettings.KeysRoundTripThroughARealSecretService' > '" +
      (home / "child.log").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = readAll(home / "child.log");
  if (log.find("FOLIO_AI_KEYRING_CHILD") == std::string::npos &&
      log.find("[ RUN      ]") == std::string::npos)
    GTEST_SKIP() << "the keyring daemon could not start: " << log;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
  EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
  // The keyring keeps its items encrypted under the data folder; the settings file has none.
  // (The runtime folder is not walked: the daemon may still be removing its sockets.)
  // The migrated key is still stored at the end.
  EXPECT_THAT(readAll(home / "settings.json"), Not(HasSubstr("mistral-legacy-key")));
  ASSERT_TRUE(fs::is_directory(home / "data" / "keyrings"));
  for (const auto& entry : fs::recursive_directory_iterator(home / "data")) {
    if (entry.is_regular_file()) {
      EXPECT_THAT(readAll(entry.path()), Not(HasSubstr("mistral-legacy-key"))) << entry.path();
    }
  }
}
