/*
 * Builds book records in memory, so a test can hand the Typst generator its input without a
 * project on disk. HTML fragments are parsed into scenes, scenes are grouped into chapters and
 * chapters into a book; styles are then attached by target name and ornaments by id. Two
 * ready-made books, one bare and one rich, are put together from these builders. Two text helpers
 * work on the other end, on generated markup: one cuts out a slice to inspect, the other tells
 * whether square brackets pair up in number.
 */
#pragma once
// Small book records for the Typst generator tests.

#include "content/html_parser.h"
#include "export/book_data.h"

#include <string>
#include <utility>
#include <vector>

namespace folio::exporting::testing {

// The fragment is parsed here, so the record holds parsed content and not the HTML text. With the
// default header the scene has none of its header fields filled in by the test.
inline BookScene scene(std::string_view html, SceneHeader header = {}) {
  return BookScene{std::move(header), content::parseHtml(html)};
}

inline ChapterData chapter(std::string id, std::string label, std::string title,
                           std::vector<BookScene> scenes) {
  ChapterData c;
  c.id = std::move(id);
  c.headingLabel = std::move(label);
  c.headingTitle = std::move(title);
  // Reads the fields of `c`, because the parameters they came from have already been moved away.
  // "Chapter 1" and "The Garden" give "Chapter 1: The Garden"; an empty title gives the label
  // alone, as for "Prologue", with no trailing colon.
  c.title = c.headingTitle.empty() ? c.headingLabel : c.headingLabel + ": " + c.headingTitle;
  c.scenes = std::move(scenes);
  return c;
}

// Only the title and chapters are set. A test that needs an author, styles, parts or ornaments
// adds them to the returned value.
inline BookData book(std::vector<ChapterData> chapters = {}) {
  BookData b;
  b.title = "The Book";
  b.chapters = std::move(chapters);
  return b;
}

// Replaces whatever the target held before; groups from two calls for one target are not merged,
// so pass all groups of a target together. The outer keys of `groups` are group names such as
// "typography", each holding its own properties.
inline void setStyle(BookData& b, const std::string& target, Json groups) {
  b.styles[target] = ResolvedStyle(std::move(groups));
}

inline OrnamentData glyph(std::string value, std::string type = "glyph") {
  OrnamentData o;
  o.type = std::move(type);
  o.value = std::move(value);
  // Copies from `o.value`, not from the parameter, which is moved from by now. Preview and value
  // therefore start out equal.
  o.previewText = o.value;
  return o;
}

/// `text` between the first occurrence of `from` and the next occurrence of `to` after it.
inline std::string between(const std::string& text, const std::string& from,
                           const std::string& to) {
  // The slice keeps `from` but leaves out `to`: on "a[b]c" with "[" and "]", a is 1, b is 3 and
  // the result is "[b". The second search starts past `from`, so both markers may be the same
  // text. Without `from` the result is empty; without `to` it runs to the end.
  auto a = text.find(from);
  if (a == std::string::npos)
    return {};
  auto b = text.find(to, a + from.size());
  return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

/// Unescaped square brackets of markup that holds no string literals, opened minus closed.
inline int bracketBalance(const std::string& markup) {
  int depth = 0;
  for (std::size_t i = 0; i < markup.size(); ++i) {
    // A backslash takes the next character with it. So "\[" counts nothing, while two backslashes
    // before "[" are one escaped backslash and the bracket counts. A backslash at the very end
    // just ends the loop.
    if (markup[i] == '\\') {
      ++i;
      continue;
    }
    if (markup[i] == '[')
      ++depth;
    else if (markup[i] == ']')
      --depth;
  }
  // Zero means equal numbers, not correct nesting: "][" also ends at zero. A negative result means
  // more closing than opening brackets.
  return depth;
}

} // namespace folio::exporting::testing

namespace folio::exporting::testing {

/// A book with no styles: one chapter of one scene.
inline BookData minimalBook() {
  return book({chapter("c1", "Chapter 1", "The Garden",
                       {scene("<p>It began in the garden.</p><p>It ended there too.</p>")})});
}

// Each paragraph holds the sentence six times with a space after each, so a count of 4 gives 24
// copies. The sentence goes into the HTML as it stands, so it must be valid there. A count of zero
// gives an empty string, which can still be joined to other HTML.
inline std::string longParagraphs(int count, std::string_view sentence) {
  std::string html;
  for (int i = 0; i < count; ++i) {
    html += "<p>";
    for (int j = 0; j < 6; ++j) {
      html += sentence;
      html += ' ';
    }
    html += "</p>";
  }
  return html;
}

/// A book that uses most of what the generator writes: styles close to the built-in template,
/// running heads, a drop cap with small capitals, scene headers and breaks, two parts with a
/// prologue outside them, front and back matter, quotations, lists, ornaments (glyph, SVG
/// image, inline) and a chapter with its own ornaments.
inline BookData classicBook() {
  BookData b;
  b.title = "The Salt Road";
  b.author = "Mara Quill";
  b.trimSize = "5.5x8.5";
  // Lengths are strings with a unit, while switches, line counts and ornament scales further down
  // are real booleans and numbers. A generator run on this book meets both kinds.
  setStyle(b, "paragraph",
           {{"typography", {{"fontFamily", "serif"}, {"fontSize", "11pt"}, {"lineHeight", "1.5"}}},
            {"spacing", {{"firstLineIndent", "18pt"}, {"paragraphSpacing", "0pt"}}},
            {"alignment", {{"textAlign", "justify"}}},
            {"printTypography", {{"hyphenation", true}}}});
  setStyle(b, "first_paragraph",
           {{"openingScene",
             {{"dropCapEnabled", true},
              {"dropCapLines", 3},
              {"dropCapFont", "Georgia, serif"},
              {"dropCapSpacing", "0.1em"},
              {"textTransformType", "smallCaps"},
              {"textTransformScope", "firstPhrase"},
              {"indentSuppression", true}}}});
  // `ornamentBelow` is an id, not a glyph. It has to match a key put into `ornamentLibrary` below,
  // as do the ornament ids in the part title and scene break styles.
  setStyle(b, "chapter_title",
           {{"typography",
             {{"fontFamily", "serif"},
              {"fontSize", "18pt"},
              {"fontWeight", "bold"},
              {"letterSpacing", "0.05em"},
              {"textTransform", "uppercase"}}},
            {"spacing", {{"marginTop", "144pt"}, {"marginBottom", "36pt"}}},
            {"ornamentation", {{"ornamentBelow", "util-diamond"}, {"ornamentSizeBelow", 0.6}}}});
  setStyle(b, "chapter_subtitle",
           {{"typography", {{"fontSize", "14pt"}, {"fontStyle", "italic"}}},
            {"alignment", {{"textAlign", "center"}}}});
  setStyle(b, "part_title",
           {{"typography",
             {{"fontFamily", "serif"},
              {"fontSize", "24pt"},
              {"fontWeight", "bold"},
              {"letterSpacing", "0.1em"},
              {"textTransform", "uppercase"}}},
            {"ornamentation", {{"ornamentAbove", "fleuron"}}}});
  setStyle(b, "scene_break",
           {{"spacing", {{"marginTop", "12pt"}, {"marginBottom", "12pt"}}},
            {"ornamentation", {{"ornament", "util-diamond"}, {"ornamentSize", 0.8}}}});
  setStyle(
      b, "scene_header",
      {{"typography", {{"fontFamily", "serif"}, {"fontStyle", "italic"}, {"lineHeight", "1.4"}}},
       {"alignment", {{"textAlign", "center"}}}});
  // Sets "normal" explicitly because `scene_header` sets italic: the title in a scene header
  // should stand upright and bold among italic fields.
  setStyle(b, "scene_header_title",
           {{"typography", {{"fontWeight", "bold"}, {"fontStyle", "normal"}}}});
  setStyle(
      b, "running_header",
      {{"typography", {{"fontFamily", "serif"}, {"fontSize", "9pt"}, {"letterSpacing", "0.05em"}}},
       {"runningContent",
        {{"leftPage", "%title%"}, {"rightPage", "%chapter_title%"}, {"suppressFirstPage", true}}}});
  setStyle(b, "running_footer",
           {{"typography", {{"fontSize", "9pt"}}},
            {"runningContent",
             {{"leftPage", "%page_number%"},
              {"rightPage", "%page_number%"},
              {"suppressFirstPage", true}}}});
  setStyle(b, "blockquote", {{"typography", {{"fontSize", "10pt"}, {"fontStyle", "italic"}}}});
  setStyle(b, "dedication",
           {{"alignment", {{"textAlign", "center"}}}, {"spacing", {{"marginTop", "180pt"}}}});
  setStyle(
      b, "title_page",
      {{"typography", {{"fontSize", "28pt"}, {"fontWeight", "bold"}, {"letterSpacing", "0.1em"}}},
       {"titlePageElements", {{"bylineFontStyle", "italic"}}}});

  b.ornamentLibrary["util-diamond"] = glyph("\u25C6");
  b.ornamentLibrary["fleuron"] = glyph("\u2767");
  b.ornamentLibrary["star"] = glyph("\u2605");
  // Filled in by hand because `glyph` sets no image fields. The image is the SVG source itself,
  // not a path, and the preview is a separate character standing in for it.
  OrnamentData seal;
  seal.type = "svg";
  seal.previewText = "\u25CE";
  seal.imageData = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><circle "
                   "cx=\"5\" cy=\"5\" r=\"4\" fill=\"#333\"/></svg>";
  seal.imageExt = "svg";
  b.ornamentLibrary["seal"] = seal;

  b.frontMatter = {
      SectionData{"tp", "Title Page", "title-page", content::parseHtml("<p>A Novel</p>")},
      SectionData{"ded", "Dedication", "dedication",
                  content::parseHtml("<p><em>For the ones who walked.</em></p>")},
  };
  b.backMatter = {SectionData{"ack", "Acknowledgments", "acknowledgments",
                              content::parseHtml("<p>Thanks to every reader of drafts.</p>")}};

  // The first string of each part is the id that a chapter's `partId` names below.
  b.parts = {PartData{"p1", "Part One: Salt", "Part One", "Salt", "stacked", ""},
             PartData{"p2", "Part Two: Road", "Part Two", "Road", "stacked", ""}};

  // Gets no `partId`, which keeps it outside both parts, and has an empty title, so its full title
  // is just "Prologue".
  ChapterData prologue =
      chapter("pro", "Prologue", "",
              {scene("<p>Before the road there was the sea, and before the sea, salt.</p>" +
                     longParagraphs(3, "The wind carried the smell of brine far inland."))});
  // Two scenes make room for a scene break between them, and their headers differ: the first has a
  // title and a location, the second only a date. The inline ornament names "star" by its library
  // id.
  ChapterData one = chapter(
      "c1", "Chapter 1", "The Well",
      {scene("<p>She read <em>Hamlet</em> by the well, every line of it.</p>" +
                 longParagraphs(4, "Water rose in the bucket, cold and clear."),
             SceneHeader{1,
                         {{model::HeaderField::Title, "The Well"},
                          {model::HeaderField::Location, "Ostra"}}}),
       scene("<p>At night the caravans came.</p><blockquote><p>Salt is the road.</p><p>\u2014 "
             "Old saying</p></blockquote><ul><li><p>bread</p></li><li><p>salt</p></li></ul>"
             "<p>Stars <span class=\"ornament-inline\" data-ornament-id=\"star\" "
             "data-ornament-size=\"0.8\"></span> over the dunes.</p>",
             SceneHeader{2, {{model::HeaderField::Date, "Spring"}}})});
  one.partId = "p1";
  one.subtitle = "In Which Water Is Found";
  ChapterData two = chapter(
      "c2", "Chapter 2", "The Gate",
      {scene("<p>The gate stood open.</p>" + longParagraphs(2, "Dust settled on the hinges.")),
       scene("<div class=\"ornament-block\" data-ornament-id=\"seal\"></div><p>Sealed.</p>")});
  two.partId = "p2";
  // Here the chapter's own ornaments differ from the styled ones: "star" replaces "util-diamond"
  // below the title, and "fleuron" replaces it at the break between the two scenes.
  two.ornamentOverrides.ornamentBelow = "star";
  two.ornamentOverrides.sceneBreakOrnament = "fleuron";
  ChapterData three =
      chapter("c3", "Chapter 3", "Home",
              {scene("<h2>Morning</h2><p>They were home.</p><blockquote><h1>Inside a "
                     "quote</h1><p>A heading there.</p></blockquote>")});
  three.partId = "p2";
  // The chapters are copied into the book in reading order, so part ids, subtitles and overrides
  // must be set before this line; a later change to a local would not reach the book.
  b.chapters = {prologue, one, two, three};
  return b;
}

} // namespace folio::exporting::testing
