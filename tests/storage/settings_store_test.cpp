/*
 * Drives a settings store against a JSON file in a scratch folder and compares what the store
 * answers with what reaches the disk. A test seeds the file or leaves it missing, builds a store
 * on its path, changes keys, then waits for the background save, calls flush, or lets the
 * destructor write. Tests about timing pass two durations, a quiet period and an upper limit on
 * postponing. The last test checks how the data folder is picked from environment variables, which
 * belong to the whole process and are therefore put back afterwards.
 */
#include "platform/data_directory.h"
#include "platform/settings_store.h"

#include "storage_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace folio::storage {
namespace {

using ::testing::ElementsAre;
using testing::readBytes;
using testing::ScratchDir;
using testing::treeOf;
using testing::writeBytes;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Keys come back in stored order, since OrderedJson keeps insertion order; this lets a test check
// that saving does not reorder the file.
std::vector<std::string> keysOf(const OrderedJson& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items())
    keys.push_back(key);
  return keys;
}

/// Waits until `predicate` holds, for at most `limit`.
template <class F> bool eventually(F predicate, std::chrono::milliseconds limit = 5s) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (predicate())
      return true;
    std::this_thread::sleep_for(5ms);
  }
  // One last look after the deadline, so a condition that became true during the final sleep still
  // counts.
  return predicate();
}

class Settings : public ::testing::Test {
protected:
  ScratchDir scratch;
  // Just a path: the fixture creates no file here, so a test that does not seed it starts with a
  // missing file.
  fs::path file = scratch / "folioforge-settings.json";
};

TEST_F(Settings, FileNameFollowsTheBuildPrefix) {
  EXPECT_EQ(settingsFileName(), "folioforge-settings.json");
}

TEST_F(Settings, ChangesAreSavedInTheBackgroundAndUnknownKeysKept) {
  writeBytes(file, R"({"zeta": {"kept": [1, 2]}, "theme": "light", "alpha": true})");
  {
    SettingsStore store(file, {50ms, 500ms});
    EXPECT_EQ(store.get("theme"), OrderedJson("light"));
    EXPECT_FALSE(store.get("missing").has_value());
    store.set("theme", "dark");
    store.set("editorWidth", 720);
    EXPECT_EQ(store.get("theme"), OrderedJson("dark")) << "the cache answers at once";
    // The width is the last change made, so once 720 is on disk the earlier theme change must be
    // there too.
    ASSERT_TRUE(eventually([&] { return readBytes(file).find("720") != std::string::npos; }));
    auto saved = OrderedJson::parse(readBytes(file));
    // A changed key keeps its place and a new key goes to the end.
    EXPECT_THAT(keysOf(saved), ElementsAre("zeta", "theme", "alpha", "editorWidth"));
    EXPECT_EQ(saved["zeta"], OrderedJson({{"kept", {1, 2}}}));
    EXPECT_EQ(saved["theme"], "dark");
    EXPECT_TRUE(readBytes(file).starts_with("{\n  \"zeta\": {\n    \"kept\": ["))
        << readBytes(file);
    // The result tells whether the key was there, so removing it a second time gives false.
    EXPECT_TRUE(store.remove("alpha"));
    EXPECT_FALSE(store.remove("alpha"));
  }
  // The destructor saved the removal.
  EXPECT_THAT(keysOf(OrderedJson::parse(readBytes(file))),
              ElementsAre("zeta", "theme", "editorWidth"));
  // A listing of the whole folder also shows that saving leaves no helper files behind.
  EXPECT_THAT(treeOf(scratch.path()), ElementsAre("folioforge-settings.json"));
}

TEST_F(Settings, ABurstOfChangesIsSavedOnceItEnds) {
  SettingsStore store(file, {200ms, 5s});
  for (int i = 0; i < 20; ++i)
    store.set("editorWidth", i);
  // 60 ms is well short of the 200 ms quiet period, so no save is due yet. The one that follows
  // holds 19, the last value of the loop.
  std::this_thread::sleep_for(60ms);
  EXPECT_FALSE(fs::exists(file)) << "still waiting for the burst to end";
  ASSERT_TRUE(eventually([&] { return fs::exists(file); }));
  EXPECT_EQ(OrderedJson::parse(readBytes(file))["editorWidth"], 19);
}

