/*
 * Checks how manuscript files get from disk into an import, from decoding bytes to a complete run
 * over several files. The early tests take the stages one at a time: decodeText, ingestFiles, the
 * folder scan and the collecting of pictures. The last one runs importFiles, where chapter order,
 * picture names and rewritten links have to agree with each other. Each test that needs files
 * builds its own scratch folder, so no state passes between tests.
 */
#include "../storage/storage_test_support.h"

#include "import/ingest.h"
#include "import/pipeline.h"

#include <gtest/gtest.h>

namespace folio::importing {
namespace {

namespace fs = std::filesystem;
using storage::testing::ScratchDir;
using storage::testing::writeBytes;

// The 8 signature bytes followed by 24 zero bytes, 32 in all. The explicit length and the separate
// zero string matter, since a plain literal would end at the first zero byte. It holds no real
// image data, yet it has to pass as a picture.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(24, '\0');

TEST(DecodeText, Encodings) {
  struct Case {
    std::string bytes;
    std::string text;
    // Set only when the bytes were read as Windows-1252. Replacement characters in UTF-16 input do
    // not set it.
    bool legacy;
  };
  // Inputs with zero bytes carry an explicit length, or they would be cut short. A byte order mark
  // selects the encoding and is not part of the text. In the surrogate pair, D83D and DE00 combine
  // to U+1F600, which is F0 9F 98 80 in UTF-8. Without a mark, bytes that are not valid UTF-8 fall
  // back to Windows-1252, where 80 is the euro sign and 81 is unassigned, so it becomes U+FFFD.
  const Case cases[] = {
      {"plain caf\xC3\xA9", "plain caf\xC3\xA9", false},
      {"\xEF\xBB\xBFwith bom", "with bom", false},
      {std::string("\xFF\xFEH\0i\0", 6), "Hi", false},
      {std::string("\xFE\xFF\0H\0i", 6), "Hi", false},
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80", false}, // a surrogate pair
      {std::string("\xFF\xFE\x00\xD8X\0", 6), "\xEF\xBF\xBDX", false},         // a lone surrogate
      {std::string("\xFF\xFEH", 3), "\xEF\xBF\xBD", false},                    // an odd byte
      {"caf\xE9 \x93quoted\x94 \x80", "caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC",
       true},
      {"hole \x81", "hole \xEF\xBF\xBD", true},
  };
  for (const Case& c : cases) {
    bool legacy = false;
    EXPECT_EQ(decodeText(c.bytes, legacy), c.text);
    EXPECT_EQ(legacy, c.legacy);
  }
}

TEST(IngestFiles, TextFilesAndFailures) {
  ScratchDir dir;
  writeBytes(dir.path() / "a.MD", "# One\n\nText.");
  writeBytes(dir.path() / "old.txt", "caf\xE9");
  // Four bytes long but only whitespace, which still counts as empty.
  writeBytes(dir.path() / "blank.md", " \n\t\n");
  Result<std::vector<IngestedFile>> ok = ingestFiles({dir.path() / "a.MD", dir.path() / "old.txt"});
  ASSERT_TRUE(ok.ok()) << ok.error().message;
  ASSERT_EQ(ok.value().size(), 2u);
  // The extension is lowercased and has no dot, while the file name keeps its spelling.
  EXPECT_EQ(ok.value()[0].extension, "md");
  EXPECT_EQ(ok.value()[0].filename, "a.MD");
  EXPECT_EQ(ok.value()[1].content, "caf\xC3\xA9");
  ASSERT_EQ(ok.value()[1].warnings.size(), 1u);
  EXPECT_EQ(ok.value()[1].warnings[0], "old.txt is not UTF-8 text; it was read as Windows-1252.");

  // One bad file fails the whole call, although a.MD is readable, and the message gives the bare
  // name without the folder.
  EXPECT_EQ(ingestFiles({dir.path() / "a.MD", dir.path() / "blank.md"}).error().message,
            "File is empty: blank.md");
  EXPECT_EQ(ingestFiles({dir.path() / "missing.md"}).error().message, "Could not read missing.md.");
}

TEST(CollectManuscriptFiles, WalksTheFolder) {
  ScratchDir dir;
  const fs::path root = dir.path() / "book";
  writeBytes(root / "b.md", "b");
  writeBytes(root / "A.MARKDOWN", "a");
  writeBytes(root / "notes.txt", "skipped");
  writeBytes(root / ".hidden.md", "skipped");
  writeBytes(root / ".drafts" / "x.md", "skipped");
  writeBytes(root / "sub" / "c.Docx", "c");
  writeBytes(root / "sub" / "deeper" / "d.epub", "d");
  writeBytes(dir.path() / "elsewhere" / "outside.md", "outside");
  // A linked folder must not be entered, so outside.md may not show up in the scan.
  fs::create_directory_symlink(dir.path() / "elsewhere", root / "linked");

  const Result<std::vector<fs::path>> scan = collectManuscriptFiles(root);
  ASSERT_TRUE(scan.ok());
  std::vector<std::string> names;
  for (const fs::path& p : scan.value())
    names.push_back(fs::relative(p, root).string());
  // Compared without sorting, so the order of the scan is part of the contract. Extensions match
  // in any case, and .txt is skipped here although ingestFiles accepts it when named directly.
  EXPECT_EQ(names,
            (std::vector<std::string>{"A.MARKDOWN", "b.md", "sub/c.Docx", "sub/deeper/d.epub"}));

  // A missing folder is an error, whereas an existing one without manuscripts succeeds with a
  // warning.
  EXPECT_FALSE(collectManuscriptFiles(dir.path() / "nope").ok());
}

TEST(ImportFolder, EmptyFolderWarnsOnce) {
  ScratchDir dir;
  writeBytes(dir.path() / "notes.txt", "not collected");
  const Result<ImportOutcome> outcome = importFolder(dir.path());
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.value().data.warnings, std::vector<std::string>{kNoFilesInFolder});
  EXPECT_EQ(outcome.value().summary.chapters, 0);
}

TEST(CollectMarkdownImages, OnlyPicturesInsideTheFolder) {
  ScratchDir dir;
  const fs::path book = dir.path() / "book";
  writeBytes(book / "img" / "map.png", kPng);
  writeBytes(book / "fake.png", "not a picture");
  // Holds valid picture bytes, so only its place outside the book folder can keep it out.
  writeBytes(dir.path() / "secret.png", kPng);
  writeBytes(book / "notes.txt", "text");
  const std::string md =
      "![Map](img/map.png) again ![x](./img/map.png \"t\")\n![a](../secret.png) ![b](fake.png) "
      "![c](notes.txt) ![d](https://example.com/x.png) ![e](missing.png)";
  const MarkdownImages collected = collectMarkdownImages(md, book);
  const std::vector<storage::ImportImage>& images = collected.images;
  // Both spellings of the map path lead to one stored picture, and the second link keeps its
  // title. Links that are not collected stay exactly as written.
  EXPECT_EQ(
      collected.markdown,
      "![Map](assets/images/map.png) again ![x](assets/images/map.png \"t\")\n![a](../secret.png) "
      "![b](fake.png) ![c](notes.txt) ![d](https://example.com/x.png) ![e](missing.png)");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].fileName, "map.png");
  EXPECT_EQ(images[0].bytes, kPng);
  // Five links are left alone but only four warnings are expected, so one of them is passed over
  // silently.
  EXPECT_EQ(collected.warnings.size(), 4u);
}

