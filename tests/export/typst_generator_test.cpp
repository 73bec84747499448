/*
 * Pins the Typst source that generateTypstDocument writes for small books, mostly by searching the
 * finished document for exact fragments. A test builds a BookData, adds styles with setStyle,
 * generates the text and compares it; nothing is compiled here, so white space and order in the
 * expected strings matter. Tests of chapter content go through convert and generateScenes, which
 * put scenes into a one-chapter book and return the output from the heading on. Tests build their
 * own books, so styles and ornaments do not carry over from one to another.
 */
#include "export/typst_generator.h"

#include "export/typst_escape.h"
#include "typst_test_support.h"

#include <gtest/gtest.h>

namespace folio::exporting {
namespace {

using namespace testing;

std::string chapterBody(const std::string& doc) {
  // Everything after the first chapter heading.
  auto at = doc.find("\n= ");
  // The newline and the heading itself stay in the result, so callers that want the content alone
  // must cut them off. A document without a heading gives an empty string.
  return at == std::string::npos ? std::string() : doc.substr(at);
}

// Takes the book by value, so a test can pass the same styled book several times. Its chapters are
// replaced by one chapter holding the given scenes, while its styles and ornaments stay.
std::string generateScenes(std::vector<BookScene> scenes, BookData b = book()) {
  b.chapters = {chapter("c1", "Chapter 1", "", std::move(scenes))};
  return chapterBody(generateTypstDocument(b));
}

std::string convert(std::string_view html, BookData b = book()) {
  return generateScenes({scene(html)}, std::move(b));
}

TEST(TypstGenerator, EmptyStylesPreamble) {
  const std::string doc = generateTypstDocument(book());
  EXPECT_TRUE(doc.starts_with("#set document(title: \"The Book\")\n\n#let chapter-title-state = "
                              "state(\"chapter-title\", \"\")\n\n"));
  EXPECT_NE(doc.find("#set page(\n  width: 5.5in, height: 8.5in,\n  margin: (x: 0.85in, y: "
                     "0.85in),\n  numbering: \"1\",\n  number-align: center,\n)\n"),
            std::string::npos);
  EXPECT_NE(doc.find("\n#set text(\n  font: (\"Georgia\", \"Times New Roman\", \"serif\"),\n  "
                     "size: 11pt,\n  lang: \"en\",\n)\n\n#set par(\n  leading: 0.875em,\n  "
                     "first-line-indent: (amount: 18pt, all: true),\n  justify: true,\n)\n"),
            std::string::npos);
  // The newline and two spaces match an option on its own line in the page setup. The half-title's
  // "header: none" follows a comma on the same line and so does not trip the check.
  EXPECT_EQ(doc.find("\n  header:"), std::string::npos);
  EXPECT_EQ(doc.find("\n  footer:"), std::string::npos);
  // No opening treatments without a first_paragraph style asking for them.
  EXPECT_EQ(doc.find("opening-para"), std::string::npos);
  // Paragraph spacing is set on paragraphs; block spacing does not reach them.
  EXPECT_NE(doc.find("\n#set par(spacing: 0.875em)\n"), std::string::npos);
  EXPECT_EQ(doc.find("#set block(spacing"), std::string::npos);
  // The automatic half-title page.
  EXPECT_NE(doc.find("#page(numbering: none, header: none, footer: none)[\n  #set "
                     "par(first-line-indent: 0pt)\n  #set text(hyphenate: false)\n  #v(30%)\n  "
                     "#align(center)[\n    #text(font: (\"Garamond\", \"Georgia\", \"serif\"), "
                     "size: 24pt, weight: \"regular\")[The Book]\n  ]\n]\n\n"),
            std::string::npos);
}

// Facing pages move margin from the outside to the inside: 6x9 goes from 1in on both sides to
// 1.125in and 0.875in, which leaves the text 4in wide either way. Trim names are matched by case,
// so "A5" is unknown and gets the 5.5in by 8.5in default, not the a5 paper.
TEST(TypstGenerator, PageGeometryByTrimSize) {
  struct Case {
    const char* trim;
    bool facing;
    const char* expected;
  };
  const Case cases[] = {
      {"6x9", false, "  width: 6in, height: 9in,\n  margin: (x: 1in, y: 1in),"},
      {"6x9", true,
       "  width: 6in, height: 9in, binding: left,\n  margin: (inside: 1.125in, outside: 0.875in, "
       "top: 1in, bottom: 1in),"},
      {"a5", false, "  paper: \"a5\",\n  margin: (x: 0.75in, y: 0.75in),"},
      {"A5", false, "  width: 5.5in, height: 8.5in,\n  margin: (x: 0.85in, y: 0.85in),"},
      {"us-letter", true,
       "  paper: \"us-letter\", binding: left,\n  margin: (inside: 1.5in, outside: 1in, top: "
       "1in, bottom: 1in),"},
      {"5x8", false, "  width: 5in, height: 8in,\n  margin: (x: 0.75in, y: 0.75in),"},
  };
  for (const Case& c : cases) {
    BookData b = book();
    b.trimSize = c.trim;
    b.facingPages = c.facing;
    EXPECT_NE(generateTypstDocument(b).find(c.expected), std::string::npos) << c.trim;
  }
}

// A bare number is a line height and is converted, here 1.4 to 0.80em of leading. A value with a
// unit is passed through, and one that cannot be read falls back to the 0.875em of an unstyled
// book.
TEST(TypstGenerator, LeadingAndParagraphSpacing) {
  const std::pair<const char*, const char*> leading[] = {{"1.4", "leading: 0.80em"},
                                                         {"18pt", "leading: 18pt"},
                                                         {"1.4em", "leading: 1.4em"},
                                                         {"abc", "leading: 0.875em"}};
  for (const auto& [value, expected] : leading) {
    BookData b = book();
    setStyle(b, "paragraph", {{"typography", {{"lineHeight", value}}}});
    EXPECT_NE(generateTypstDocument(b).find(expected), std::string::npos) << value;
  }
  BookData b = book();
  setStyle(b, "paragraph",
           {{"spacing", {{"paragraphSpacing", "2pt"}}},
            {"alignment", {{"textAlign", "left"}}},
            {"printTypography", {{"hyphenation", "true"}}}});
  const std::string doc = generateTypstDocument(b);
  // The extra spacing is added to the leading because Typst uses paragraph spacing in place of the
  // leading between paragraphs; 2pt alone would set paragraphs closer together than the lines
  // within them.
  EXPECT_NE(doc.find("\n#set par(spacing: 0.875em + 2pt)\n"), std::string::npos);
  EXPECT_NE(doc.find("justify: false"), std::string::npos);
  EXPECT_NE(doc.find("\n#set text(hyphenate: true)\n"), std::string::npos);
}

// The header has different texts for left and right pages, so it branches on odd page numbers,
// which are the right-hand ones; the footer's two texts are equal and need no branch.
// suppressFirstPage turns into the test pg > 1, and a footer without typography yields an empty
// set text().
TEST(TypstGenerator, RunningHeads) {
  BookData b = book();
  b.author = "A. Writer";
  setStyle(
      b, "running_header",
      {{"typography", {{"fontFamily", "serif"}, {"fontSize", "9pt"}}},
       {"runningContent",
        {{"leftPage", "%title%"}, {"rightPage", "%chapter_title%"}, {"suppressFirstPage", true}}}});
  setStyle(b, "running_footer",
           {{"runningContent", {{"leftPage", "%page_number%"}, {"rightPage", "%page_number%"}}}});
  const std::string doc = generateTypstDocument(b);
  EXPECT_NE(
      doc.find(",\n  header: context { let pg = counter(page).get().first(); if pg > 1 {\n"
               "    set text(font: (\"Georgia\", \"Times New Roman\", \"serif\"), size: 9pt,)\n"
               "    if calc.odd(pg) { align(center)[#chapter-title-state.get()] } else { "
               "align(center)[The Book] }\n  } }"),
      std::string::npos);
  EXPECT_NE(doc.find(",\n  footer: context { let pg = counter(page).get().first(); {\n    set "
                     "text()\n    align(center)[#counter(page).display()]\n  } },\n)"),
            std::string::npos);
}

// Placeholders become Typst expressions and the text around them is escaped. What follows an
// expression directly needs extra care: "(1)" after the chapter number would be a call and ".x"
// after the page number a field access, so a backslash parts them. %part_title% has no value here
// and vanishes, leaving the space before it.
TEST(TypstGenerator, RunningHeadTemplatesAreText) {
  BookData b = book();
  b.title = "#panic(\"x\") [a]";
  setStyle(b, "running_header",
           {{"typography", {{"fontStyle", "italic\", weight: \"bold"}}},
            {"runningContent",
             {{"leftPage", "%title% * _x_ // %chapter_number%(1) %part_title%"},
              {"rightPage", "%chapter_number% %chapter_title%"}}}});
  const std::string both = generateTypstDocument(b);
  // A space standing alone between two placeholders is written as h(0.25em) instead of a literal
  // space.
  EXPECT_NE(both.find("#counter(heading).display()#h(0.25em)#chapter-title-state.get()"),
            std::string::npos);
  setStyle(b, "running_header",
           {{"typography", {{"fontStyle", "italic\", weight: \"bold"}}},
            {"runningContent",
             {{"leftPage", "%title% * _x_ // %chapter_number%(1) %part_title%"},
              {"rightPage", "%page_number%.x"}}}});
  const std::string doc = generateTypstDocument(b);
  // The quotes inside the font style are escaped, so the value stays one string and cannot add a
  // weight argument to the call.
  EXPECT_NE(doc.find("set text( style: \"italic\\\", weight: \\\"bold\",)"), std::string::npos);
  EXPECT_NE(doc.find("align(center)[#counter(page).display()\\.x]"), std::string::npos);
  EXPECT_NE(doc.find("align(center)[\\#panic(\\\"x\\\") \\[a\\] \\* \\_x\\_ \\// "
                     "#counter(heading).display()\\(1) ]"),
            std::string::npos);
}

// Inline joins label and title into one heading with the separator right after the label; an empty
// separator leaves one space, and an empty title drops the separator, so "- Prologue" stands
// alone. Stacked puts just the label in the heading and passes the title through ch-stacked-title,
// set before the heading and cleared after it so that a later heading does not pick it up. State
// updates take string literals while the heading takes escaped markup, so a quote in the title is
// handled separately for each.
TEST(TypstGenerator, ChapterHeadings) {
  struct Case {
    const char* label;
    const char* title;
    const char* layout;
    const char* separator;
    const char* expected;
  };
  const Case cases[] = {
      {"Chapter 1", "The Garden", "inline", ":",
       "#chapter-title-state.update(\"Chapter 1: The Garden\")\n= Chapter 1: The Garden\n\n"},
      {"Chapter 1", "The Garden", "inline", "",
       "#chapter-title-state.update(\"Chapter 1 The Garden\")\n= Chapter 1 The Garden\n\n"},
      {"Chapter 1", "The Garden", "stacked", ":",
       "#chapter-title-state.update(\"Chapter 1\")\n#ch-stacked-title.update(\"The "
       "Garden\")\n#ch-stacked-mode.update(true)\n= Chapter 1\n\n#ch-stacked-mode.update(false)\n"
       "#ch-stacked-title.update(none)\n"},
      {"Chapter 2", "Say \"When\"", "stacked", ":",
       "#ch-stacked-title.update(\"Say \\\"When\\\"\")\n"},
      {"Chapter 3", "#1 _Hit_ [x]", "inline", ":", "= Chapter 3: \\#1 \\_Hit\\_ \\[x\\]\n\n"},
      {"- Prologue", "", "inline", ":", "= \\- Prologue\n\n"},
  };
  for (const Case& c : cases) {
    ChapterData ch = chapter("c", c.label, c.title, {scene("<p>Text.</p>")});
    ch.headingLayout = c.layout;
    ch.headingSeparator = c.separator;
    const std::string doc = generateTypstDocument(book({ch}));
    EXPECT_NE(doc.find(c.expected), std::string::npos) << c.label << " " << c.title << "\n"
                                                       << chapterBody(doc);
  }
}

// Two settings each lead to a break to an odd page. facingPages puts one before the heading,
// inside the show rule; "recto" puts one after the subtitle and its 36pt gap, so heading and
// subtitle have a page to themselves and the text starts on the next right-hand page.
TEST(TypstGenerator, FacingPagesAndTitlePageBreaks) {
  ChapterData ch = chapter("c", "Chapter 1", "", {scene("<p>Text.</p>")});
  ch.subtitle = "A Beginning";
  ch.headingTitlePage = "recto";
  BookData b = book({ch});
  b.facingPages = true;
  const std::string doc = generateTypstDocument(b);
  EXPECT_NE(doc.find("#show heading.where(level: 1): it => {\n  pagebreak(to: \"odd\")\n  "
                     "v(144pt)\n  block(sticky: true, width: 100%, {\n  set par(justify: false)\n  "
                     "align(center)["),
            std::string::npos);
  EXPECT_NE(doc.find("= Chapter 1\n\n#block(sticky: true, width: 100%)[#set par(justify: false)\n"
                     "#align(center)[#text(font: "
                     "(\"Garamond\", \"Georgia\", \"serif\"), size: 12pt, weight: \"regular\", "
                     ")[A Beginning]]]\n#v(36pt)\n#pagebreak(to: \"odd\")\nText.\n\n"),
            std::string::npos);
}

// A single side ornament still makes a grid of three columns. The outer two are both 1fr wide,
// which keeps the title in the middle of the line, and the empty [] fills the right-hand cell that
// has no ornament. The diamond is a polygon through the middles of the four sides of a 1em box.
TEST(TypstGenerator, HeadingRuleWithSideOrnament) {
  BookData b = book({chapter("c", "Chapter 1", "", {scene("<p>Text.</p>")})});
  b.ornamentLibrary["util-diamond"] = glyph("\u25C6");
  setStyle(b, "chapter_title", {{"ornamentation", {{"ornamentLeft", "util-diamond"}}}});
  const std::string doc = generateTypstDocument(b);
  EXPECT_NE(doc.find("  align(center)[#grid(\n    columns: (1fr, auto, 1fr),\n    "
                     "column-gutter: (0.75em, 0.75em),\n    align: (right + horizon, center + "
                     "horizon, left + horizon),\n    box(width: 1.00em, height: 1.00em)[#polygon("
                     "fill: black, (0.50em, 0em), (1.00em, 0.50em), (0.50em, 1.00em), (0em, "
                     "0.50em))],\n    text(\n      font: (\"Garamond\", \"Georgia\", \"serif\"),\n"
                     "      size: 18pt,\n      weight: \"regular\",\n      tracking: 0.04em,\n    "
                     ")[#it.body],\n    [],\n  )]"),
            std::string::npos);
  // A side ornament does not count as an ornament below; the name is still defined, with none as
  // its value.
  EXPECT_NE(doc.find("#let ch-below-orn = none\n"), std::string::npos);
}

TEST(TypstGenerator, PartPagesAndChaptersOutsideParts) {
  // Makes a chapter whose text repeats its id, so that its place in the output can be found by
  // searching for "Text of" and the id.
  auto inPart = [](std::string id, std::optional<std::string> part) {
    ChapterData c = chapter(id, "Chapter " + id, "", {scene("<p>Text of " + id + ".</p>")});
    c.partId = std::move(part);
    return c;
  };
  // Record order is prologue, one, interlude, two, three, epilogue. Part one's chapters are
  // gathered behind its page, so three moves up behind one. The interlude names a part that is not
  // in the book and is treated like a chapter without a part: it is printed between the two parts
  // and not dropped.
  BookData b =
      book({inPart("prologue", std::nullopt), inPart("one", "p1"), inPart("interlude", "gone"),
            inPart("two", "p2"), inPart("three", "p1"), inPart("epilogue", std::nullopt)});
  // Inline prints the part as one line, "Part One: Beginnings", while stacked prints "Part Two"
  // and "Endings" as two texts, the second at 0.75em.
  PartData p1{"p1", "Part One: Beginnings", "Part One", "Beginnings", "inline", ":"};
  PartData p2{"p2", "Part Two", "Part Two", "Endings", "stacked", ""};
  b.parts = {p1, p2};
  const std::string doc = generateTypstDocument(b);
  std::vector<std::string> order = {"Text of prologue.", "[Part One: Beginnings]", "Text of one.",
                                    "Text of three.",    "Text of interlude.",     "[Part Two]",
                                    "Text of two.",      "Text of epilogue."};
  std::size_t last = 0;
  for (const std::string& mark : order) {
    std::size_t at = doc.find(mark);
    // Must come before the order check: npos is the largest size_t, so a missing text would pass
    // EXPECT_GT as well.
    ASSERT_NE(at, std::string::npos) << mark;
    EXPECT_GT(at, last) << mark;
    last = at;
  }
  EXPECT_NE(doc.find("#page(numbering: none, header: none, footer: none)[\n  #v(35%)\n  "
                     "#align(center)[\n    #text(\n        font: (\"Garamond\", \"Georgia\", "
                     "\"serif\"),\n        size: 24pt,\n        weight: \"regular\",\n        "
                     "tracking: 0pt,\n        )[Part Two]\n    #v(6pt)\n    #text(font: "
                     "(\"Garamond\", \"Georgia\", \"serif\"), size: 0.75em, weight: \"regular\", "
                     ")[Endings]\n  ]\n]\n\n"),
            std::string::npos);

  // One part: no part page, record order.
  b.parts = {p1};
  const std::string single = generateTypstDocument(b);
  // The search covers the whole document, so with a single part neither a part page nor any other
  // line may carry the label.
  EXPECT_EQ(single.find("Part One"), std::string::npos);
  EXPECT_LT(single.find("Text of interlude."), single.find("Text of two."));
}

// Generates the book twice: first with an empty title page, a dedication and back matter, then
// with an author, title-page content and a half-title section. The second assignment to
// frontMatter replaces the whole list, so the dedication is gone by then.
TEST(TypstGenerator, SectionPages) {
  BookData b = book();
  b.frontMatter = {SectionData{"t", "Title Page", "title-page", content::Document{}},
                   SectionData{"d", "Dedication", "dedication",
                               content::parseHtml("<p style=\"text-align: center\">For A.</p>")}};
  b.backMatter = {
      SectionData{"a", "Acknowledgments", "acknowledgments", content::parseHtml("<p>Thanks.</p>")}};
  setStyle(b, "dedication", {{"alignment", {{"textAlign", "center"}}}});
  std::string doc = generateTypstDocument(b);
  // A title page without content and a book without author: the title alone.
  EXPECT_NE(doc.find("  #v(30%)\n  #align(center)[\n    #text(font: (\"Garamond\", \"Georgia\", "
                     "\"serif\"), size: 2.5em, weight: \"regular\")[The Book]\n  ]\n]\n\n"),
            std::string::npos);
  // Front matter with a title page still gets the automatic half-title.
  EXPECT_NE(doc.find("size: 24pt, weight: \"regular\")[The Book]"), std::string::npos);
  // The dedication gets a page without header or footer and prints no section title, which the
  // next check confirms. Centring appears twice, once from the section's style and once from the
  // paragraph's own alignment.
  EXPECT_NE(doc.find("#page(header: none, footer: none)[\n#v(144pt)\n#[\n  #set "
                     "par(first-line-indent: 0pt)\n  #set align(center)\n#align(center)[#set "
                     "par(justify: false, first-line-indent: 0pt)\nFor A.]\n]\n\n]\n\n"),
            std::string::npos);
  EXPECT_EQ(doc.find("[Dedication]"), std::string::npos);
  // Back matter, by contrast, prints its section title. Its page break is weak, which Typst drops
  // when the current page is still empty, so it adds no blank page.
  EXPECT_NE(
      doc.find("#pagebreak(weak: true)\n#v(144pt)\n#block(sticky: true, width: 100%)[#set "
               "par(justify: false)\n#align(center)[\n  #text(font: (\"Garamond\", \"Georgia\", "
               "\"serif\"), size: 1.5em, weight: \"bold\")[Acknowledgments]\n]]\n#v(1.5em)\n"
               "#[\n  #set par(first-line-indent: 0pt)\nThanks.\n]\n\n"),
      std::string::npos);

  b.author = "Ann \"Q\" Lee";
  b.frontMatter = {
      SectionData{"t", "Title Page", "title-page", content::parseHtml("<p>A Novel</p>")},
      SectionData{"h", "Half Title", "half-title-page", content::Document{}}};
  doc = generateTypstDocument(b);
  // The content of the title page goes between title and author. The "by" line comes with the
  // author; the first document above, which has no author, ends after the title.
  EXPECT_NE(doc.find("    #v(0.5em)\n    #text(size: 0.85em)[A Novel]\n    #v(2em)\n    "
                     "#text(size: 0.75em, style: \"italic\")[by]\n    #v(0.25em)\n    "
                     "#text(size: 1.25em, weight: \"regular\")[Ann \\\"Q\\\" Lee]\n  ]\n]\n\n"),
            std::string::npos);
  EXPECT_NE(doc.find("#set document(title: \"The Book\", author: \"Ann \\\"Q\\\" Lee\")"),
            std::string::npos);
  // The section's own half-title replaces the automatic one.
  std::size_t first = doc.find("size: 24pt, weight: \"regular\")[The Book]");
  EXPECT_NE(first, std::string::npos);
  // Searching again from one past the first hit shows that there is exactly one half-title.
  EXPECT_EQ(doc.find("size: 24pt, weight: \"regular\")[The Book]", first + 1), std::string::npos);
}

// Entities are decoded one time: the escaped ampersand before "unknown;" becomes a plain one, and
// the result is not read as an entity again. An empty paragraph turns into 1em of vertical space,
// left alignment adds no wrapper, and a full stop right after a styled run is escaped so that it
// cannot continue the expression. A heading inside a quotation becomes bold text. A dash line is
// an attribution when other text precedes it in the quotation; alone, it stays an ordinary
// paragraph.
TEST(TypstGenerator, ContentConversion) {
  struct Case {
    const char* html;
    const char* expected;
  };
  const Case cases[] = {
      {"<p>Price: $5 #1 *new*</p>", "Price: \\$5 \\#1 \\*new\\*\n\n"},
      {"<p>&amp;&#35;&amp;unknown;</p>", "&\\#&unknown;\n\n"},
      {"<p>a</p><p></p><p>b</p>", "a\n\n#v(1em)\n\nb\n\n"},
      {"<p>a</p><p style=\"text-align: center\"></p>", "a\n\n#v(1em)\n\n"},
      {"<p>a</p><p style=\"text-align: left\">x</p>", "a\n\nx\n\n"},
      {"<p>a</p><p style=\"text-align: right\">x</p>",
       "a\n\n#align(right)[#set par(justify: false, first-line-indent: 0pt)\nx]\n\n"},
      {"<p>She read <em>Hamlet</em> and <strong><em>Lear</em></strong>.</p>",
       "She read #emph[Hamlet] and #strong[#emph[Lear]]\\.\n\n"},
      {"<p><a href=\"https://x.org/?q=&quot;1&quot;\">site</a></p>",
       "#link(\"https://x.org/?q=\\\"1\\\"\")[site]\n\n"},
      {"<p>one<br>two</p>", "one\\ \ntwo\n\n"},
      {"<h2>Sub</h2><p>x</p>", "== Sub\nx\n\n"},
      {"<h4>Minor</h4>", "#strong[Minor]\n\n"},
      {"<blockquote><h1>Inside</h1><p>x</p></blockquote>",
       "#quote[\n#strong[Inside]\n\nx\n\n]\n\n"},
      // A space alone between two styled runs joins one of them (Typst would drop it), the
      // run before it unless that one is underlined or struck through.
      {"<p><em>e</em> <strong>b</strong> c</p>", "#emph[e ]#strong[b] c\n\n"},
      {"<p><u>under</u> <s>struck</s></p>", "#underline[under]#strike[ struck]\n\n"},
      {"<p>x <em>e</em> y</p>", "x #emph[e] y\n\n"},
      {"<ul><li><p>one</p></li><li><p>two</p></li></ul>", "#list(\n  [one],\n  [two],\n)\n\n"},
      {"<ol start=\"3\"><li><p>c</p></li></ol>", "#enum(start: 3, \n  [c],\n)\n\n"},
      {"<p>Before<img src=\"assets/images/x.png\" alt=\"A map\">after</p>",
       "Before#emph[A map]after\n\n"},
      {"<blockquote><p>— Author</p></blockquote>", "#quote[\n— Author\n\n]\n\n"},
      {"<blockquote><p>Words.</p><p>— Author</p></blockquote>",
       "#quote[\nWords.\n\n#bq-attribution[— Author]\n\n]\n\n"},
  };
  // The prefix cut off is 14 characters long: a newline, the heading line and the blank line after
  // it. The two newlines added to the expectation close the chapter, which keeps them out of the
  // rows.
  for (const Case& c : cases)
    EXPECT_EQ(convert(c.html).substr(std::string("\n= Chapter 1\n\n").size()),
              std::string(c.expected) + "\n\n")
        << c.html;
}

// The drawing depends on the glyph: a diamond becomes a polygon, two double-line characters become
// two stacked rules of 3em, a single dash becomes a rule of 2.5em, and three dashes with spaces
// stay text. An image is 2em high times its size, so 1.5 gives 3.0em. An inline ornament whose id
// is not in the library leaves nothing behind, as "xy" shows, whereas a scene break has a fallback
// drawing.
TEST(TypstGenerator, Ornaments) {
  BookData b = book();
  OrnamentData image = glyph("");
  image.type = "image";
  // The extension in the file name comes from imageExt and not from these bytes, as
  // "ornament-photo.jpg" below shows.
  image.imageData = "\x89PNG";
  image.imageExt = "jpg";
  b.ornamentLibrary["photo"] = image;
  b.ornamentLibrary["util-diamond"] = glyph("\u25C6");
  b.ornamentLibrary["stars"] = glyph("* * *", "text");
  b.ornamentLibrary["double"] = glyph("\u2550\u2550");
  b.ornamentLibrary["dash"] = glyph("\u2014");
  b.ornamentLibrary["dashes"] = glyph("\u2014 \u2014 \u2014");
  b.ornamentLibrary["evil\")#x"] = glyph("\u25C6");
  struct Case {
    const char* html;
    const char* expected;
  };
  const Case cases[] = {
      {"<div class=\"ornament-block\" data-ornament-id=\"photo\" data-ornament-size=\"1.5\"></div>",
       "\n#align(center)[#image(\"ornament-photo.jpg\", height: 3.0em)]\n\n"},
      {"<p>a <span class=\"ornament-inline\" data-ornament-id=\"util-diamond\"></span> b</p>",
       "a #box(width: 1.00em, height: 1.00em)[#polygon((0.50em, 0em), (1.00em, 0.50em), (0.50em, "
       "1.00em), (0em, 0.50em))] b\n\n"},
      {"<p>a<span class=\"ornament-inline\" data-ornament-id=\"stars\"></span>(b)</p>",
       "a#text(size: 1.00em, )[\\* \\* \\*]\\(b)\n\n"},
      {"<div class=\"ornament-block\" data-ornament-id=\"double\"></div>",
       "\n#align(center)[#stack(dir: ttb, spacing: 0.10em, line(length: 3.00em, ), line(length: "
       "3.00em, ))]\n\n"},
      {"<div class=\"ornament-block\" data-ornament-id=\"dash\"></div>",
       "\n#align(center)[#line(length: 2.50em, )]\n\n"},
      {"<div class=\"ornament-block\" data-ornament-id=\"dashes\"></div>",
       "\n#align(center)[#text(size: 1.00em, )[— — —]]\n\n"},
      {"<p>x<span class=\"ornament-inline\" data-ornament-id=\"missing\"></span>y</p>", "xy\n\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(convert(c.html, b).substr(std::string("\n= Chapter 1\n\n").size()),
              std::string(c.expected) + "\n\n")
        << c.html;

  // Ornament ids reach Typst only inside string literals.
  setStyle(b, "scene_break", {{"ornamentation", {{"ornament", "evil\")#x"}}}});
  // Image data makes this an image although the ornament began as a glyph. With no size given, the
  // height is the plain 2.0em. The quote in the id is escaped in the source but remains part of
  // the file name.
  b.ornamentLibrary["evil\")#x"].imageData = "<svg/>";
  b.ornamentLibrary["evil\")#x"].imageExt = "svg";
  EXPECT_NE(generateTypstDocument(b).find("align(center)[#image(\"ornament-evil\\\")#x.svg\", "
                                          "height: 2.0em)]"),
            std::string::npos);

  // An unknown scene-break ornament falls back to three outlined diamonds.
  setStyle(b, "scene_break", {{"ornamentation", {{"ornament", "nope"}}}});
  EXPECT_NE(generateTypstDocument(b).find("align(center)[#{ let sz = 0.65em; let half = "
                                          "0.325em; box(width: sz, height: sz)"),
            std::string::npos);
}

// The opening functions take the paragraph twice, as a plain string and as markup. Treatments that
// count letters or words work on the string, while the body keeps its emphasis.
TEST(TypstGenerator, OpeningTreatments) {
  BookData b = book();
  setStyle(b, "first_paragraph", {{"openingScene", {{"indentSuppression", true}}}});
  std::string doc = generateTypstDocument(b);
  EXPECT_NE(doc.find("#let opening-para(plain, body) = {\n  set par(first-line-indent: 0pt)\n  "
                     "body\n}\n\n#let scene-opening-para(plain, body) = {\n  set "
                     "par(first-line-indent: 0pt)\n  body\n}\n\n"),
            std::string::npos);

  const std::string body =
      generateScenes({scene("<p></p><p>She read <em>Hamlet</em>.</p><p>Then slept.</p>"),
                      scene("<p>Next \"day\".</p><p>More.</p>")},
                     b);
  // The empty paragraph at the start becomes space and does not use up the opening treatment: the
  // first paragraph with text gets it, and the one after that does not. The second scene calls
  // scene-opening-para instead, because it does not open the chapter.
  EXPECT_EQ(body, "\n= Chapter 1\n\n#v(1em)\n\n#opening-para(\"She read Hamlet.\")[She read "
                  "#emph[Hamlet]\\.]\n\nThen slept.\n\n\n#scene-break()\n\n"
                  "#scene-opening-para(\"Next \\\"day\\\".\")[Next \\\"day\\\".]\n\nMore.\n\n\n\n");

  // Drop cap and small capitals: the chapter opening takes the drop cap only.
  BookData d = book();
  // Fixes the text width that the drop cap has to work with: 6in is 432pt, and taking off two
  // margins of 72pt leaves the 288.0pt expected below.
  d.trimSize = "6x9";
  setStyle(d, "first_paragraph",
           {{"openingScene",
             {{"dropCapEnabled", true},
              {"textTransformType", "smallCaps"},
              {"textTransformScope", "firstWord"}}}});
  doc = generateTypstDocument(d);
  const std::string opening = between(doc, "#let opening-para", "#let scene-opening-para");
  const std::string sceneOpening = between(doc, "#let scene-opening-para", "\n}\n");
  // Splitting into clusters and not code points keeps a letter with a combining accent whole as
  // the drop cap.
  EXPECT_NE(opening.find("let chars = plain.clusters()"), std::string::npos);
  EXPECT_NE(opening.find("let col-w = 288.0pt - cap-w - gutter-w"), std::string::npos);
  // Small capitals would show up as a regex rule, so its absence means that the drop cap wins in
  // the chapter opening. Scene openings have no drop cap and do get the capitals.
  EXPECT_EQ(opening.find("show regex"), std::string::npos);
  // The scope "firstWord" becomes the limit 1, and calc.min keeps the count from running past the
  // last word of a short paragraph.
  EXPECT_NE(sceneOpening.find("  let txt = plain\n  let words = txt.split(\" \")\n  let n = "
                              "calc.min(1, words.len())"),
            std::string::npos);
  // Small capitals are imitated: runs of the letters a to z are turned into capitals at 0.8em,
  // while letters that are already capitals keep their full size.
  EXPECT_NE(sceneOpening.find("show regex(\"[a-z][a-z ]*\"): it => upper(text(size: 0.8em, it))"),
            std::string::npos);
  EXPECT_EQ(doc.find("content-to-string"), std::string::npos);
}

// The header block closes before the opening paragraph starts, so that paragraph still goes
// through its opening function. The first header follows the chapter heading directly, the second
// follows the scene break. Field lines end in a backslash and a newline, which is a line break in
// Typst, and the author's text in them is escaped, so the tags around Rome print as typed.
TEST(TypstGenerator, SceneHeaders) {
  BookData b = book();
  setStyle(b, "first_paragraph", {{"openingScene", {{"dropCapEnabled", true}}}});
  SceneHeader first{1,
                    {{model::HeaderField::Title, "= #x"},
                     {model::HeaderField::Location, "<b>Rome</b> & \"Sons\""}}};
  SceneHeader second{2, {{model::HeaderField::Date, "May 1"}}};
  const std::string body =
      generateScenes({scene("<p>Opening words.</p>", first), scene("<p>Later.</p>", second)}, b);
  EXPECT_EQ(body, "\n= Chapter 1\n\n#scene-header-block[\nScene 1\n\n#sh-title-line[\\= \\#x]\\\n"
                  "#sh-location-line[\\<b>Rome\\</b> & \\\"Sons\\\"]\\\n]\n"
                  "#opening-para(\"Opening words.\")[Opening words.]\n\n"
                  "\n#scene-break()\n\n#scene-header-block[\nScene 2\n\n"
                  "#sh-date-line[May 1]\\\n]\n#scene-opening-para(\"Later.\")[Later.]\n\n\n\n");
}

// The rows vary what comes right after a header: nothing, a list, an ornament, a quotation, a
// heading or a paragraph. A wrapper opened before one of them and not closed would show as a
// balance other than 0.
TEST(TypstGenerator, SceneHeaderAfterBreakNeverLeavesABracketOpen) {
  SceneHeader header{std::nullopt, {{model::HeaderField::Title, "Later"}}};
  BookData b = book();
  b.ornamentLibrary["util-diamond"] = glyph("\u25C6");
  // The header keeps to what follows by being sticky; nothing after it is wrapped, so nothing
  // the author wrote is held in an unbreakable block.
  for (const char* html :
       {"", "<ul><li><p>item</p></li></ul><p>after</p>",
        "<div class=\"ornament-block\" data-ornament-id=\"util-diamond\"></div><p>after</p>",
        "<blockquote><p>one</p><p>two</p></blockquote>", "<h2>Heading</h2><p>after</p>",
        "<p>para</p><p>after</p>"}) {
    const std::string body = generateScenes({scene("<p>First.</p>"), scene(html, header)}, b);
    EXPECT_EQ(bracketBalance(body), 0) << html << "\n" << body;
    EXPECT_EQ(body.find("breakable"), std::string::npos) << html;
  }
}

// The middle chapter overrides both ornaments, and its neighbours show that neither override
// leaks. The heading's part sits in a #[ ] scope with its own ch-below-orn and a repeated heading
// rule, closed right after the heading. Scene breaks come after that bracket, so scene-break is
// redefined for the chapter and set back to the book's version before chapter 3.
TEST(TypstGenerator, ChapterOrnamentOverrides) {
  BookData b = book({chapter("c1", "Chapter 1", "", {scene("<p>a</p>"), scene("<p>b</p>")}),
                     chapter("c2", "Chapter 2", "", {scene("<p>c</p>"), scene("<p>d</p>")}),
                     chapter("c3", "Chapter 3", "", {scene("<p>e</p>"), scene("<p>f</p>")})});
  b.ornamentLibrary["util-diamond"] = glyph("\u25C6");
  b.ornamentLibrary["circle"] = glyph("\u25CF");
  setStyle(b, "chapter_title", {{"ornamentation", {{"ornamentBelow", "util-diamond"}}}});
  setStyle(b, "scene_break", {{"ornamentation", {{"ornament", "util-diamond"}}}});
  b.chapters[1].ornamentOverrides.ornamentBelow = "circle";
  b.chapters[1].ornamentOverrides.sceneBreakOrnament = "circle";
  const std::string doc = generateTypstDocument(b);

  const std::string circle = "circle(fill: black, radius: 0.50em)";
  const std::string diamond = "box(width: 1.00em, height: 1.00em)[#polygon(fill: black";
  const std::string one = between(doc, "= Chapter 1", "#chapter-title-state.update(\"Chapter 2");
  // This slice runs from the title update of chapter 2 up to the heading of chapter 3, so it holds
  // both the overriding definitions and the one that brings the book's scene break back.
  const std::string two = between(doc, "#chapter-title-state.update(\"Chapter 2", "= Chapter 3");
  const std::string three = doc.substr(doc.find("= Chapter 3"));
  EXPECT_EQ(one.find(circle), std::string::npos);
  EXPECT_NE(two.find("#[\n#let ch-below-orn = [#v(8pt) #align(center)[#" + circle + "]]\n"),
            std::string::npos);
  EXPECT_NE(two.find("\n#show heading.where(level: 1): it => {"), std::string::npos);
  EXPECT_NE(two.find("= Chapter 2\n\n]\n"), std::string::npos);
  const std::string breakStart = "\n#let scene-break() = {\n  v(12pt)\n  context block(sticky: "
                                 "true, spacing: par.spacing, width: 100%, align(center)[#";
  EXPECT_NE(two.find(breakStart + circle + "]"), std::string::npos);
  // The book's scene break returns after the chapter.
  EXPECT_NE(two.find(breakStart + diamond), std::string::npos);
  EXPECT_EQ(three.find(circle), std::string::npos);
  // The definition was already restored in the slice before, so chapter 3 needs none of its own.
  EXPECT_EQ(three.find("#let scene-break()"), std::string::npos);
}

// A level-one heading inside the content changes the running head too. The state takes a plain
// string, so the emphasis is dropped there with the spaces kept, while the heading itself keeps
// its markup.
TEST(TypstGenerator, ContentHeadingsUpdateRunningHeadWithPlainText) {
  const std::string body = convert("<h1>She read <em>Hamlet</em></h1><p>x</p>");
  EXPECT_NE(body.find("#chapter-title-state.update(\"She read Hamlet\")\n= She read "
                      "#emph[Hamlet]\nx\n\n"),
            std::string::npos);
}

// The same text serves as label, title, subtitle and book title, which puts it both in markup and
// in a string literal. Some entries are special in one kind of place: "= head" at the start of a
// line, "]" inside brackets, the backslash in markup and literals alike.
TEST(TypstGenerator, HostileTextStaysText) {
  const char* hostile[] = {"- list", "+ enum", "= head", "1. num", "`", "<x>", "@x", "~",
                           "// c",   "/* c",   "$",      "#",      "*", "_",   "\\", "]"};
  for (const char* text : hostile) {
    ChapterData ch = chapter("c", text, text, {});
    ch.subtitle = text;
    BookData b = book({ch});
    b.title = text;
    const std::string doc = generateTypstDocument(b);
    std::string escaped;
    typst::appendMarkupText(escaped, text);
    // The colon is the separator of the inline layout, so this finds the escaped label at the
    // start of the heading line.
    EXPECT_NE(doc.find("\n= " + escaped + ": "), std::string::npos) << text;
    // The three brackets close the text, align and block calls around the subtitle; the match
    // holds only if the text between them is escaped exactly.
    EXPECT_NE(doc.find("[" + escaped + "]]]\n#v(36pt)"), std::string::npos) << text;
    EXPECT_NE(doc.find("#set document(title: " + typst::typstString(text) + ")"),
              std::string::npos);
  }
}

} // namespace
} // namespace folio::exporting
