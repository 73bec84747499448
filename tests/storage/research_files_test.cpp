// Research files: copied under a time-stamped, sanitised name, numbered on a clash and never
// written over; a stored name from an item file leads only into assets/research.

#include "storage/assets.h"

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

TEST(ResearchNames, SanitisedLikeImageNamesWithAnyExtension) {
  // Both slash kinds separate folders, so only the last part of a path survives, as in odd.ex/t
  // giving t. Forbidden and control characters each become a hyphen, and leading dots and trailing
  // dots or spaces go. Only the last extension is lowercased, and a name with nothing left becomes
  // "file".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Harbour Plan.PDF", "Harbour Plan.pdf"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\me\\notes.txt", "notes.txt"},
      {"a<b>:c\"d|e?f*g.html", "a-b--c-d-e-f-g.html"},
      {"...hidden.md", "hidden.md"},
      {"trailing. . .", "trailing"},
      {"archive.tar.GZ", "archive.tar.gz"},
      {"noext", "noext"},
      {".", "file"},
      {std::string("bad\x01name\x7f.txt"), "bad-name-.txt"},
      {"odd.ex/t", "t"},
  };
  for (const auto& [input, expected] : cases) {
    auto name = sanitizeAttachmentName(input);
    ASSERT_TRUE(name.ok()) << input;
    EXPECT_EQ(name.value(), expected) << input;
  }
}

class ResearchFiles : public ::testing::Test {
protected:
  ScratchDir scratch;
  fs::path project = scratch / "novel";
  void SetUp() override { fs::create_directories(project); }
};

TEST_F(ResearchFiles, TimeStampedNumberedAndNeverWrittenOver) {
  auto first = addResearchFile(project.string(), "/home/a/Tide Tables.pdf", "one", 1700);
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_EQ(first.value(), "1700-Tide Tables.pdf");
  auto second = addResearchFile(project.string(), "Tide Tables.pdf", "two", 1700);
  ASSERT_TRUE(second.ok());
  // The number goes before the extension, so the file keeps its type.
  EXPECT_EQ(second.value(), "1700-Tide Tables-2.pdf");
  auto bare = addResearchFile(project.string(), "README", "three", 1700);
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(bare.value(), "1700-README");
  EXPECT_EQ(readBytes(project / "assets/research/1700-Tide Tables.pdf"), "one");
  EXPECT_EQ(readBytes(project / "assets/research/1700-Tide Tables-2.pdf"), "two");
  // The -2 file comes first because a hyphen sorts before a full stop.
  EXPECT_THAT(treeOf(project / "assets/research"),
              ElementsAre("1700-README", "1700-Tide Tables-2.pdf", "1700-Tide Tables.pdf"));
}

TEST_F(ResearchFiles, AResearchFolderLinkedOutsideIsRefused) {
  fs::create_directories(scratch / "outside");
  fs::create_directories(project / "assets");
  // The link makes assets/research look like a normal folder while its target lies outside the
  // project.
  fs::create_directory_symlink(scratch / "outside", project / "assets/research");
  EXPECT_FALSE(addResearchFile(project.string(), "x.txt", "x", 1).ok());
  // Shows that the refusal came before any byte was written through the link.
  EXPECT_TRUE(fs::is_empty(scratch / "outside"));
}

TEST_F(ResearchFiles, StoredNamesAreConfined) {
  writeBytes(project / "assets/research/1-a.pdf", "pdf");
  // Gives ../../project.json a real target, since two levels up from assets/research is the
  // project folder. Its refusal therefore cannot be put down to a missing file.
  writeBytes(project / "project.json", "{}");
  auto fine = resolveResearchFile(project.string(), "1-a.pdf");
  ASSERT_TRUE(fine.ok());
  // Both sides are made canonical so that a temp folder reached through a link still compares
  // equal.
  EXPECT_EQ(fs::canonical(fine.value().path), fs::canonical(project / "assets/research/1-a.pdf"));
  for (const char* hostile :
       {"../../project.json", "/etc/passwd", "..", "", ".hidden", "a/b.pdf", "..\\project.json"}) {
    EXPECT_FALSE(resolveResearchFile(project.string(), hostile).ok()) << hostile;
  }
}

} // namespace
} // namespace folio::storage
