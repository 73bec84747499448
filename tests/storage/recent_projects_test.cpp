/*
 * Tests the recent-projects list, which lives in a settings store under the key "recentProjects"
 * and is cleaned up when read. The fixture joins a scratch folder, a store and a stepped clock, so
 * the order of entries and their stored times are exact. Paths are normalised on the way in, and
 * an entry's path also serves as the handle for reopening it. Some tests plant raw JSON in the
 * store to check the reading side, and one flushes to disk and reads through a second store.
 */
#include "platform/recent_projects.h"

#include "storage_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace folio::storage {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ScratchDir;
using testing::writeBytes;
namespace fs = std::filesystem;

class SettingsRecentProjects : public ::testing::Test {
protected:
  // Declaration order matters: the settings file lies inside the scratch folder, and recent uses
  // both settings and clock, so each must be built first.
  ScratchDir scratch;
  SettingsStore settings{scratch / "folioforge-settings.json"};
  std::int64_t clock = 1000;
  // The clock advances before it returns, so the first reading is 1010 and no two readings are
  // equal.
  RecentProjects recent{settings, [this] { return clock += 10; }};

  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const auto& p : recent.getRecentProjects())
      out.push_back(p.path);
    return out;
  }
};

TEST_F(SettingsRecentProjects, OneEntryPerNormalisedFolderNewestFirst) {
  recent.addRecentProject("C:\\Books\\Novel\\");
  recent.addRecentProject("/home/a/Other");
  recent.addRecentProject("C:/Books/Novel");
  EXPECT_THAT(paths(), ElementsAre("C:/Books/Novel", "/home/a/Other"));
  EXPECT_EQ(recent.getLastProjectHandle(), "C:/Books/Novel");
  auto stored = settings.get("recentProjects");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->size(), 2u);
  // The third add reads the clock as 1000 + 3 * 10 = 1030. The first entry was replaced, not kept
  // beside the new one, and no title key is written while none is set.
  EXPECT_EQ((*stored)[0], OrderedJson({{"path", "C:/Books/Novel"}, {"lastOpened", 1030}}));
}

TEST_F(SettingsRecentProjects, ASixthProjectPushesTheOldestOut) {
  for (int i = 1; i <= 6; ++i)
    recent.addRecentProject("/books/p" + std::to_string(i));
  EXPECT_THAT(paths(),
              ElementsAre("/books/p6", "/books/p5", "/books/p4", "/books/p3", "/books/p2"));
}

TEST_F(SettingsRecentProjects, ReadingRepairsWhatWasStored) {
  // The two spellings of /books/a merge into the one opened at 70, with its title. Entries with an
  // empty or missing path and the bare string are dropped, and a missing time counts as 0, which
  // sorts last.
  settings.set("recentProjects", OrderedJson::parse(R"([
    {"path": "/books/a/", "lastOpened": 5},
    {"path": "/books/b", "lastOpened": 50, "title": "Bee"},
    {"path": "", "lastOpened": 99},
    {"path": "/books/a", "lastOpened": 70, "title": "Ay"},
    {"lastOpened": 100},
    "garbage",
    {"path": "/books/c"}
  ])"));
  auto list = recent.getRecentProjects();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (RecentProject{"/books/a", 70, "Ay"}));
  EXPECT_EQ(list[1], (RecentProject{"/books/b", 50, "Bee"}));
  EXPECT_EQ(list[2], (RecentProject{"/books/c", 0, std::nullopt}));

  settings.set("recentProjects", "not a list");
  EXPECT_THAT(recent.getRecentProjects(), IsEmpty());
  EXPECT_FALSE(recent.getLastProjectHandle().has_value());
  // Adding to a value that is not a list starts a new list.
  recent.addRecentProject("/books/d");
  EXPECT_THAT(paths(), ElementsAre("/books/d"));
}

TEST_F(SettingsRecentProjects, TitlesAndRemoval) {
  recent.addRecentProject("/books/a");
  recent.addRecentProject("/books/b");
  recent.updateRecentProjectTitle("/books/a/", "The Long Night");
  auto list = recent.getRecentProjects();
  // Project a is still second: setting a title does not count as opening it.
  EXPECT_EQ(list[1].title, "The Long Night");
  EXPECT_FALSE(list[0].title.has_value());
  recent.removeRecentProject("/books/a///");
  EXPECT_THAT(paths(), ElementsAre("/books/b"));
}

TEST_F(SettingsRecentProjects, ReopenNeedsAProjectManifest) {
  const fs::path with = scratch / "with";
  const fs::path without = scratch / "without";
  writeBytes(with / "project.json", "{}");
  fs::create_directories(without);
  recent.addRecentProject("/books/x");

  EXPECT_FALSE(recent.reopenProject(without.string()).has_value());
  EXPECT_FALSE(recent.reopenProject("relative/with").has_value());
  EXPECT_THAT(paths(), ElementsAre("/books/x")) << "a failed reopen leaves the list alone";

  // A successful reopen returns the path without its trailing slash and moves the project to the
  // front, which is why reopenLastProject finds it next.
  EXPECT_EQ(recent.reopenProject(with.string() + "/"), with.string());
  EXPECT_THAT(paths(), ElementsAre(with.string(), "/books/x"));
  EXPECT_EQ(recent.reopenLastProject(), with.string());

  fs::remove(with / "project.json");
  EXPECT_FALSE(recent.reopenLastProject().has_value());
}

TEST_F(SettingsRecentProjects, LastDirectoriesAndCreatingAProjectFolder) {
  EXPECT_FALSE(recent.getLastProjectDirectory().has_value());
  recent.setLastProjectDirectory("C:\\Books\\");
  EXPECT_EQ(recent.getLastProjectDirectory(), "C:/Books");
  recent.setLastImportDirectory("/imports/");
  EXPECT_EQ(recent.getLastImportDirectory(), "/imports");

  auto made = recent.createProjectDirectory((scratch / "new/novel/").string());
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(made.value(), (scratch / "new/novel").string());
  EXPECT_TRUE(fs::is_directory(scratch / "new/novel"));
  EXPECT_EQ(recent.getLastProjectHandle(), made.value());

  EXPECT_FALSE(recent.createProjectDirectory("relative/novel").ok());
  // A regular file stands where a parent folder is needed, so creation has to fail with its own
  // code.
  writeBytes(scratch / "file", "x");
  auto blocked = recent.createProjectDirectory((scratch / "file/novel").string());
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().code, "not_a_directory");
}

TEST_F(SettingsRecentProjects, SurvivesARestart) {
  recent.addRecentProject("/books/a");
  recent.updateRecentProjectTitle("/books/a", "Ay");
  // The second store reads the file, so pending changes must reach the disk first.
  ASSERT_TRUE(settings.flush().ok());
  SettingsStore again(scratch / "folioforge-settings.json");
  RecentProjects reread(again);
  auto list = reread.getRecentProjects();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].title, "Ay");
}

} // namespace
} // namespace folio::storage
