/*
 * Pins down text operations on scenes: a word diff that gives paragraph breaks entries of their
 * own, the replacement of one sentence inside HTML, and the conversions between plain text and
 * HTML. Diff segments are reduced to pairs of kind and text, and expected HTML is brought into the
 * writer's form, before either is compared. Most cases sit in tables whose row names appear in
 * failure messages.
 */
#include "content/content.h"
#include "content/html_parser.h"
#include "content/html_writer.h"
#include "content/text_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace folio::content;

namespace {

using Entries = std::vector<std::pair<DiffKind, std::string>>;

// Pairs have equality and a printable form, so a whole diff can be compared with a row's list in
// one check.
Entries entries(const std::vector<DiffSegment>& segs) {
  Entries out;
  for (const auto& s : segs)
    out.emplace_back(s.kind, s.text);
  return out;
}

constexpr auto E = DiffKind::Equal;
constexpr auto I = DiffKind::Insert;
constexpr auto D = DiffKind::Delete;

// Parsing and rewriting the expected HTML removes differences of mere spelling, so the rows can be
// written in a readable form.
std::string canonical(const std::string& html) { return writeHtml(parseHtml(html)); }

} // namespace

TEST(ComputeWordDiff, Cases) {
  struct Row {
    const char* name;
    const char* before;
    const char* after;
    Entries expected;
  };
  // Words of one kind merge into one entry joined by a blank, but a paragraph break is never
  // merged with them, so two neighbouring entries can both be Equal. When a break moves from after
  // b to after d, it shows as a deleted and an inserted break with "c d" equal between them.
  const std::vector<Row> rows = {
      {"identical texts keep their exact text",
       "One  two\n\n\nthree",
       "One  two\n\n\nthree",
       {{E, "One  two\n\n\nthree"}}},
      {"a word replaced: deletion first",
       "the cat sat",
       "the dog sat",
       {{E, "the"}, {D, "cat"}, {I, "dog"}, {E, "sat"}}},
      {"neighbours merge with one blank",
       "a b c d",
       "a x y d",
       {{E, "a"}, {D, "b c"}, {I, "x y"}, {E, "d"}}},
      {"same words, different paragraphs",
       "a b\n\nc d e",
       "a b c d\n\ne",
       {{E, "a b"}, {D, "\n\n"}, {E, "c d"}, {I, "\n\n"}, {E, "e"}}},
      {"breaks are entries of their own",
       "a\n\nb",
       "a\n\nc",
       {{E, "a"}, {E, "\n\n"}, {D, "b"}, {I, "c"}}},
      {"new paragraph added", "a", "a\n\nb c", {{E, "a"}, {I, "\n\n"}, {I, "b c"}}},
      {"from nothing", "", "new words", {{I, "new words"}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(entries(computeWordDiff(r.before, r.after)), r.expected);
  }
}

TEST(ComputeWordDiff, ChangedStretchesListDeletionsBeforeInsertions) {
  const auto segs = computeWordDiff("keep a b c keep", "keep x b y keep");
  // Whatever the script's interleaving, within one changed stretch no deletion follows an
  // insertion.
  bool inserted = false;
  // Only an equal segment clears the flag: Delete, Insert, Equal, Delete passes, while Insert
  // followed directly by Delete fails.
  for (const auto& s : segs) {
    if (s.kind == DiffKind::Equal)
      inserted = false;
    if (s.kind == DiffKind::Insert)
      inserted = true;
    if (s.kind == DiffKind::Delete) {
      EXPECT_FALSE(inserted) << s.text;
    }
  }
}

TEST(ComputeWordDiff, AFiveThousandWordSceneIsComparedByParagraph) {
  // Both texts have 50 paragraphs of 100 distinct words; the second differs only by one word added
  // at the end of paragraph 7.
  std::string before, after;
  for (int p = 0; p < 50; ++p) {
    std::string para;
    for (int w = 0; w < 100; ++w)
      para += "w" + std::to_string(p) + "_" + std::to_string(w) + " ";
    before += para + "\n\n";
    after += (p == 7 ? para + "more" : para) + "\n\n";
  }
  const auto segs = computeWordDiff(before, after);
  std::size_t inserts = 0, deletes = 0;
  for (const auto& s : segs) {
    inserts += s.kind == DiffKind::Insert;
    deletes += s.kind == DiffKind::Delete;
  }
  // The 50 paragraphs and the 49 breaks between them make 99 entries. The changed paragraph takes
  // two, one deleted and one inserted, which gives the 100 expected below.
  EXPECT_EQ(inserts, 1u);
  EXPECT_EQ(deletes, 1u);
  // Whole paragraphs, with the breaks as equal entries between them.
  EXPECT_EQ(segs.size(), 50u + 49u + 1u);
}

TEST(ReplaceSentenceInHtml, Cases) {
  struct Row {
    const char* name;
    const char* html;
    const char* oldSentence;
    const char* newSentence;
    const char* expected; // null: not replaced
  };
  // The new text takes the marks in force where the match begins. "It was very" starts in plain
  // text, so its replacement is plain and " cold" stays bold; "and run." starts inside em, so
  // "then walk." is wholly emphasised. Runs of blanks, line feeds and a br all match a single
  // blank.
  const Row rows[] = {
      {"plain sentence", "<p>She ran. He stayed.</p>", "He stayed.", "He waited.",
       "<p>She ran. He waited.</p>"},
      {"first occurrence only", "<p>Yes. Yes.</p>", "Yes.", "No.", "<p>No. Yes.</p>"},
      {"bold removed only inside the match", "<p>It was <strong>very cold</strong> today.</p>",
       "It was very", "It felt", "<p>It felt<strong> cold</strong> today.</p>"},
      {"starting inside bold", "<p>Go <em>now and</em> run.</p>", "and run.", "then walk.",
       "<p>Go <em>now then walk.</em></p>"},
      {"spaces that differ", "<p>She  said\nno. Fine.</p>", "She said no.", "She agreed.",
       "<p>She agreed. Fine.</p>"},
      {"a line break inside the sentence", "<p>One line<br>and the next. End.</p>",
       "One line and the next.", "Joined.", "<p>Joined. End.</p>"},
      {"never across two paragraphs", "<p>End here.</p><p>Start there.</p>", "here. Start", "x",
       nullptr},
      {"not found", "<p>Nothing.</p>", "Something.", "x", nullptr},
      {"markup around is kept", "<h2>Title</h2><p>A <a href=\"https://x.org\">link</a> here.</p>",
       "here.", "there.", "<h2>Title</h2><p>A <a href=\"https://x.org\">link</a> there.</p>"},
      {"new text is escaped", "<p>a b</p>", "b", "<b>&", "<p>a &lt;b&gt;&amp;</p>"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto out = replaceSentenceInHtml(r.html, r.oldSentence, r.newSentence);
    if (!r.expected) {
      EXPECT_FALSE(out.replaced);
      // Without a match the input must come back unchanged, so it is compared as given and not
      // through canonical().
      EXPECT_EQ(out.html, r.html);
      continue;
    }
    EXPECT_TRUE(out.replaced);
    EXPECT_EQ(out.html, canonical(r.expected));
  }
}

TEST(SceneTextConversions, PlainTextToHtmlAndBack) {
  // Blanks at the edges of a paragraph go, inner double blanks stay, and a single line feed
  // becomes a br. Several empty lines, even with one holding only blanks, make one paragraph
  // break.
  EXPECT_EQ(plainTextToHtml("  First  <b> & more\nline two\n\n\n\n  \n\nSecond  "),
            "<p>First  &lt;b&gt; &amp; more<br>line two</p><p>Second</p>");
  EXPECT_EQ(plainTextToHtml(""), "");
  // Going back, the two no-break spaces and the blank collapse to one blank, and the line feed
  // between the paragraph tags adds nothing.
  EXPECT_EQ(htmlToPlainTextPreserveParas(
                "<p>One &amp; <em>two</em>&nbsp;&nbsp; x</p>\n<p>Line<br>break &hellip;</p>"),
            "One & two x\n\nLine\nbreak \u2026");
  // The exact return holds for text already in the normal form, with no blanks at the edges and
  // one empty line between paragraphs.
  const std::string text = "Para one.\n\nPara two\nwith a break.";
  EXPECT_EQ(htmlToPlainTextPreserveParas(plainTextToHtml(text)), text);
}
