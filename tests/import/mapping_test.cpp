/*
 * Checks the two steps that turn parsed text into a project. mapToProjectData builds parts,
 * chapters, scenes and sections from a ParsedStructure, and mergeImportData joins the data of one
 * or more files into one ordered book. The tests fill the ParsedStructure by hand, so no file is
 * read, and the merge tests feed on the mapper's own output. Records refer to each other by id,
 * which is why many checks compare ids after a reorder. Smaller tests cover the line matchers,
 * scene metadata and title page credits.
 */
#include "import/mapping.h"
#include "import/merge.h"

#include <gtest/gtest.h>

namespace folio::importing {
namespace {

// Passed in as the import time, so the createdAt checks can compare against a known value.
const std::string kNow = "2024-05-01T12:00:00.000Z";

TEST(SceneMetadata, DateAndLocationLines) {
  struct Case {
    const char* line;
    bool date;
  };
  // A bare year is enough if it is plausible: 1983 passes, 0999 and 2201 do not. A month or season
  // may come first, in any case, abbreviated, or joined by a comma or "of". A weekday, a
  // three-digit day or a decade spoils the match.
  const Case dates[] = {
      {"January 15, 1952", true},
      {"15 March 1990", true},
      {"sept 2001", true},
      {"Spring, 1944", true},
      {"winter of 1812", true},
      {"1983", true},
      {"0999", false},
      {"2201", false},
      {"Tuesday 1983", false},
      {"January 155, 1952", false},
      {"the 1950s", false},
  };
  for (const Case& c : dates)
    EXPECT_EQ(matchDateLine(c.line).has_value(), c.date) << c.line;

  // Place and date may come in either order around a hyphen or an em dash, and a comma inside the
  // place is kept. One side has to be a date, which rules out "Jean-Luc - a man", and the dash
  // needs spaces around it, which rules out "Paris-1944".
  auto ld = matchLocationDateLine("GILMER, TEXAS - JANUARY 1983");
  ASSERT_TRUE(ld);
  EXPECT_EQ(ld->location, "GILMER, TEXAS");
  EXPECT_EQ(ld->date, "JANUARY 1983");
  ld = matchLocationDateLine("1944 \u2014 Paris");
  ASSERT_TRUE(ld);
  EXPECT_EQ(ld->location, "Paris");
  EXPECT_FALSE(matchLocationDateLine("Jean-Luc - a man"));
  EXPECT_FALSE(matchLocationDateLine("Paris-1944"));
}

TEST(SceneMetadata, HeadingLocationDateAndNote) {
  const SceneMetadata m =
      detectSceneMetadata("## GILMER, TEXAS - JANUARY 1983\n(six months earlier)\n\nTHE TRUCK "
                          "STOPPED at Gilmer. Nobody came.",
                          Format::Markdown);
  // The heading was used up as place and date, so no title is left.
  EXPECT_EQ(m.title, "");
  EXPECT_EQ(m.locationName, "GILMER, TEXAS");
  // The bracketed line below the heading is joined to the date with a space and leaves the text.
  EXPECT_EQ(m.timelineDate, "JANUARY 1983 (six months earlier)");
  // Only the opening run of capitals is put into sentence case; words already in mixed case, such
  // as Gilmer, stay as they are.
  EXPECT_EQ(m.cleanedContent, "The truck stopped at Gilmer. Nobody came.");
}

TEST(SceneMetadata, TitleDateAndScanEnd) {
  SceneMetadata m =
      detectSceneMetadata("### _The Letter_\nMay 3, 1920\nShe wrote.\n1999", Format::Markdown);
  EXPECT_EQ(m.title, "The Letter");
  EXPECT_EQ(m.timelineDate, "May 3, 1920");
  // The scan ends at the first line of prose. 1999 has the shape of a date line, but it comes
  // after "She wrote." and so stays in the text.
  EXPECT_EQ(m.cleanedContent, "She wrote.\n1999");

  // Opens with prose, so the scan ends at once and the later note and heading remain part of the
  // scene.
  m = detectSceneMetadata("It rained.\n(later)\n## Not a title", Format::Markdown);
  EXPECT_EQ(m.title, "");
  EXPECT_FALSE(m.timelineDate);
  EXPECT_EQ(m.cleanedContent, "It rained.\n(later)\n## Not a title");
}

TEST(MapToProjectData, ScenesSectionsAndCredits) {
  ParsedStructure s;
  s.parts.push_back({""});
  s.frontMatter.push_back({"title-page", "# THE LONG ROAD\n\nA NOVEL IN PARTS\n\nby\n\nJANE DOE"});
  s.frontMatter.push_back({"preface", "THE WORDS HERE were found.\n\n> a quote"});
  // The third value is an index into parts and the fourth a special chapter type. The first scene
  // is a bare separator and is dropped before numbering, so the real text gets order 0.
  s.chapters.push_back({"Chapter 1", {"* * *", "Real **text** here."}, 0, std::nullopt});
  // Empty like the chapter below, but its type keeps it, together with one scene of 0 words.
  s.chapters.push_back({"", {""}, std::nullopt, "prologue"});
  s.chapters.push_back({"Empty", {""}, std::nullopt, std::nullopt});
  const storage::ImportData d = mapToProjectData(s, Format::Markdown, kNow);

  ASSERT_EQ(d.parts.size(), 1u);
  // A part without a title is named after its position, counted from 1.
  EXPECT_EQ(d.parts[0].title, "Part 1");
  ASSERT_EQ(d.chapters.size(), 2u); // the empty ordinary chapter is dropped
  EXPECT_EQ(d.chapters[0].partId, d.parts[0].id);
  EXPECT_EQ(d.chapters[1].chapterType, "prologue");
  ASSERT_EQ(d.scenes.size(), 2u);
  EXPECT_EQ(d.scenes[0].order, 0);
  EXPECT_EQ(d.scenes[0].content, "<p>Real <strong>text</strong> here.</p>");
  // Counts the words a reader sees: "Real text here." is 3, whatever markup surrounds them.
  EXPECT_EQ(d.scenes[0].wordCount, 3);
  EXPECT_EQ(d.scenes[1].chapterId, d.chapters[1].id);
  EXPECT_EQ(d.scenes[1].wordCount, 0);
  EXPECT_EQ(d.scenes[0].createdAt, kNow);
  EXPECT_EQ(d.chapters[0].createdAt, kNow);

  ASSERT_EQ(d.frontMatter.size(), 2u);
  // A title page keeps its capitals; other sections get sentence case and flat quotations.
  EXPECT_NE(d.frontMatter[0].content.find("THE LONG ROAD"), std::string::npos);
  EXPECT_NE(d.frontMatter[0].content.find("<h1"), std::string::npos);
  EXPECT_NE(d.frontMatter[1].content.find("The words here were found."), std::string::npos);
  EXPECT_EQ(d.frontMatter[1].content.find("<blockquote"), std::string::npos);
  // The credits are recased even though the page itself keeps its capitals. The name is found on
  // the line after a lone "by".
  EXPECT_EQ(d.author, "Jane Doe");
  EXPECT_EQ(d.subtitle, "A Novel In Parts");
}

TEST(MapToProjectData, PictureOnlySceneIsKept) {
  ParsedStructure s;
  // The second scene has no words but holds a picture, so it is kept; the third is only spaces and
  // is dropped.
  s.chapters.push_back(
      {"One", {"Words.", "![](assets/images/map.png)", "   "}, std::nullopt, std::nullopt});
  const storage::ImportData d = mapToProjectData(s, Format::Markdown, kNow);
  ASSERT_EQ(d.scenes.size(), 2u);
  EXPECT_NE(d.scenes[1].content.find("assets/images/map.png"), std::string::npos);
  EXPECT_EQ(d.scenes[1].order, 1);
}

TEST(MapToProjectData, PlainTextParagraphsAreEscaped) {
  ParsedStructure s;
  s.chapters.push_back({"One", {"a < b & c\n\nsecond *not markdown*"}, std::nullopt, std::nullopt});
  const storage::ImportData d = mapToProjectData(s, Format::Plaintext, kNow);
  ASSERT_EQ(d.scenes.size(), 1u);
  // A blank line starts a new paragraph. Special characters are escaped and the asterisks stay,
  // since plain text is not read as Markdown.
  EXPECT_EQ(d.scenes[0].content, "<p>a &lt; b &amp; c</p><p>second *not markdown*</p>");
}

TEST(TitlePageCredits, Forms) {
  struct Case {
    const char* text;
    std::optional<std::string> author;
    std::optional<std::string> subtitle;
  };
  const Case cases[] = {
      {"# Title\nBy Ann Lee", "Ann Lee", std::nullopt},
      {"# Title\n**A Story**\nby Ann Lee", "Ann Lee", "A Story"},
      {"# Title\n2024\nby Ann Lee", "Ann Lee", std::nullopt},
      {"# Title\nCopyright Ann\nby Ann Lee", "Ann Lee", std::nullopt},
      {"# Title\nNo author here", std::nullopt, std::nullopt},
      {"# Title\n_by_\nANN LEE", "Ann Lee", std::nullopt},
  };
  for (const Case& c : cases) {
    const TitlePageCredits credits = readTitlePageCredits(c.text);
    EXPECT_EQ(credits.author, c.author) << c.text;
    EXPECT_EQ(credits.subtitle, c.subtitle) << c.text;
  }
}

// ---- Merging.

storage::ImportData fileWith(const std::vector<std::string>& chapterTitles,
                             const std::string& text = "Words here.") {
  // Each title becomes an ordinary chapter with one scene and no part.
  ParsedStructure s;
  for (const std::string& t : chapterTitles)
    s.chapters.push_back({t, {text}, std::nullopt, std::nullopt});
  return mapToProjectData(s, Format::Markdown, kNow);
}

std::vector<std::string> titles(const storage::ImportData& d) {
  std::vector<std::string> out;
  for (const model::Chapter& c : d.chapters)
    out.push_back(c.title);
  return out;
}

TEST(MergeImportData, NumberedChaptersAcrossFiles) {
  std::vector<storage::ImportData> files;
  files.push_back(fileWith({"Chapter 12: Late"}));
  files.push_back(fileWith({"Interlude of sorts", "Chapter 2: Early"}));
  const storage::ImportData d = mergeImportData(std::move(files));
  // Numbers compare as numbers, so 2 comes before 12, and they order chapters across files. The
  // unnumbered chapter stays in the middle, and the "Chapter N:" prefix is gone from the titles.
  EXPECT_EQ(titles(d), (std::vector<std::string>{"Early", "Interlude of sorts", "Late"}));
  // Scenes travel with their chapters.
  ASSERT_EQ(d.scenes.size(), 3u);
  EXPECT_EQ(d.scenes[0].chapterId, d.chapters[0].id);
  EXPECT_EQ(d.scenes[2].chapterId, d.chapters[2].id);
}

TEST(MergeImportData, NumberingThatRestartsPerPartKeepsOrder) {
  ParsedStructure s;
  s.parts = {{"Part I"}, {"Part II"}};
  s.chapters.push_back({"Chapter 1: A", {"a"}, 0, std::nullopt});
  s.chapters.push_back({"Chapter 2: B", {"b"}, 0, std::nullopt});
  s.chapters.push_back({"Chapter 1: C", {"c"}, 1, std::nullopt});
  s.chapters.push_back({"Chapter 2: D", {"d"}, 1, std::nullopt});
  std::vector<storage::ImportData> files;
  files.push_back(mapToProjectData(s, Format::Markdown, kNow));
  const storage::ImportData d = mergeImportData(std::move(files));
  // The numbers run 1, 2, 1, 2. Sorting them over the whole book would give A, C, B, D and mix the
  // parts, so the given order has to survive.
  EXPECT_EQ(titles(d), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(d.chapters[2].partId, d.parts[1].id);
  // "Part I" holds nothing but its number, so the title ends up empty.
  EXPECT_EQ(d.parts[0].title, "");
}

TEST(MergeImportData, LocationDateChaptersFold) {
  ParsedStructure s;
  s.chapters.push_back({"Chapter 1", {"First.", "Second."}, std::nullopt, std::nullopt});
  // Has no chapter number, only a place and date, so it becomes a scene of the chapter before it.
  s.chapters.push_back({"PARIS - 1942", {"Folded."}, std::nullopt, std::nullopt});
  // Has a number, so it stays a chapter; the place and date move to its scene and leave the title
  // empty.
  s.chapters.push_back({"Chapter 2: LONDON - 1943", {"Third."}, std::nullopt, std::nullopt});
  std::vector<storage::ImportData> files;
  files.push_back(mapToProjectData(s, Format::Markdown, kNow));
  const storage::ImportData d = mergeImportData(std::move(files));
  ASSERT_EQ(d.chapters.size(), 2u);
  EXPECT_EQ(titles(d), (std::vector<std::string>{"", ""}));
  ASSERT_EQ(d.scenes.size(), 4u);
  EXPECT_EQ(d.scenes[2].chapterId, d.chapters[0].id);
  // Follows the chapter's own scenes, which have orders 0 and 1.
  EXPECT_EQ(d.scenes[2].order, 2);
  EXPECT_EQ(d.scenes[2].timelineDate, "1942");
  EXPECT_EQ(d.sceneLocationNames.at(d.scenes[2].id), "PARIS");
  // The folded date also reaches the opening scene of the chapter, while the second scene stays
  // undated.
  EXPECT_EQ(d.scenes[0].timelineDate, "1942");
  EXPECT_FALSE(d.scenes[1].timelineDate);
  EXPECT_EQ(d.scenes[3].timelineDate, "1943");
  EXPECT_EQ(d.sceneLocationNames.at(d.scenes[3].id), "LONDON");
}

TEST(MergeImportData, SectionsSpecialChaptersAndTitle) {
  ParsedStructure a;
  a.frontMatter = {{"preface", "Words."}, {"title-page", "# My Book\n\nby A. Writer"}};
  a.backMatter = {{"about-author", "Bio."}, {"afterword", "After."}};
  a.chapters.push_back({"", {"Ending."}, std::nullopt, "epilogue"});
  a.chapters.push_back({"Middle", {"Middle."}, std::nullopt, std::nullopt});
  ParsedStructure b;
  b.chapters.push_back({"", {"Start."}, std::nullopt, "prologue"});
  b.frontMatter = {{"dedication", "For B."}};
  std::vector<storage::ImportData> files;
  files.push_back(mapToProjectData(a, Format::Markdown, kNow));
  files.push_back(mapToProjectData(b, Format::Markdown, kNow));
  const storage::ImportData d = mergeImportData(std::move(files));
  std::vector<std::string> types;
  for (const model::Section& s : d.frontMatter)
    types.push_back(s.type + ":" + std::to_string(s.order));
  // Sections are ordered by type, not by file: the dedication from the second file lands between
  // two sections of the first. Their order values are then numbered anew from 0.
  EXPECT_EQ(types, (std::vector<std::string>{"title-page:0", "dedication:1", "preface:2"}));
  EXPECT_EQ(d.backMatter[0].type, "afterword");
  EXPECT_EQ(d.backMatter[1].order, 1);
  std::vector<std::string> kinds;
  for (const model::Chapter& c : d.chapters)
    kinds.push_back(c.chapterType);
  // The prologue moves to the front though it came from the last file, and the epilogue to the
  // end. An untyped chapter gets the type "chapter".
  EXPECT_EQ(kinds, (std::vector<std::string>{"prologue", "chapter", "epilogue"}));
  EXPECT_EQ(d.suggestedTitle, "My Book");
  EXPECT_EQ(d.author, "A. Writer");
}

TEST(MergeImportData, ChaptersInheritTheEarlierPart) {
  ParsedStructure s;
  s.parts = {{"Part 1"}};
  s.chapters.push_back({"Before", {"x"}, std::nullopt, std::nullopt});
  s.chapters.push_back({"In", {"y"}, 0, std::nullopt});
  s.chapters.push_back({"After", {"z"}, std::nullopt, std::nullopt});
  std::vector<storage::ImportData> files;
  files.push_back(mapToProjectData(s, Format::Markdown, kNow));
  const storage::ImportData d = mergeImportData(std::move(files));
  // A part reaches forward only: the chapter after "In" takes over its part, the one before stays
  // without.
  EXPECT_FALSE(d.chapters[0].partId);
  EXPECT_EQ(d.chapters[2].partId, d.parts[0].id);
}

} // namespace
} // namespace folio::importing
