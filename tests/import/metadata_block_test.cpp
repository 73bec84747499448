/*
 * Checks the YAML block that may open a Markdown file, first as a text split and then through a
 * complete import. splitMetadataBlock separates the credits from the body, and the import tests
 * check that those credits reach the book while the block leaves no trace in the scenes. A block
 * that cannot be read stays in the text and yields one warning. The last test reads a file written
 * by pandoc and is skipped where that tool is not installed.
 */
#include "../storage/storage_test_support.h"

#include "import/metadata_block.h"
#include "import/pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace folio::importing {
namespace {

namespace fs = std::filesystem;
using storage::testing::ScratchDir;
using storage::testing::writeBytes;

// These texts contain the file name, so tests that compare against them have to call their input
// book.md.
const std::string kUnreadable =
    "The metadata block at the top of book.md could not be read; it was imported as text.";
const std::string kNothingKnown = "The metadata block at the top of book.md holds no title, "
                                  "subtitle or author; it was left out of the text.";

TEST(SplitMetadataBlock, Cases) {
  struct Case {
    const char* name;
    std::string text;
    // True when a block was recognised and cut from the text. It is independent of the warning: a
    // mapping without known keys is found and still warns, and an unclosed block is neither found
    // nor warned about.
    bool found;
    std::optional<std::string> title;
    std::optional<std::string> subtitle;
    // Several authors are joined into one string, with commas and a final "and". In the flow list
    // the blank entry is skipped and the entry with fields gives only its name, so four entries
    // yield three authors.
    std::optional<std::string> author;
    std::string body; // "" means the text unchanged
    // Empty means that no warning is expected.
    std::string warning;
  };
  const std::string chapter = "# One\n\nIt was late.\n";
  // To count as a block, the opening rule has to start its line, with nothing but a byte order
  // mark or blank lines before it and no blank line right after it, and a closing line of dashes
  // or dots has to follow. If one of these fails, the text is ordinary Markdown and no warning is
  // given. If all hold but the content is not a YAML mapping, the text is kept with a warning. A
  // block with only a comment is removed silently.
  const Case cases[] = {
      {"string author", "---\ntitle: The Long Road\nauthor: Ann Lee\n---\n" + chapter, true,
       "The Long Road", std::nullopt, "Ann Lee", chapter, ""},
      {"two authors", "---\ntitle: T\nauthor:\n- Ann Lee\n- Bo Ma\n---\n" + chapter, true, "T",
       std::nullopt, "Ann Lee and Bo Ma", chapter, ""},
      {"three authors, one with a name field, flow list",
       "---\nauthor: [{name: Ann Lee, affiliation: X}, Bo Ma, '  ', Cy Po]\n---\n" + chapter, true,
       std::nullopt, std::nullopt, "Ann Lee, Bo Ma and Cy Po", chapter, ""},
      {"subtitle, dots closer, CRLF",
       "---\r\ntitle: 'Night: A Tale'\r\nsubtitle: A Novel\r\n...\r\n" + chapter, true,
       "Night: A Tale", "A Novel", std::nullopt, chapter, ""},
      {"unknown keys ignored",
       "---\nlayout: post\ntitle: T\ntags: [a, b]\ndate: 2024-01-01\nlang: en\n---\n" + chapter,
       true, "T", std::nullopt, std::nullopt, chapter, ""},
      {"values are Markdown",
       "---\ntitle: \"*The Road*\"\nsubtitle: 1984\nauthor: Ann O\\'Lee \\*\n---\n" + chapter, true,
       "The Road", "1984", "Ann O'Lee *", chapter, ""},
      {"folded title", "---\ntitle: >\n  A Long\n  Road\n---\n" + chapter, true, "A Long Road",
       std::nullopt, std::nullopt, chapter, ""},
      {"byte order mark and blank lines first", "\xEF\xBB\xBF\n  \n---\ntitle: T\n---\n" + chapter,
       true, "T", std::nullopt, std::nullopt, chapter, ""},
      {"comment-only block", "---\n# draft\n---\n" + chapter, true, std::nullopt, std::nullopt,
       std::nullopt, chapter, ""},
      {"mapping without title, subtitle or author", "---\nNote: this is a draft.\n---\n" + chapter,
       true, std::nullopt, std::nullopt, std::nullopt, chapter, kNothingKnown},
      {"does not parse", "---\ntitle: [unclosed\nauthor: Ann\n---\n" + chapter, false, std::nullopt,
       std::nullopt, std::nullopt, "", kUnreadable},
      {"not a mapping", "---\n- Ann Lee\n- Bo Ma\n---\n" + chapter, false, std::nullopt,
       std::nullopt, std::nullopt, "", kUnreadable},
      {"prose between two rules", "---\nHe came. She said: \"no\", and left.\n---\n" + chapter,
       false, std::nullopt, std::nullopt, std::nullopt, "", kUnreadable},
      {"no closing line", "---\ntitle: T\nauthor: Ann\n\n" + chapter, false, std::nullopt,
       std::nullopt, std::nullopt, "", ""},
      {"rule followed by a blank line", "---\n\ntitle: T\n---\n" + chapter, false, std::nullopt,
       std::nullopt, std::nullopt, "", ""},
      {"thematic break later in the file", chapter + "\n---\ntitle: T\n---\n", false, std::nullopt,
       std::nullopt, std::nullopt, "", ""},
      {"indented rule", " ---\ntitle: T\n---\n" + chapter, false, std::nullopt, std::nullopt,
       std::nullopt, "", ""},
      {"only a rule", "---", false, std::nullopt, std::nullopt, std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MetadataSplit split = splitMetadataBlock(c.text, "book.md");
    EXPECT_EQ(split.found, c.found);
    EXPECT_EQ(split.metadata.title, c.title);
    EXPECT_EQ(split.metadata.subtitle, c.subtitle);
    EXPECT_EQ(split.metadata.author, c.author);
    // Because an empty body stands for unchanged text, this table cannot describe a file that
    // consists of a block alone; a separate import test does that.
    EXPECT_EQ(split.body, c.body.empty() ? c.text : c.body);
    EXPECT_EQ(split.warning.value_or(""), c.warning);
  }
}

// Replaces the clock of the import, so its timestamps do not vary between runs.
ImportOptions fixedClock() {
  ImportOptions options;
  options.now = [] { return std::string("2024-01-01T00:00:00.000Z"); };
  return options;
}

// Looks at scene content only, not at titles or sections. It is false for a book without scenes,
// so a negative check means little unless the chapters are checked too.
bool anySceneHas(const storage::ImportData& d, const std::string& needle) {
  return std::any_of(d.scenes.begin(), d.scenes.end(), [&](const model::Scene& s) {
    return s.content.find(needle) != std::string::npos;
  });
}

TEST(ImportMetadataBlock, GivesTheBookItsCreditsAndNoText) {
  ScratchDir dir;
  // A title page would otherwise suggest its own heading; the block's title wins.
  writeBytes(dir.path() / "book.md",
             "---\ntitle: The Long Road\nsubtitle: A Novel\nauthor: [Ann Lee, Bo Ma]\n"
             "---\n\n# Title Page\n\n## THE ROAD\n\n# Chapter 1\n\nIt was late.\n\n"
             "# Chapter 2\n\nMorning came.\n");
  const Result<ImportOutcome> outcome = importFiles({dir.path() / "book.md"}, fixedClock());
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  const storage::ImportData& d = outcome.value().data;
  EXPECT_EQ(d.suggestedTitle, "The Long Road");
  EXPECT_EQ(d.subtitle, "A Novel");
  EXPECT_EQ(d.author, "Ann Lee and Bo Ma");
  ASSERT_EQ(d.chapters.size(), 2u);
  // A leftover key or a heading tag in a scene would mean that the block or a heading line was
  // taken for prose.
  EXPECT_FALSE(anySceneHas(d, "title:"));
  EXPECT_FALSE(anySceneHas(d, "<h"));
  // The streamed message is evaluated only when the check fails, and then the list is not empty,
  // so front() has an element to return.
  EXPECT_TRUE(d.warnings.empty()) << d.warnings.front();
}

TEST(ImportMetadataBlock, AFileOfOnlyABlockAddsNoChapter) {
  ScratchDir dir;
  // Nothing remains once the block is cut, yet this is not the "File is empty" error that a blank
  // file causes. The credits still reach the merged book.
  writeBytes(dir.path() / "00-meta.md", "---\ntitle: The Long Road\nauthor: Ann Lee\n---\n");
  writeBytes(dir.path() / "01.md", "# Chapter 1\n\nIt was late.\n");
  const Result<ImportOutcome> outcome =
      importFiles({dir.path() / "00-meta.md", dir.path() / "01.md"}, fixedClock());
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  EXPECT_EQ(outcome.value().data.suggestedTitle, "The Long Road");
  EXPECT_EQ(outcome.value().data.author, "Ann Lee");
  ASSERT_EQ(outcome.value().data.chapters.size(), 1u);
  EXPECT_TRUE(outcome.value().data.warnings.empty()) << outcome.value().data.warnings.front();
}

TEST(ImportMetadataBlock, AnUnreadableBlockStaysTextWithOneWarning) {
  ScratchDir dir;
  writeBytes(dir.path() / "book.md", "---\ntitle: [unclosed\n---\n\n# Chapter 1\n\nIt was late.\n");
  const Result<ImportOutcome> outcome = importFiles({dir.path() / "book.md"}, fixedClock());
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  EXPECT_FALSE(outcome.value().data.suggestedTitle);
  // The broken block has to survive as prose, so nothing the writer typed is lost.
  EXPECT_TRUE(anySceneHas(outcome.value().data, "[unclosed"));
  // Counts this one message, so other warnings would not fail the test but a repeated one would.
  EXPECT_EQ(std::count(outcome.value().data.warnings.begin(), outcome.value().data.warnings.end(),
                       kUnreadable),
            1);
}

bool haveTool(const std::string& name) {
  // Needs a POSIX shell. The name goes into the command unquoted, so pass a single plain word.
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(ImportMetadataBlock, FileWrittenByPandocStandalone) {
  if (!haveTool("pandoc"))
    GTEST_SKIP() << "pandoc is not installed.";
  ScratchDir dir;
  writeBytes(dir.path() / "in.md",
             "# Chapter One\n\nIt was a dark night.\n\n# Chapter Two\n\nMorning came.\n");
  const fs::path out = dir.path() / "book.md";
  // Giving author twice makes pandoc write a list. The author with an apostrophe needs double
  // quotes, and the paths stand in single quotes, so the scratch path must not contain one.
  const std::string command =
      "pandoc -s -f markdown -t markdown -M 'title=Night: A Tale of *Two*' "
      "-M 'subtitle=A Novel' -M \"author=Ann O'Lee\" -M 'author=Bo Ma' -M lang=en -o '" +
      out.string() + "' '" + (dir.path() / "in.md").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // file begins with the rule. Without it, the checks below would not be testing a metadata block.
  ASSERT_EQ(storage::testing::readBytes(out).rfind("---\n", 0), 0u)
      << "pandoc wrote no metadata block";

  const Result<ImportOutcome> outcome = importFiles({out}, fixedClock());
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  const storage::ImportData& d = outcome.value().data;
  // Pandoc takes -M values as literal text, so these asterisks are characters of the title and
  // must come back, unlike the emphasis marks that are stripped from "*The Road*" in the table
  // above.
  EXPECT_EQ(d.suggestedTitle, "Night: A Tale of *Two*");
  EXPECT_EQ(d.subtitle, "A Novel");
  EXPECT_EQ(d.author, "Ann O'Lee and Bo Ma");
  ASSERT_EQ(d.chapters.size(), 2u);
  ASSERT_FALSE(d.scenes.empty());
  EXPECT_EQ(d.scenes[0].content, "<p>It was a dark night.</p>");
  EXPECT_TRUE(d.warnings.empty()) << d.warnings.front();
}

} // namespace
} // namespace folio::importing
