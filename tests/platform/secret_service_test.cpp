/*
 * Stores, replaces, looks up and removes secrets through the Secret Service store against a
 * running keyring. One test body plays two parts, chosen by FOLIO_KEYRING_CHILD. Without it, the
 * body checks for the tools, starts this same binary again through the shell and judges it by exit
 * status and log. With it, the body makes the store calls and returns, after which the first
 * process searches the files left behind.
 */
#include "platform/credentials.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using namespace folio::platform;
namespace fs = std::filesystem;

namespace {

bool onPath(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace

// The round trip runs in a child of this binary, inside a private session bus with its own
// unlocked keyring and a scratch home folder, so no real keyring is touched.
TEST(SecretServiceStore, StoresReadsReplacesAndRemovesInARealKeyring) {
  // Must come first: the child runs this same test and would otherwise start a child of its own.
  if (std::getenv("FOLIO_KEYRING_CHILD")) {
    auto store = makeSecretServiceStore();
    auto missing = store->get("folioforge.ai", "anthropic");
    // An absent item is a success with an empty value, not an error.
    ASSERT_TRUE(missing.ok()) << missing.error().detail;
    EXPECT_FALSE(missing.value().has_value());
    ASSERT_TRUE(store->set("folioforge.ai", "anthropic", "sk-first").ok());
    ASSERT_TRUE(store->set("folioforge.ai", "anthropic", "sk-second").ok());
    // Never removed, so the keyring still holds it when the parent searches the files for it.
    ASSERT_TRUE(store->set("folioforge.ai", "openai", "sk-other").ok());
    EXPECT_EQ(store->get("folioforge.ai", "anthropic").value(), "sk-second");
    // Another program of the desktop sees the same item under the same names.
    ASSERT_EQ(std::system("secret-tool lookup service folioforge.ai account anthropic "
                          "> \"$HOME/looked-up\""),
              0);
    EXPECT_EQ(readAll(fs::path(std::getenv("HOME")) / "looked-up"), "sk-second");
    ASSERT_TRUE(store->remove("folioforge.ai", "anthropic").ok());
    EXPECT_FALSE(store->get("folioforge.ai", "anthropic").value().has_value());
    EXPECT_EQ(store->get("folioforge.ai", "openai").value(), "sk-other");
    // Removing an item that is already gone still succeeds.
    EXPECT_TRUE(store->remove("folioforge.ai", "anthropic").ok());
    return;
  }
  for (const char* tool : {"dbus-run-session", "gnome-keyring-daemon", "secret-tool"}) {
    if (!onPath(tool))
      GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
  }
  std::string pattern = (fs::temp_directory_path() / "folio-keyring-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so `pattern` is the real path from here on.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path home = pattern;
  // Resolved here because in the shell the link would name another program. The full path also
  // survives the `cd` in the command.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string command =
      "cd '" + home.string() + "' && env HOME='" + home.string() + "' XDG_DATA_HOME='" +
      (home / "data").string() + "' XDG_RUNTIME_DIR='" + home.string() +
      "' FOLIO_KEYRING_CHILD=1 dbus-run-session -- sh -c 'printf keyring | "
      "gnome-keyring-daemon --unlock --components=secrets >/dev/null && \"" +
      self +
      "\" --gtest_filter=SecretServiceStore.StoresReadsReplacesAndRemovesInARealKeyring' "
      "> '" +
      (home / "child.log").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = readAll(home / "child.log");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
  // A run in which the filter matched nothing, or the test was skipped, also exits with 0; this
  // line proves that one test passed.
  EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
  // The keyring keeps its items encrypted: the secret is in no file of the scratch home.
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    // These two are written outside the keyring: the lookup's plain output and the child's
    // messages.
    if (entry.is_regular_file() && entry.path().filename() != "looked-up" &&
        entry.path().filename() != "child.log") {
      EXPECT_EQ(readAll(entry.path()).find("sk-other"), std::string::npos) << entry.path();
    }
  }
  fs::remove_all(home);
}