TEST_F(Settings, MaxDelayBoundsAContinuousStream) {
  // A change arrives about every 10 ms, so the 100 ms quiet period never passes and the 300 ms
  // limit has to force the save. All 200 rounds would sleep for at least 2 s, which is more than
  // the 1500 ms allowed below.
  SettingsStore store(file, {100ms, 300ms});
  auto start = std::chrono::steady_clock::now();
  bool written = false;
  for (int i = 0; i < 200 && !written; ++i) {
    store.set("editorWidth", i);
    std::this_thread::sleep_for(10ms);
    written = fs::exists(file);
  }
  EXPECT_TRUE(written);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
}

TEST_F(Settings, AMissingFileStartsEmptyAndNothingIsWrittenWithoutChanges) {
  {
    SettingsStore store(file);
    EXPECT_EQ(store.snapshot(), OrderedJson::object());
    // Flushing with nothing pending succeeds and still creates no file.
    EXPECT_TRUE(store.flush().ok());
  }
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(Settings, AnUnusableFileIsSetAsideNeverOverwritten) {
  // Three ways to be unusable: broken syntax, valid JSON whose root is an array, and a string
  // holding a byte that is not valid UTF-8.
  const std::string cases[] = {"{\"theme\": \"dark\",,", "[\"not\", \"an object\"]",
                               "{\"theme\": \"\xff\"}"};
  for (const std::string& bad : cases) {
    ScratchDir dir;
    const fs::path f = dir / "folioforge-settings.json";
    writeBytes(f, bad);
    {
      SettingsStore store(f);
      EXPECT_EQ(store.snapshot(), OrderedJson::object()) << bad;
      EXPECT_EQ(readBytes(f), bad) << "reading alone changes nothing";
      store.set("theme", "light");
      ASSERT_TRUE(store.flush().ok());
      // The old bytes move to a new name when the first change is saved, not when the file is
      // read.
      auto aside = store.setAsideFile();
      ASSERT_TRUE(aside.has_value());
      EXPECT_EQ(readBytes(*aside), bad);
      EXPECT_TRUE(aside->filename().string().starts_with("folioforge-settings.json.unreadable-"));
    }
    EXPECT_EQ(OrderedJson::parse(readBytes(f)), OrderedJson({{"theme", "light"}}));
  }
}

TEST_F(Settings, ConcurrentUseFromSeveralThreads) {
  SettingsStore store(file, {5ms, 20ms});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // Each thread writes its own key and reads its neighbour's, so the final value of each key
        // is 199 however the threads interleave.
        store.set("k" + std::to_string(t), i);
        (void)store.get("k" + std::to_string((t + 1) % 4));
      }
    });
  }
  for (auto& th : threads)
    th.join();
  ASSERT_TRUE(store.flush().ok());
  auto saved = OrderedJson::parse(readBytes(file));
  for (int t = 0; t < 4; ++t)
    EXPECT_EQ(saved["k" + std::to_string(t)], 199);
}

// Restores one environment variable on scope exit, unsetting it if it was not set before. The name
// is kept as a pointer, so it must outlive the guard; string literals do.
class EnvironmentGuard {
public:
  explicit EnvironmentGuard(const char* name) : name_(name) {
    if (const char* v = std::getenv(name))
      old_ = v;
  }
  ~EnvironmentGuard() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SettingsDataDirectory, EnvironmentOverridesThePlatformConvention) {
  EnvironmentGuard data("FOLIOFORGE_DATA_DIR"), xdg("XDG_DATA_HOME"), home("HOME");
  ScratchDir scratch;

  ::setenv("FOLIOFORGE_DATA_DIR", (scratch / "override/").c_str(), 1);
  // The trailing slash of the variable is dropped, and the folder is used as given, with no
  // application name added.
  EXPECT_EQ(applicationDataDirectory(), scratch / "override");
  EXPECT_TRUE(fs::is_directory(scratch / "override")) << "created on first use";

  ::unsetenv("FOLIOFORGE_DATA_DIR");
  ::setenv("XDG_DATA_HOME", (scratch / "xdg").c_str(), 1);
  // Unlike the override, this base folder is shared between programs, so the application name is
  // appended.
  EXPECT_EQ(applicationDataDirectory(), scratch / "xdg/Folioforge");

  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  ::setenv("HOME", (scratch / "home").c_str(), 1);
  // A relative XDG_DATA_HOME is passed over and the path is built from HOME, just as when the
  // variable is unset.
  EXPECT_EQ(applicationDataDirectory(), scratch / "home/.local/share/Folioforge");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(applicationDataDirectory(), scratch / "home/.local/share/Folioforge");
}

} // namespace
} // namespace folio::storage
