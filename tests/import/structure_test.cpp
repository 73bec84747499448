/*
 * Checks the way from raw text to book structure: picking a format from extension and content,
 * dropping Ulysses annotations, and sorting the text into parts, chapters, scenes, front matter
 * and back matter. parseStructure brings these together, and its ParsedStructure links chapters to
 * parts by index and carries warnings for text that had to be placed without a heading of its own.
 * classifyContent and splitIntoScenes are also tried alone, which helps tell a wrong rule from a
 * wrong assembly.
 */
#include "import/detect.h"
#include "import/ingest.h"
#include "import/structure.h"

#include <gtest/gtest.h>

namespace folio::importing {
namespace {

// An untitled chapter shows up as an empty string, so one comparison covers the number of
// chapters, their order and which of them lack a title.
std::vector<std::string> chapterTitles(const ParsedStructure& s) {
  std::vector<std::string> titles;
  for (const ParsedChapter& c : s.chapters)
    titles.push_back(c.title);
  return titles;
}

TEST(DetectFormat, ByExtensionAndSigns) {
  struct Case {
    const char* extension;
    const char* content;
    Format format;
  };
  // The extension is weighed first: txt stays plain even with a heading in it, and md or markdown
  // means Markdown unless paired Ulysses marks appear. For rtf the content decides, with plain
  // text as the fallback. Single colons, as in 10:30, are no Ulysses mark.
  const Case cases[] = {
      {"txt", "# Heading\n\ntext", Format::Plaintext},
      {"md", "Just words.", Format::Markdown},
      {"markdown", "Text ||a comment|| more", Format::Ulysses},
      {"md", "A %%marked%% word", Format::Ulysses},
      {"md", "A ::tagged:: word", Format::Ulysses},
      {"md", "Time 10:30 and a:b", Format::Markdown},
      {"rtf", "No signs at all.", Format::Plaintext},
      {"rtf", "## A heading", Format::Markdown},
      {"rtf", "see [this](http://x)", Format::Markdown},
      {"rtf", "- item", Format::Markdown},
      {"rtf", "> quoted", Format::Markdown},
      {"rtf", "some **bold** text", Format::Markdown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(detectFormat(c.extension, c.content), c.format) << c.content;
}

TEST(DetectFormat, UlyssesAnnotationsStripped) {
  // Double bars take their words with them, while the percent and colon marks go and leave the
  // words. The spaces on both sides of a dropped comment remain, hence the double space.
  EXPECT_EQ(stripUlyssesAnnotations("Keep ||drop this|| %%inner%% and ::tag:: end"),
            "Keep  inner and tag end");
  const ParsedStructure s = parseStructure("# One\n\nText ||note|| here.", Format::Ulysses);
  ASSERT_EQ(s.chapters.size(), 1u);
  EXPECT_EQ(s.chapters[0].scenes[0], "Text  here.");
}

TEST(ParseStructure, PartsChaptersAndScenes) {
  const std::string text = "# Part One\n\n# Chapter 1: Arrival\n\nFirst scene.\n\n* * *\n\nSecond "
                           "scene.\n\n# Part of the Plan\n\nMore.\n\n"
                           "## Part II\n\nStray words.\n\n### Chapter 3\n\nThird.";
  const ParsedStructure s = parseStructure(text, Format::Markdown);
  ASSERT_EQ(s.parts.size(), 2u);
  EXPECT_EQ(s.parts[0].title, "Part One");
  EXPECT_EQ(s.parts[1].title, "Part II");
  // Heading depth does not matter here: Part II sits at level two and Chapter 3 at level three.
  // "Part of the Plan" has no number after the keyword, so it is a chapter. The empty title is the
  // chapter made for "Stray words.", which still belongs to Part II.
  EXPECT_EQ(chapterTitles(s),
            (std::vector<std::string>{"Chapter 1: Arrival", "Part of the Plan", "", "Chapter 3"}));
  EXPECT_EQ(s.chapters[0].scenes, (std::vector<std::string>{"First scene.", "Second scene."}));
  EXPECT_EQ(s.chapters[0].partIndex, 0u);
  EXPECT_EQ(s.chapters[2].partIndex, 1u);
  ASSERT_EQ(s.warnings.size(), 1u);
  EXPECT_EQ(s.warnings[0],
            "Content under part heading \"Part II\" was placed in an untitled chapter.");
}

TEST(ParseStructure, PlainTextOnlyCapitalHeadings) {
  const std::string text =
      "CHAPTER ONE\nIt began.\nChapter two is not a heading.\nPART II\nCHAPTER TWO\nMore.";
  // Plain text has no heading marks, so the capitals carry the whole decision. The newline inside
  // the scene also shows that parsing does not reflow lines.
  const ParsedStructure s = parseStructure(text, Format::Plaintext);
  ASSERT_EQ(s.parts.size(), 1u);
  EXPECT_EQ(chapterTitles(s), (std::vector<std::string>{"CHAPTER ONE", "CHAPTER TWO"}));
  EXPECT_EQ(s.chapters[0].scenes[0], "It began.\nChapter two is not a heading.");
}

TEST(ParseStructure, KeywordsDecideSections) {
  const std::string text =
      "# Dedication\n\nFor my mother.\n\n# Prologue\n\nBefore.\n\n# Acknowledgments\n\nThanks in a "
      "chapter.\n\n"
      "# Epilogue \u2013 Hidden Miracles\n\nAfter.\n\n# Notes\n\nA note.\n\n# Coda\n";
  const ParsedStructure s = parseStructure(text, Format::Markdown);
  ASSERT_EQ(s.frontMatter.size(), 1u);
  EXPECT_EQ(s.frontMatter[0].type, "dedication");
  EXPECT_EQ(s.frontMatter[0].content, "For my mother.");
  ASSERT_EQ(s.backMatter.size(), 1u);
  EXPECT_EQ(s.backMatter[0].type, "notes");
  // A keyword that sets the chapter type is cut from the title, so Prologue leaves nothing and the
  // epilogue keeps "Hidden Miracles". Coda has no text below it and still makes a chapter.
  EXPECT_EQ(chapterTitles(s),
            (std::vector<std::string>{"", "Acknowledgments", "Hidden Miracles", ""}));
  EXPECT_EQ(s.chapters[0].chapterType, "prologue");
  EXPECT_EQ(s.chapters[1].chapterType, std::nullopt);
  EXPECT_EQ(s.chapters[2].chapterType, "epilogue");
  EXPECT_EQ(s.chapters[3].chapterType, "coda");
  EXPECT_TRUE(s.warnings.empty());
}

TEST(ParseStructure, OnlyDedicationHeading) {
  const ParsedStructure s = parseStructure("# Dedication\n\nTo everyone.", Format::Markdown);
  EXPECT_TRUE(s.chapters.empty());
  ASSERT_EQ(s.frontMatter.size(), 1u);
  EXPECT_TRUE(s.warnings.empty());
}

TEST(ParseStructure, UnheadedOpening) {
  {
    const ParsedStructure s = parseStructure(
        "Copyright 2024 Jane Doe.\nAll rights reserved.\n\n# One\n\nText.", Format::Markdown);
    ASSERT_EQ(s.frontMatter.size(), 1u);
    EXPECT_EQ(s.frontMatter[0].type, "copyright");
    EXPECT_TRUE(s.warnings.empty());
  }
  {
    const ParsedStructure s =
        parseStructure("Epigraph\nA quote.\nStray text\n\n# One\n\nText.", Format::Markdown);
    ASSERT_EQ(s.frontMatter.size(), 1u);
    EXPECT_EQ(s.frontMatter[0].type, "epigraph");
    EXPECT_EQ(s.frontMatter[0].content, "A quote.\nStray text");
    EXPECT_EQ(s.chapters.size(), 1u);
    EXPECT_TRUE(s.warnings.empty());
  }
  {
    // The keyword helps only as the first line of the opening. Here other words come before it, so
    // the whole opening becomes an untitled chapter ahead of "One".
    const ParsedStructure s =
        parseStructure("Intro words\nEpigraph\nA quote.\n\n# One\n\nText.", Format::Markdown);
    EXPECT_EQ(chapterTitles(s), (std::vector<std::string>{"", "One"}));
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_EQ(s.warnings[0],
              "Some content before the first chapter heading could not be classified and was "
              "placed in an untitled chapter.");
  }
  {
    const ParsedStructure s = parseStructure("Just a story without headings.", Format::Markdown);
    ASSERT_EQ(s.chapters.size(), 1u);
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_EQ(s.warnings[0],
              "Content before the first chapter heading was placed in an untitled chapter.");
  }
  {
    // Empty input still gives one chapter with one empty scene, unlike a lone dedication, which
    // gives no chapter at all.
    const ParsedStructure s = parseStructure("", Format::Plaintext);
    ASSERT_EQ(s.chapters.size(), 1u);
    EXPECT_EQ(s.chapters[0].scenes, std::vector<std::string>{""});
    EXPECT_EQ(
        s.warnings.back(),
        "No chapter headings were detected. All content was placed in a single untitled chapter.");
  }
}

TEST(ClassifyContent, Table) {
  struct Case {
    const char* text;
    std::optional<std::string> type;
    bool back;
  };
  const Case cases[] = {
      {"\u00a9 2020 Someone", "copyright", false},
      {"This book is dedicated to Sam.", "dedication", false},
      {"## About the Author\nShe lives in Leeds.", "about-author", true},
      {"Dear reader,\nthank you.", "authors-note", true},
      {"# THE LONG ROAD\n\nA Novel", "title-page", false},
      {"A plain paragraph of story text.", std::nullopt, false},
  };
  for (const Case& c : cases) {
    const auto got = classifyContent(c.text);
    // This must be fatal: the type comparison below reads both optionals, which is valid only when
    // they agree.
    ASSERT_EQ(got.has_value(), c.type.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->type, *c.type);
      EXPECT_EQ(got->back, c.back);
    }
  }
  // 210 copies of ten characters make 2100. Text this long is not classified, however often the
  // keyword occurs.
  std::string longText;
  for (int i = 0; i < 210; ++i)
    longText += "copyright ";
  EXPECT_FALSE(classifyContent(longText));
}

TEST(SplitIntoScenes, BreakLines) {
  EXPECT_EQ(splitIntoScenes("a\n---\nb\n  ***  \nc\n# # #\nd\n~~~\ne"),
            (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  // Breaks with nothing between them give one empty scene, not an empty list.
  EXPECT_EQ(splitIntoScenes("* * *\n\n* * *"), std::vector<std::string>{""});
  EXPECT_EQ(splitIntoScenes("a -- b\n--\nc"), std::vector<std::string>{"a -- b\n--\nc"});
}

} // namespace
} // namespace folio::importing
