// A full disk during a save: the save fails with a clear error, the previous file stays whole
// and no temporary file is left behind. Runs on a 64 KiB tmpfs, which needs the right to mount.

#include "platform/settings_store.h"
#include "storage/file_system.h"

#include "storage_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>

namespace folio::storage {
namespace {

using ::testing::ElementsAre;
using testing::readBytes;
using testing::ScratchDir;
using testing::treeOf;
using testing::writeBytes;
namespace fs = std::filesystem;

class StorageFullDisk : public ::testing::Test {
protected:
  ScratchDir scratch;
  fs::path disk = scratch / "disk";
  bool mounted = false;

  void SetUp() override {
    fs::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "mounting a small tmpfs is not permitted here (" << std::strerror(errno)
                   << "); the full-disk case needs root or CAP_SYS_ADMIN";
    }
    mounted = true;
  }

  void TearDown() override {
    if (mounted)
      ::umount2(disk.c_str(), MNT_DETACH);
  }

  /// Fills what is left of the disk with one file outside the folders under test.
  void fillDisk() {
    int fd = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::string chunk(1024, 'f');
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    ::close(fd);
  }
};

TEST_F(StorageFullDisk, ProjectSaveFailsCleanlyAndKeepsThePreviousFile) {
  const fs::path project = disk / "novel";
  const std::string previous = "---\nid: s1\ntitle: Arrival\n---\n\nIt was night.\n";
  writeBytes(project / "content/body/one/001--arrival.md", previous);
  fillDisk();

  Status saved = writeFile(project.string(), "content/body/one/001--arrival.md",
                           previous + std::string(16 * 1024, 'x'));
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().code, "disk_full");
  EXPECT_EQ(saved.error().message,
            "Could not write content/body/one/001--arrival.md: the disk is full.");
  EXPECT_EQ(readBytes(project / "content/body/one/001--arrival.md"), previous);
  EXPECT_THAT(treeOf(project / "content/body/one"), ElementsAre("001--arrival.md"));

  // Once there is room again the same save goes through.
  fs::remove(disk / "filler");
  EXPECT_TRUE(
      writeFile(project.string(), "content/body/one/001--arrival.md", previous + "More.\n").ok());
}

TEST_F(StorageFullDisk, SettingsSaveFailsCleanlyAndKeepsThePreviousFile) {
  const fs::path file = disk / "folioforge-settings.json";
  const std::string previous = "{\n  \"theme\": \"dark\"\n}\n";
  writeBytes(file, previous);
  fillDisk();
  {
    SettingsStore store(file);
    store.set("globalOrnaments", std::string(16 * 1024, 'o'));
    Status flushed = store.flush();
    ASSERT_FALSE(flushed.ok());
    EXPECT_EQ(flushed.error().code, "disk_full");
    ASSERT_TRUE(store.lastSaveError().has_value());
    EXPECT_EQ(readBytes(file), previous);
    EXPECT_EQ(store.get("theme"), OrderedJson("dark")) << "the loaded settings stay in memory";
    // Room again: the pending change is saved by the next flush.
    fs::remove(disk / "filler");
    ASSERT_TRUE(store.flush().ok());
    EXPECT_FALSE(store.lastSaveError().has_value());
  }
  auto saved = OrderedJson::parse(readBytes(file));
  EXPECT_EQ(saved["theme"], "dark");
  EXPECT_EQ(saved["globalOrnaments"].get<std::string>().size(), 16u * 1024);
  EXPECT_THAT(treeOf(disk), ElementsAre("folioforge-settings.json"));
}

} // namespace
} // namespace folio::storage