TEST(ImportFiles, WholeRunOverFiles) {
  ScratchDir dir;
  writeBytes(dir.path() / "one.md",
             "## THE LONG ROAD\n\nby Ann Lee\n\n# Chapter 12: Late\n\nIT WAS LATE when "
             "Ann came.\n\n![map](pics/map.png)\n");
  writeBytes(dir.path() / "pics" / "map.png", kPng);
  writeBytes(dir.path() / "two" / "two.md",
             "# Chapter 2: Early\n\nEarly words -- here.\n\n![m](map.png)");
  // Same file name as the first picture but different bytes, so the two cannot share one stored
  // file.
  writeBytes(dir.path() / "two" / "map.png", kPng + "different");
  ImportOptions options;
  options.now = [] { return std::string("2024-01-01T00:00:00.000Z"); };
  const Result<ImportOutcome> outcome =
      importFiles({dir.path() / "one.md", dir.path() / "two" / "two.md"}, options);
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  const storage::ImportData& d = outcome.value().data;
  // Chapter 2 comes from the second file and still sorts before Chapter 12. Pictures keep the
  // order of the files, so the first scene links to map-2.png and the second to map.png.
  ASSERT_EQ(d.chapters.size(), 2u);
  EXPECT_EQ(d.chapters[0].title, "Early");
  EXPECT_EQ(d.chapters[1].title, "Late");
  EXPECT_EQ(d.author, "Ann Lee");
  EXPECT_EQ(d.suggestedTitle, "THE LONG ROAD");
  ASSERT_EQ(d.images.size(), 2u);
  EXPECT_EQ(d.images[0].fileName, "map.png");
  EXPECT_EQ(d.images[1].fileName, "map-2.png");
  // The double hyphen and the spaces around it become a single em dash.
  EXPECT_NE(d.scenes[0].content.find("Early words\u2014here."), std::string::npos);
  EXPECT_NE(d.scenes[0].content.find("assets/images/map-2.png"), std::string::npos);
  EXPECT_NE(d.scenes[1].content.find("It was late when Ann came."), std::string::npos);
  EXPECT_NE(d.scenes[1].content.find("assets/images/map.png"), std::string::npos);
  EXPECT_EQ(outcome.value().summary.chapters, 2);
  EXPECT_EQ(outcome.value().summary.frontMatter, 1);
  // Front matter counts towards the total as well as the scenes.
  EXPECT_EQ(outcome.value().summary.wordCount,
            d.scenes[0].wordCount + d.scenes[1].wordCount + d.frontMatter[0].wordCount);
  for (const model::Scene& s : d.scenes)
    EXPECT_EQ(s.createdAt, "2024-01-01T00:00:00.000Z");

  const Result<ImportOutcome> failed = importFiles({dir.path() / "one.md", dir.path() / "gone.md"});
  EXPECT_EQ(failed.error().message, "Could not read gone.md.");
}

} // namespace
} // namespace folio::importing
