/*
 * Pins down the clean-up of imported prose and titles: punctuation, whitespace, paragraph breaks,
 * chapter and part numbers, and openings set in capitals. The tests pass literal strings straight
 * to free functions, and the table-driven ones print the input on failure so that a broken row
 * names itself. In the Markdown cases, what must stay untouched (fences, tables, links, hard
 * breaks) matters as much as what changes. No state passes from one test to another.
 */
#include "import/normalize.h"

#include <gtest/gtest.h>

namespace folio::importing {
namespace {

struct TextCase {
  const char* input;
  const char* expected;
};

TEST(NormalizeImportedText, PunctuationRules) {
  // Length and spacing decide these rows. Two hyphens become an em dash and swallow the spaces
  // around them, while three are left alone. Four dots give an ellipsis plus a full stop. A space
  // before a full stop, semicolon, question mark or exclamation mark goes, but one before a colon
  // or an ellipsis stays.
  const TextCase cases[] = {
      {"word -- word", "word\u2014word"},
      {"a--b--c", "a\u2014b\u2014c"},
      {"---", "---"},
      {"He waited. . . then left .", "He waited\u2026 then left."},
      {"Wait ... what ?", "Wait \u2026 what?"},
      {"Four....", "Four\u2026."},
      {"Yes,, and no ; maybe", "Yes, and no; maybe"},
      {"Hello !", "Hello!"},
      {"Keep: \"quotes\" : here", "Keep: \"quotes\" : here"},
      {"existing \u2014 dash \u2013 stays", "existing \u2014 dash \u2013 stays"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(normalizeImportedText(c.input, Format::Markdown), c.expected) << c.input;
  }
}

TEST(NormalizeImportedText, EmptyInputGivesEmpty) {
  EXPECT_EQ(normalizeImportedText("", Format::Markdown), "");
  EXPECT_EQ(normalizeTitle(""), "");
}

TEST(NormalizeImportedText, MarkdownParagraphsListsAndCode) {
  // A single newline between prose lines counts as a paragraph end and is widened to a blank line,
  // since Markdown would otherwise run the two lines together.
  EXPECT_EQ(normalizeImportedText("First line.\nSecond line.", Format::Markdown),
            "First line.\n\nSecond line.");
  EXPECT_EQ(normalizeImportedText("- one\n- two", Format::Markdown), "- one\n- two");
  const std::string fenced = "Text.\n\n```\nx = a--b ...\ny = 1 ,2\n```";
  EXPECT_EQ(normalizeImportedText(fenced, Format::Markdown), fenced);
  // Well-formed Markdown passes unchanged.
  const std::string clean = "# Title\n\nA paragraph.\n\n> A quote\n> more\n\n1. first\n2. second";
  EXPECT_EQ(normalizeImportedText(clean, Format::Markdown), clean);
}

TEST(NormalizeImportedText, KeepsLayoutThatCarriesMeaning) {
  // Hard line breaks in a poem or a letter.
  const std::string poem = "Roses are red,  \nviolets are blue\\\nsugar is sweet";
  EXPECT_EQ(normalizeImportedText(poem, Format::Markdown), poem);
  // Tables stay one block.
  const std::string table = "| a | b |\n|---|---|\n| 1 -- 2 | x ,y |";
  EXPECT_EQ(normalizeImportedText(table, Format::Markdown), table);
  // Indented code.
  const std::string indented = "Code follows.\n\n    int a = b--c;\n    call(x ,y);";
  EXPECT_EQ(normalizeImportedText(indented, Format::Markdown), indented);
  // URLs, inline code and link destinations.
  const std::string links =
      "See http://example.com/a--b/x...y and [site](https://ex.com/p--q?a=1,,2) or `a -- b`.";
  // Prose rules would rewrite the double hyphens, the three dots and the doubled comma, which here
  // sit in a URL, a link destination and a code span.
  EXPECT_EQ(normalizeImportedText(links, Format::Markdown), links);
}

TEST(NormalizeImportedText, ItalicLinesAndBoldRuns) {
  EXPECT_EQ(normalizeImportedText("She paused.\n_Why now?_\nThen on.", Format::Markdown),
            "She paused.\n\n_Why now?_\n\nThen on.");
  EXPECT_EQ(normalizeImportedText("**One bold line**\n**Another bold line**", Format::Markdown),
            "**One bold line**\n\n**Another bold line**");
  // Bold cannot open before whitespace in Markdown, so the newline after the opening stars has to
  // go.
  EXPECT_EQ(normalizeContent("Start **\nbold end**", Format::Markdown), "Start **bold end**");
}

TEST(NormalizeContent, WhitespaceRules) {
  EXPECT_EQ(normalizeContent("a\r\nb  \t\n\n\n\nc\n", Format::Markdown), "a\nb\n\nc");
  EXPECT_EQ(normalizeContent("[ref]:\t\thttp://x.org", Format::Markdown), "[ref]: http://x.org");
  EXPECT_EQ(normalizeContent("  indented\nline", Format::Plaintext), "indented line");
}

TEST(NormalizeContent, PlaintextReflow) {
  const std::string wrapped =
      "It was a long road that led from the station to the old house on the\n"
      "hill, and nobody walked it after dark.\n\n"
      "The second paragraph is here and it\nwraps too.";
  EXPECT_EQ(normalizeImportedText(wrapped, Format::Plaintext),
            "It was a long road that led from the station to the old house on the hill, and nobody "
            "walked it after "
            "dark.\n\nThe second paragraph is here and it wraps too.");
  EXPECT_EQ(reflowPlaintextParagraphs("a\n\n\n\nb"), "a\n\nb");
  // Plain text never gains Markdown paragraph breaks.
  EXPECT_EQ(ensureMarkdownParagraphBreaks("a\nb", Format::Plaintext), "a\nb");
}

TEST(TitleNumbers, ChapterAndPartNumbers) {
  // A row without a number expects its title back unchanged, and an empty stripped text means the
  // title was nothing but keyword and number. "mix" is a real numeral, M + IX = 1009, whereas
  // "Civil" and "Did" only use numeral letters and must not count.
  struct Case {
    const char* title;
    std::optional<int> number;
    const char* stripped;
  };
  const Case chapters[] = {
      {"Chapter 1: The Beginning", 1, "The Beginning"},
      {"Chapter XII - Into the Woods", 12, "Into the Woods"},
      {"CHAPTER ONE", 1, ""},
      {"Chapter 3 The Quest", 3, "The Quest"},
      {"Chapter Twenty-One", 21, ""},
      {"Chapter Twenty One: Home", 21, "Home"},
      {"Chapter Eleventh", std::nullopt, "Chapter Eleventh"},
      {"Chapter mix", 1009, ""},
      {"chapter iv. _The Storm_", 4, "The Storm"},
      // Words that merely consist of numeral letters are not numbers.
      {"Chapter Civil War", std::nullopt, "Chapter Civil War"},
      {"Chapter Did It", std::nullopt, "Chapter Did It"},
      {"The Chapter", std::nullopt, "The Chapter"},
      {"Chapter", std::nullopt, "Chapter"},
  };
  for (const Case& c : chapters) {
    EXPECT_EQ(extractChapterNumber(c.title), c.number) << c.title;
    EXPECT_EQ(stripChapterPrefix(c.title), c.stripped) << c.title;
  }
  EXPECT_EQ(extractPartNumber("Part IV"), 4);
  EXPECT_EQ(extractPartNumber("Part of the Plan"), std::nullopt);
  EXPECT_EQ(stripPartPrefix("Part Two: The Return"), "The Return");
  EXPECT_EQ(stripPartPrefix("Part of the Plan"), "Part of the Plan");
}

TEST(TitleNumbers, NumberParsers) {
  EXPECT_EQ(parseRomanNumeral("IIII"), 4);
  EXPECT_EQ(parseRomanNumeral("mcmxcix"), 1999);
  EXPECT_EQ(parseRomanNumeral("ABC"), std::nullopt);
  EXPECT_EQ(parseRomanNumeral(""), std::nullopt);
  EXPECT_EQ(toRomanNumeral(1009), "MIX");
  EXPECT_EQ(toRomanNumeral(153), "CLIII");
  EXPECT_EQ(parseEnglishNumber(" Ninety-Nine "), 99);
  EXPECT_EQ(parseEnglishNumber("twenty  three"), 23);
  // A compound needs a tens word from twenty up followed by a unit, so "ten-one" fails on its
  // first half and "twenty-ten" on its second.
  EXPECT_EQ(parseEnglishNumber("ten-one"), std::nullopt);
  EXPECT_EQ(parseEnglishNumber("twenty-ten"), std::nullopt);
  EXPECT_EQ(parseEnglishNumber("hundred"), std::nullopt);
  // 27 fits the nineteen words from one to nineteen plus the eight tens from twenty to ninety.
  EXPECT_EQ(ENGLISH_NUMBERS.size(), 27u);
}

TEST(TitleHelpers, MarkupAndSubtitles) {
  EXPECT_EQ(stripInlineMarkup("_Wonderful Day_"), "Wonderful Day");
  EXPECT_EQ(stripInlineMarkup("***Very***"), "Very");
  EXPECT_EQ(stripInlineMarkup("**half*"), "**half*");
  EXPECT_EQ(stripInlineMarkup("plain"), "plain");
  EXPECT_EQ(cleanSubtitle(" . : **Bold**"), "Bold");
  EXPECT_EQ(normalizeTitle("  Many \r\n  spaces\there "), "Many spaces here");
}

TEST(OpeningCaps, SentenceCase) {
  struct Case {
    const char* input;
    const char* output;
    bool detected;
  };
  const Case cases[] = {
      {"A LONG TIME AGO the sky fell.", "A long time ago the sky fell.", true},
      {"THE MORNING Eliza came home.", "The morning Eliza came home.", true},
      {"IT WAS LONDON, and it rained. She loved London in rain.",
       "It was London, and it rained. She loved London in rain.", true},
      {"I KNEW it.", "I KNEW it.", false},
      {"NASA called twice.", "NASA called twice.", false},
      {"# HEADING LINE HERE", "# HEADING LINE HERE", false},
      {"\n\nTHE END OF days", "\n\nThe end of days", true},
      {"WHEN I SAW him", "When I saw him", true},
  };
  for (const Case& c : cases) {
    const OpeningCaps result = convertOpeningCaps(c.input);
    EXPECT_EQ(result.text, c.output) << c.input;
    EXPECT_EQ(result.detected, c.detected) << c.input;
  }
}

TEST(OpeningCaps, ProperNouns) {
  // Names are stored in lower case, without the quotes or brackets around them. She, Then and
  // Later open a sentence or a line, where a capital proves nothing, so they are left out.
  const auto nouns =
      detectProperNouns("She met \"Anna\" in (Paris). Then she left.\nLater Bob came");
  EXPECT_TRUE(nouns.count("anna"));
  EXPECT_TRUE(nouns.count("paris"));
  EXPECT_TRUE(nouns.count("bob"));
  EXPECT_FALSE(nouns.count("she"));
  EXPECT_FALSE(nouns.count("then"));
  EXPECT_FALSE(nouns.count("later"));
}

} // namespace
} // namespace folio::importing
