/*
 * Checks how chapters and parts get their numbers, labels and headings. It follows the path a
 * heading takes: an index is found among the chapters, formatted in a numbering style, joined with
 * a label, and composed with the title under a HeadingConfig. Two parameterised suites cover
 * number formats and structured headings case by case, and plain tests cover the numbering rules,
 * part headings, inline headings and reading a config from JSON.
 */
#include "model/chapters.h"

#include <gtest/gtest.h>

namespace folio::model {
namespace {

// Builds a chapter with just the fields these tests depend on; everything else keeps its default.
Chapter chapter(std::string id, std::string type, std::string title = {}) {
  Chapter c;
  c.id = std::move(id);
  c.chapterType = std::move(type);
  c.title = std::move(title);
  return c;
}

// One row of the number table: formatting `index` in `style` must give `expected`.
struct NumberCase {
  int index;
  const char* style;
  const char* expected;
};

class ChapterNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ChapterNumbers, Format) {
  EXPECT_EQ(formatChapterNumber(GetParam().index, GetParam().style), GetParam().expected);
}

// The rows sit on the edges of each style. Roman numerals run to 3999 (1994 is M, CM, XC, IV) and
// 4000 falls back to digits. Spelled-out numbers stop at One Hundred, so 101 is digits. Ordinals
// are words up to Fiftieth, then digits with a suffix: 111 to 113 take "th" although 51 to 53 take
// "st", "nd" and "rd", and 121 is "st" again. An unknown style such as "fancy" acts like arabic,
// and "none" gives an empty string.
INSTANTIATE_TEST_SUITE_P(
    Model, ChapterNumbers,
    ::testing::Values(
        NumberCase{7, "arabic", "7"}, NumberCase{7, "fancy", "7"}, NumberCase{7, "none", ""},
        NumberCase{4, "romanLower", "iv"}, NumberCase{1994, "romanUpper", "MCMXCIV"},
        NumberCase{3999, "romanUpper", "MMMCMXCIX"}, NumberCase{4000, "romanUpper", "4000"},
        NumberCase{0, "romanUpper", "0"}, NumberCase{1, "spelledOut", "One"},
        NumberCase{13, "spelledOut", "Thirteen"}, NumberCase{21, "spelledOut", "Twenty-One"},
        NumberCase{40, "spelledOut", "Forty"}, NumberCase{99, "spelledOut", "Ninety-Nine"},
        NumberCase{100, "spelledOut", "One Hundred"}, NumberCase{101, "spelledOut", "101"},
        NumberCase{0, "spelledOut", "0"}, NumberCase{1, "ordinal", "First"},
        NumberCase{12, "ordinal", "Twelfth"}, NumberCase{21, "ordinal", "Twenty-First"},
        NumberCase{30, "ordinal", "Thirtieth"}, NumberCase{42, "ordinal", "Forty-Second"},
        NumberCase{50, "ordinal", "Fiftieth"}, NumberCase{51, "ordinal", "51st"},
        NumberCase{52, "ordinal", "52nd"}, NumberCase{53, "ordinal", "53rd"},
        NumberCase{54, "ordinal", "54th"}, NumberCase{111, "ordinal", "111th"},
        NumberCase{112, "ordinal", "112th"}, NumberCase{113, "ordinal", "113th"},
        NumberCase{121, "ordinal", "121st"}, NumberCase{0, "ordinal", "0th"}));

TEST(Chapters, NumberingSkipsNamedTypes) {
  const std::vector<Chapter> chapters = {chapter("p", "prologue"), chapter("a", "chapter"),
                                         chapter("i", "interlude"), chapter("b", ""),
                                         chapter("e", "epilogue")};
  const ResolvedLabels labels;
  EXPECT_EQ(getNumberedIndex(chapters, "a"), 1);
  // "b" is the fourth chapter but has number 2, because the prologue and the interlude are not
  // counted. Its empty type counts as an ordinary chapter.
  EXPECT_EQ(getNumberedIndex(chapters, "b"), 2);
  // A chapter without a number and an id that is not in the list both give -1.
  EXPECT_EQ(getNumberedIndex(chapters, "i"), -1);
  EXPECT_EQ(getNumberedIndex(chapters, "missing"), -1);
  EXPECT_EQ(getChapterLabel(chapters[1], 1, labels), "Chapter 1");
  EXPECT_EQ(getChapterLabel(chapters[3], 2, labels), "Chapter 2");
  EXPECT_EQ(getChapterLabel(chapters[0], -1, labels), "Prologue");
  EXPECT_EQ(getChapterShortLabel(chapters[4], -1, labels), "Epi.");
  // For an unknown type the short label shows the type as it stands, while the full label below
  // falls back to the general word.
  EXPECT_EQ(getChapterShortLabel(chapter("x", "intermission"), -1, labels), "intermission");
  EXPECT_EQ(getChapterLabel(chapter("x", "intermission"), -1, labels), "Chapter");
  // An empty chapter label is replaced by the default "Chapter" instead of leaving a bare number.
  EXPECT_EQ(getChapterShortLabel(chapters[1], 1, ResolvedLabels{"Part", "", "Scene"}), "Chapter 1");
  EXPECT_EQ(
      getChapterHeading(chapter("a", "chapter", "The Dark Forest"), 3, {"Part", "Room", "Scene"}),
      "Room 3: The Dark Forest");
  // With no title the heading is the label alone, without a trailing colon.
  EXPECT_EQ(getChapterHeading(chapter("e", "epilogue"), -1, labels), "Epilogue");
}

// One row of the heading table: the inputs, and the label and title that must come out.
struct HeadingCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  Chapter chapter;
  // Passed straight to the function; -1 marks a chapter that has no number.
  int index;
  HeadingConfig config;
  const char* label;
  const char* title;
};

