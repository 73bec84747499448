#include "storage/file_io.h"
#include "storage/temp_sweep.h"
#include "storage/transaction.h"

#include "storage_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace folio::storage {
namespace {

using ::testing::ElementsAre;
using testing::readBytes;
using testing::ScratchDir;
using testing::treeOf;
using testing::writeBytes;
namespace fs = std::filesystem;

class Transactions : public ::testing::Test {
protected:
  ScratchDir scratch;
  fs::path project = scratch / "novel";
  std::string dir = project.string();
  // Only a path; nothing creates the file until a transaction begins or a test writes it by hand.
  fs::path marker = project / "folioforge-txn.json";
  OrderedJson metadata = {{"operation", "deleteChapter"}, {"chapterIdSuffix", "x1y2z3"}};

  void SetUp() override { fs::create_directories(project); }
};

TEST_F(Transactions, CompletedOperationLeavesNoMarker) {
  bool sawMarker = false;
  Status done = withTransaction(dir, metadata, [&] {
    // Looks from inside the operation, the only moment at which the marker of a successful
    // transaction can be seen.
    sawMarker = fs::exists(marker);
    return writeFile(dir, "content/body/one/001--a.md", "a");
  });
  ASSERT_TRUE(done.ok());
  EXPECT_TRUE(sawMarker) << "the marker is on disk while the operation runs";
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_FALSE(readInterruptedTransaction(dir).has_value());
}

TEST_F(Transactions, FailedOperationLeavesTheMarkerForTheNextOpen) {
  Status failed = withTransaction(dir, metadata, [&] {
    return Status(Error{codes::kDiskFull, "Could not write x: the disk is full.", ""});
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().code, "disk_full");

  // startedAt first, then the caller's details, two-space indentation.
  const std::string text = readBytes(marker);
  EXPECT_TRUE(text.starts_with("{\n  \"startedAt\": \"")) << text;
  auto found = readInterruptedTransaction(dir);
  ASSERT_TRUE(found.has_value());
  std::vector<std::string> keys;
  for (const auto& [key, value] : found->items())
    keys.push_back(key);
  EXPECT_THAT(keys, ElementsAre("startedAt", "operation", "chapterIdSuffix"));
  EXPECT_EQ((*found)["operation"], "deleteChapter");
  EXPECT_EQ((*found)["startedAt"].get<std::string>().size(), 24u);

  // The next completed transaction replaces and removes it; clearing removes it as well.
  ASSERT_TRUE(withTransaction(dir, {{"operation", "deletePart"}}, [] { return Status(); }).ok());
  EXPECT_FALSE(fs::exists(marker));
  ASSERT_TRUE(beginTransaction(dir, metadata).ok());
  ASSERT_TRUE(clearInterruptedTransaction(dir).ok());
  EXPECT_FALSE(readInterruptedTransaction(dir).has_value());
  EXPECT_TRUE(clearInterruptedTransaction(dir).ok()) << "nothing to clear is fine";
}

TEST_F(Transactions, ThrowingOperationLeavesTheMarker) {
  // The return type is spelled out because a lambda that only throws would otherwise be deduced as
  // returning void, which gives no Status. The exception passes through to the caller.
  EXPECT_THROW(withTransaction(dir, metadata, []() -> Status { throw std::runtime_error("boom"); }),
               std::runtime_error);
  EXPECT_TRUE(fs::exists(marker));
}

TEST_F(Transactions, WithoutAProjectTheOperationRunsUnmarked) {
  int runs = 0;
  // An empty project path means there is nowhere to put a marker; the operation still runs,
  // exactly once, and its status is returned.
  ASSERT_TRUE(withTransaction("", metadata, [&] {
                ++runs;
                return Status();
              }).ok());
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(Transactions, OperationDoesNotRunWhenTheMarkerCannotBeWritten) {
  int runs = 0;
  // The project folder does not exist, so the marker cannot be written. The operation must then
  // not start, since a break-off would leave no trace.
  Status s = withTransaction((scratch / "missing").string(), metadata, [&] {
    ++runs;
    return Status();
  });
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(runs, 0);
}

TEST_F(Transactions, AnUnreadableMarkerStillReportsAnInterruption) {
  // Three kinds of damage: JSON cut off midway, valid JSON that is an array and not an object, and
  // bytes that are not UTF-8.
  for (std::string bad :
       {std::string("{\"operation\": "), std::string("[1, 2]"), std::string("\xff\xfe")}) {
    writeBytes(marker, bad);
    auto found = readInterruptedTransaction(dir);
    ASSERT_TRUE(found.has_value()) << bad;
    // An empty object means "interrupted, details unknown". It must stay distinct from no value,
    // which means no interruption, as for the missing folder below.
    EXPECT_EQ(*found, OrderedJson::object());
    EXPECT_EQ(readBytes(marker), bad) << "reading changes nothing";
  }
  EXPECT_FALSE(readInterruptedTransaction((scratch / "missing").string()).has_value());
}

// Has no SetUp: writeBytes creates the folders each test needs, and the project folder first
// appears with the first write.
class StorageSweep : public ::testing::Test {
protected:
  ScratchDir scratch;
  fs::path project = scratch / "novel";
  std::string dir = project.string();
};

TEST_F(StorageSweep, RemovesLeftoversInScannedSubtreesOnly) {
  // A crash between writing the temporary file and renaming it: the target keeps its old
  // content and the leftover sits beside it.
  writeBytes(project / "content/body/one/001--a.md", "old");
  writeBytes(project / "content/body/one/001--a.md.ff-tmp-17-k3x9qa", "new, never renamed");
  writeBytes(project / "project.json.ff-tmp-2-abc123", "{");
  // A name ending in plain ".ff-tmp", without the number and random part, counts as a leftover
  // too.
  writeBytes(project / "reference/characters/ann.json.ff-tmp", "x");
  writeBytes(project / "knowledge/chat/chat-1.json.ff-tmp-9-z", "x");
  writeBytes(project / "assets/images/photo.png.ff-tmp-3-q1w2e3", "x");
  writeBytes(project / "snapshots/s1/index.json.ff-tmp-4-aaaaaa", "x");
  writeBytes(project / "nested/deep.md.ff-tmp-5-bbbbbb", "x");
  // Lies within a scanned subtree, yet stays: the sweep does not enter .git.
  writeBytes(project / "content/body/.git/objects.ff-tmp-6-cccccc", "x");
  // The temporary mark stands in the middle of this name and not at its end, so the file must
  // survive.
  writeBytes(project / "content/body/one/notes.ff-tmp.md", "not a leftover");
  fs::create_directories(project / "styles");
  fs::create_directory(project / "styles/dir.ff-tmp-7-dddddd");
  writeBytes(scratch / "elsewhere/z.ff-tmp-8-eeeeee", "x");
  // The link sits inside knowledge, which is scanned, so only a refusal to follow links keeps the
  // file behind it.
  fs::create_directory_symlink(scratch / "elsewhere", project / "knowledge/notebook");

  // The four are the leftovers beside 001--a.md, beside project.json in the root, under
  // reference/characters and under knowledge/chat.
  EXPECT_EQ(cleanupStaleTempFiles(dir), 4u);
  EXPECT_EQ(readBytes(project / "content/body/one/001--a.md"), "old");
  EXPECT_THAT(treeOf(project / "content/body/one"), ElementsAre("001--a.md", "notes.ff-tmp.md"));
  EXPECT_FALSE(fs::exists(project / "project.json.ff-tmp-2-abc123"));
  EXPECT_TRUE(fs::exists(project / "assets/images/photo.png.ff-tmp-3-q1w2e3"));
  EXPECT_TRUE(fs::exists(project / "snapshots/s1/index.json.ff-tmp-4-aaaaaa"));
  EXPECT_TRUE(fs::exists(project / "nested/deep.md.ff-tmp-5-bbbbbb"))
      << "the root is not walked recursively";
  EXPECT_TRUE(fs::exists(project / "content/body/.git/objects.ff-tmp-6-cccccc"));
  EXPECT_TRUE(fs::is_directory(project / "styles/dir.ff-tmp-7-dddddd")) << "only plain files go";
  EXPECT_TRUE(fs::exists(scratch / "elsewhere/z.ff-tmp-8-eeeeee"))
      << "a linked subtree outside is not swept";
  // Nothing that was spared the first time is taken on a second run.
  EXPECT_EQ(cleanupStaleTempFiles(dir), 0u);
}

TEST_F(StorageSweep, CallerChosenSubtreesAndMissingFolders) {
  writeBytes(project / "assets/images/photo.png.ff-tmp-3-q1w2e3", "x");
  writeBytes(project / "content/body/one/001--a.md.ff-tmp-1-a", "x");
  // The given list replaces the default subtrees, so the leftover under content stays and only the
  // photo's counts. An entry that leads out of the project or does not exist adds nothing and does
  // not stop the sweep.
  EXPECT_EQ(cleanupStaleTempFiles(dir, std::vector<std::string>{"assets", "../..", "missing"}), 1u);
  EXPECT_TRUE(fs::exists(project / "content/body/one/001--a.md.ff-tmp-1-a"));
  EXPECT_EQ(cleanupStaleTempFiles((scratch / "missing").string()), 0u);
}

TEST_F(StorageSweep, OpenCheckSweepsThenReportsTheMarker) {
  writeBytes(project / "content/body/one/001--a.md.ff-tmp-1-abcdef", "x");
  writeBytes(project / "folioforge-txn.json",
             "{\"startedAt\": \"2024-05-01T12:00:00.000Z\", \"operation\": \"deletePart\"}");
  // Both findings come from one call, and the marker file is not mistaken for a leftover.
  OpenCheck check = checkProjectOnOpen(dir);
  EXPECT_EQ(check.removedTempFiles, 1u);
  ASSERT_TRUE(check.interruptedTransaction.has_value());
  EXPECT_EQ((*check.interruptedTransaction)["operation"], "deletePart");
}

} // namespace
} // namespace folio::storage
