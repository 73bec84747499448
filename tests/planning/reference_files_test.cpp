// Characters and locations on disk: a merged duplicate's file stays until its primary is
// written and no other record takes its name meanwhile; a protected file keeps its bytes.

#include "../storage/storage_test_support.h"

#include "planning/reference_files.h"

#include <gtest/gtest.h>

namespace folio::planning {
namespace {

namespace fs = std::filesystem;
using storage::testing::readBytes;
using storage::testing::ScratchDir;
using storage::testing::writeBytes;

class ReferenceFilesTest : public ::testing::Test {
protected:
  ReferenceFilesTest() {
    fs::create_directories(scratch.path() / kCharactersFolder);
    folder.root = fs::canonical(scratch.path());
  }

  void put(const std::string& rel, const std::string& json) {
    writeBytes(folder.root / rel, json);
    folder.sideFiles.push_back(
        {storage::SideKind::Character, rel, storage::OrderedJson::parse(json), false});
  }

  ScratchDir scratch;
  storage::ProjectFolder folder;
  CharacterStore store;
};

TEST_F(ReferenceFilesTest, AMergedFileGoesWithThePrimaryWriteAndKeepsItsNameFromNewcomers) {
  put("reference/characters/elizabeth.json", R"({"id":"p","name":"Elizabeth"})");
  put("reference/characters/liz.json", R"({"id":"d","name":"Liz","aliases":["Elizabeth"]})");
  store.loadCharacters(takeReferenceRecords(folder, storage::SideKind::Character).records);
  EXPECT_TRUE(folder.sideFiles.empty());
  ASSERT_TRUE(store.mergeCharacter("p", "d").ok());
  const std::string newcomer = store.addCharacter("Liz");

  const ReferenceSave saved = saveCharacters(store, folder, false);
  ASSERT_TRUE(saved.ok()) << saved.error->message;
  EXPECT_EQ(saved.removed, std::vector<std::string>{"reference/characters/liz.json"});
  EXPECT_EQ(store.pathOf(newcomer), "reference/characters/liz-2.json");
  EXPECT_FALSE(fs::exists(folder.root / "reference/characters/liz.json"));
  const auto primary =
      storage::OrderedJson::parse(readBytes(folder.root / "reference/characters/elizabeth.json"));
  EXPECT_EQ(primary["aliases"], storage::OrderedJson::parse(R"(["Liz"])"));
  EXPECT_FALSE(store.isDirty());
}

TEST_F(ReferenceFilesTest, ProtectedFilesAreNeitherWrittenOverNorTaken) {
  writeBytes(folder.root / "reference/characters/anna.json", "{ broken");
  folder.protectedPaths.insert("reference/characters/anna.json");
  store.addCharacter("Anna");
  ASSERT_TRUE(saveCharacters(store, folder, false).ok());
  EXPECT_EQ(readBytes(folder.root / "reference/characters/anna.json"), "{ broken");
  EXPECT_TRUE(fs::exists(folder.root / "reference/characters/anna-2.json"));
}

TEST_F(ReferenceFilesTest, TheScopeDecidesTheFolderAndSharedFilesAreNeverForkedOrOverwritten) {
  ScratchDir seriesDir;
  folder.seriesRoot = fs::canonical(seriesDir.path());
  const fs::path shared = folder.seriesRoot / kCharactersFolder;
  writeBytes(folder.seriesRoot / "series.json", "{}");
  // The book's own copy of a series record (it won at load), and a name another book uses.
  writeBytes(shared / "ada-old.json", R"({"id":"a","name":"Ada","scope":"series"})");
  writeBytes(shared / "bob.json", R"({"id":"other-book","name":"Bob","scope":"series"})");
  put("reference/characters/ada.json", R"({"id":"a","name":"Ada","scope":"series"})");
  put("reference/characters/bob.json", R"({"id":"b","name":"Bob"})");
  store.loadCharacters(takeReferenceRecords(folder, storage::SideKind::Character).records);
  store.markDirty("a"); // edited
  ASSERT_TRUE(store.shareWithSeries("b"));
  const std::string hostile = store.addCharacter("../../series");
  ASSERT_TRUE(store.shareWithSeries(hostile));

  const ReferenceSave saved = saveCharacters(store, folder, false);
  ASSERT_TRUE(saved.ok()) << saved.error->message;
  // Ada replaces the shared file of her id (under the name her rule gives); Bob takes a name of his
  // own; both leave the book.
  EXPECT_EQ(store.pathOf("a"), "reference/characters/ada.json");
  EXPECT_FALSE(fs::exists(shared / "ada-old.json"));
  EXPECT_EQ(store.pathOf("b"), "reference/characters/bob-2.json");
  EXPECT_TRUE(store.find("a")->series);
  EXPECT_FALSE(fs::exists(folder.root / "reference/characters/ada.json"));
  EXPECT_FALSE(fs::exists(folder.root / "reference/characters/bob.json"));
  EXPECT_EQ(storage::OrderedJson::parse(readBytes(shared / "bob.json"))["id"], "other-book");
  // The name cannot lead out of the series' record folder.
  ASSERT_TRUE(store.pathOf(hostile));
  EXPECT_EQ(store.pathOf(hostile)->rfind("reference/characters/", 0), 0u);
  EXPECT_EQ(store.pathOf(hostile)->find(".."), std::string::npos);
  EXPECT_EQ(readBytes(folder.seriesRoot / "series.json"), "{}");
  EXPECT_FALSE(store.isDirty());
}

} // namespace
} // namespace folio::planning