// Starts from the default config and applies `edit`, so each row states only the settings it
// changes.
HeadingConfig config(std::function<void(HeadingConfig&)> edit) {
  HeadingConfig c;
  edit(c);
  return c;
}

class StructuredHeadings : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(StructuredHeadings, Compose) {
  const HeadingCase& c = GetParam();
  const StructuredHeading h = getStructuredHeading(c.chapter, c.index, ResolvedLabels{}, c.config);
  EXPECT_EQ(h.label, c.label);
  EXPECT_EQ(h.title, c.title);
  // Separator, layout and title page are expected to pass through from the config unchanged, so
  // rows need no expected values for them.
  EXPECT_EQ(h.separator, c.config.separator);
  EXPECT_EQ(h.layout, c.config.layout);
  EXPECT_EQ(h.titlePage, c.config.titlePage);
}

INSTANTIATE_TEST_SUITE_P(
    Model, StructuredHeadings,
    ::testing::Values(
        HeadingCase{"Defaults", chapter("a", "chapter", "Storm"), 3, {}, "Chapter 3", "Storm"},
        HeadingCase{"SpelledOut", chapter("a", "chapter"), 1,
                    config([](auto& c) { c.numberingStyle = "spelledOut"; }), "Chapter One", ""},
        HeadingCase{"OrdinalGoesFirst", chapter("a", "chapter"), 1,
                    config([](auto& c) { c.numberingStyle = "ordinal"; }), "First Chapter", ""},
        HeadingCase{"NumberOnlyWithAffixes", chapter("a", "chapter"), 7, config([](auto& c) {
                      // With the label hidden, the prefix and suffix wrap the number alone: "(" +
                      // "7" + ")".
                      c.showLabel = false;
                      c.numberPrefix = "(";
                      c.numberSuffix = ")";
                    }),
                    "(7)", ""},
        HeadingCase{"LabelOnly", chapter("a", "chapter", "T"), 7, config([](auto& c) {
                      c.showNumber = false;
                      // Hiding the title empties it in the result even though the chapter has one.
                      c.showTitle = false;
                    }),
                    "Chapter", ""},
        HeadingCase{"NothingShown", chapter("a", "chapter"), 7, config([](auto& c) {
                      // With number and label both off, the label is empty rather than falling
                      // back to a default.
                      c.showNumber = false;
                      c.showLabel = false;
                    }),
                    "", ""},
        HeadingCase{"NamedTypeIgnoresNumbering", chapter("p", "prologue", "Before"), -1,
                    config([](auto& c) {
                      // A prologue has no number to format, so the Roman style leaves "Prologue"
                      // as it is, while layout and title page still apply.
                      c.numberingStyle = "romanUpper";
                      c.layout = "stacked";
                      c.titlePage = "right";
                    }),
                    "Prologue", "Before"},
        HeadingCase{"StyleNone", chapter("a", "chapter"), 2,
                    config([](auto& c) { c.numberingStyle = "none"; }), "Chapter", ""}),
    [](const auto& info) { return info.param.name; });

TEST(Headings, PartsAndInline) {
  Part part;
  part.title = "The Return";
  const StructuredHeading h =
      getStructuredPartHeading(part, 2, ResolvedLabels{"Act", "Chapter", "Scene"});
  // No config is passed, so part defaults apply: the number is spelled out, giving "Act Two" for
  // index 2.
  EXPECT_EQ(h.label, "Act Two");
  EXPECT_EQ(h.title, "The Return");
  EXPECT_EQ(h.separator, "");
  EXPECT_EQ(h.layout, "stacked");
  EXPECT_FALSE(h.titlePage.has_value());
  EXPECT_EQ(composeInlineHeading("Chapter One", "The Storm", ":"), "Chapter One: The Storm");
  // An empty separator still leaves one space between label and title; when either side is empty,
  // as below, neither separator nor space appears.
  EXPECT_EQ(composeInlineHeading("Chapter One", "The Storm", ""), "Chapter One The Storm");
  EXPECT_EQ(composeInlineHeading("Chapter One", "", ":"), "Chapter One");
  EXPECT_EQ(composeInlineHeading("", "The Storm", ":"), "The Storm");
  // Keys present with the right type override the fallback config. The separator here is a number,
  // not a string, so the fallback's empty one stays, and the absent layout stays "stacked".
  const HeadingConfig read = headingConfigFromJson(
      {{"numberingStyle", "romanLower"}, {"showTitle", false}, {"separator", 4}},
      HeadingConfig::forParts());
  EXPECT_EQ(read.numberingStyle, "romanLower");
  EXPECT_FALSE(read.showTitle);
  EXPECT_EQ(read.separator, "");
  EXPECT_EQ(read.layout, "stacked");
}

} // namespace
} // namespace folio::model
