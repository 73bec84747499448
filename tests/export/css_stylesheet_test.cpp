/*
 * Checks the CSS built from a book's resolved styles and the HTML built for its ornaments. A JSON
 * design is turned into a style map, passed with an ornament table to the generators, and the
 * result is either compared whole with a golden file or searched for single rules. The golden
 * sheets catch any change in the output, while the searches name the rules that matter, so a
 * deliberate change means rewriting the goldens and then seeing that the searches still hold. The
 * preview sheet is also walked line by line to prove that its selectors stay inside their scope.
 */
#include "export/ornament_markup.h"
#include "export/stylesheet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace folio::exporting {
namespace {

const std::filesystem::path kGoldens = std::filesystem::path(FOLIO_FIXTURES_DIR) / "export" / "css";

std::string readFile(const std::filesystem::path& p) {
  // Binary mode keeps line endings as stored, so the comparison is byte for byte. A file that
  // cannot be opened reads as an empty string, which is why expectGolden checks that it exists
  // first.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Compares with the golden file; FOLIO_UPDATE_GOLDENS=1 rewrites it instead.
void expectGolden(const std::string& actual, const std::string& name) {
  const auto path = kGoldens / name;
  // Only the presence of the variable counts, so setting it to 0 also rewrites. The test then
  // passes without having compared anything.
  if (std::getenv("FOLIO_UPDATE_GOLDENS")) {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  // A fatal check in a helper leaves only the helper; the caller's loop goes on to the next sheet.
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_EQ(actual, readFile(path)) << name;
}

// Wraps the JSON directly without readBookData, so its type checks do not apply: the design below
// gives lineHeight as the number 1.4, which the reader would refuse in a record.
ResolvedStyles stylesFrom(const Json& json) {
  ResolvedStyles out;
  for (auto it = json.begin(); it != json.end(); ++it)
    out.emplace(it.key(), ResolvedStyle(it.value()));
  return out;
}

/// A book design that touches every part of the sheet.
Json richDesign() {
  // Several values feed exact checks further down. The 18pt chapter title with scale "1.25" must
  // give 22.5pt, the attribution margin is "0pt", and the left page text holds both a placeholder
  // and quotation marks that need escaping.
  return Json::parse(R"({
    "paragraph": {"typography": {"fontFamily": "EB Garamond", "fontSize": "11pt", "lineHeight": 1.4},
                  "spacing": {"firstLineIndent": "1.5em", "paragraphSpacing": "0"},
                  "alignment": {"textAlign": "justify"},
                  "printTypography": {"widows": 3, "orphans": null, "hyphenation": "true"}},
    "first_paragraph": {"typography": {"fontFamily": "EB Garamond", "fontSize": "11pt"},
                        "openingScene": {"dropCapEnabled": true, "dropCapLines": 2, "dropCapFont": "Cinzel",
                                         "textTransformType": "smallCaps", "indentSuppression": true,
                                         "openingLineTracking": "0.05em"}},
    "chapter_title": {"typography": {"fontFamily": "Cinzel", "fontSize": "18pt", "fontWeight": "bold"},
                      "spacing": {"marginTop": "2em"}, "alignment": {"textAlign": "center"},
                      "chapterHeading": {"stackedGap": "4pt", "stackedTitleScale": "1.25"}},
    "part_title": {"typography": {"fontSize": "24pt"}, "alignment": {"verticalAlign": "top"}},
    "title_page": {"alignment": {"verticalAlign": "bottom"},
                   "titlePageElements": {"subtitleFontSize": "1.2em", "bylineFontStyle": "italic",
                                         "authorFontWeight": "bold", "authorMarginTop": "0.5em"},
                   "sectionBody": {"fontSize": "0.9em", "textAlign": "center"}},
    "blockquote": {"typography": {"fontFamily": "Lato", "fontStyle": "italic"},
                   "blockquoteAttribution": {"attributionMarginTop": "0pt", "attributionTextAlign": "left"}},
    "scene_break": {"ornamentation": {"ornament": "classic-dinkus", "ornamentSize": 2, "ornamentFlipH": true}},
    "scene_header_title": {"typography": {"fontWeight": "bold"}},
    "running_header": {"typography": {"fontFamily": "Lato", "fontSize": "9pt"},
                       "runningContent": {"leftPage": "Page %page_number% of \"Book\"", "rightPage": "Title"}}
  })");
}

OrnamentTable dinkusTable() {
  OrnamentTable t;
  // The key must equal the ornament named by the design's scene_break style, or the lookup finds
  // nothing. The entry's own size, 1.2, gives way to the design's 2.
  t.emplace("classic-dinkus",
            OrnamentData{"unicode", "\xE2\x81\x82", "\xE2\x81\x82", 1.2, std::nullopt, ""});
  return t;
}

TEST(StyleSheet, GoldenSheets) {
  const ResolvedStyles empty;
  const ResolvedStyles rich = stylesFrom(richDesign());
  const OrnamentTable ornaments = dinkusTable();
  struct Case {
    const char* golden;
    const ResolvedStyles* styles;
    const char* exportTarget;
  };
  // Each design is paired with both targets, so a rule that leaks from one target into the other
  // shows up in a golden file.
  const Case cases[] = {{"empty_ebook.css", &empty, "ebook"},
                        {"empty_print.css", &empty, "print"},
                        {"rich_ebook.css", &rich, "ebook"},
                        {"rich_print.css", &rich, "print"}};
  for (const Case& c : cases) {
    // The second field lists styles whose font the author set on purpose; blockquote is listed
    // here and left out for the preview sheet below.
    StyleSheetSource source{c.styles, {"blockquote"}, &ornaments};
    expectGolden(generateStylesheet(source, c.exportTarget), c.golden);
  }
  StyleSheetSource source{&rich, {}, &ornaments};
  expectGolden(generatePreviewStylesheet(source, "ebook", ".style-preview-content"),
               "rich_preview.css");
}

TEST(StyleSheet, TheRulesTheBookDependsOn) {
  const ResolvedStyles rich = stylesFrom(richDesign());
  const OrnamentTable ornaments = dinkusTable();
  const std::string ebook = generateStylesheet({&rich, {}, &ornaments}, "ebook");
  const std::string print = generateStylesheet({&rich, {}, &ornaments}, "print");
  // No styles, overrides or ornaments at all: the sheet must still come out, made of defaults.
  const std::string plain = generateStylesheet({}, "ebook");

  EXPECT_NE(ebook.find("margin-top: 6pt;"), std::string::npos); // "0pt" attribution margin
  EXPECT_NE(ebook.find("content: \"\xE2\x81\x82\";"), std::string::npos);
  // Size 2 gives 1.5em, twice the 0.75em that the sheet without a design gets below, and
  // ornamentFlipH becomes the mirror transform.
  EXPECT_NE(ebook.find("font-size: 1.5em;\n  letter-spacing: 0.5em;\n  transform: scaleX(-1);"),
            std::string::npos);
  // CSS takes the first space after a hex escape as the end of that escape, so three written
  // spaces show as two.
  EXPECT_NE(plain.find("content: \"\\2726   \\2726   \\2726\";"), std::string::npos);
  EXPECT_NE(plain.find("font-size: 0.75em;"), std::string::npos);
  // The placeholder splits the text around counter(page), and the quotes around Book are escaped,
  // since a bare one would end the CSS string early.
  EXPECT_NE(ebook.find("@top-left { content: \"Page \" counter(page) \" of \\\"Book\\\"\"; "
                       "font-family: Lato; font-size: 9pt }"),
            std::string::npos);
  // Stacked title scaled from its font size.
  EXPECT_NE(ebook.find("margin-top: 4pt;\n  font-size: 22.5pt;"), std::string::npos);
  // The e-book overrides follow the structural rules; a middle-aligned section is a full-height
  // column.
  EXPECT_LT(ebook.find(".part-title h1 {\n  page-break-before: avoid;"),
            ebook.find("h1 {\n  page-break-before: auto;"));
  EXPECT_NE(plain.find(".title-page {\n  min-height: 100vh;\n  display: flex;"), std::string::npos);
  // The same section in print is pushed down by padding, where the e-book sheet uses a flex column
  // of full height.
  EXPECT_NE(generateStylesheet({}, "print").find(".title-page {\n  padding-top: 30%;"),
            std::string::npos);
  // Resetting the break before headings belongs to the e-book overrides; in print it would undo
  // the page breaks.
  EXPECT_EQ(print.find("page-break-before: auto"), std::string::npos);
  // Paragraph inheritors take their font from the paragraph unless the author set it on them.
  EXPECT_EQ(ebook.find("blockquote {\n  font-family"), std::string::npos);
  // The design is unchanged and only the override list differs, so the Lato rule comes from the
  // list alone.
  const std::string overridden = generateStylesheet({&rich, {"blockquote"}, &ornaments}, "ebook");
  EXPECT_NE(overridden.find("blockquote {\n  font-family: Lato"), std::string::npos);
}

TEST(StyleSheet, PreviewSheetIsConfinedToItsScope) {
  const ResolvedStyles rich = stylesFrom(richDesign());
  const OrnamentTable ornaments = dinkusTable();
  // The empty string stands for a target that is neither of the two known ones; the confinement
  // must hold for it as well.
  for (const char* target : {"ebook", "print", ""}) {
    const std::string css = generatePreviewStylesheet({&rich, {}, &ornaments}, target, ".scope");
    // Page rules, page breaks, the nav styles and comments are all left out of a preview.
    EXPECT_EQ(css.find("@page"), std::string::npos);
    EXPECT_EQ(css.find("page-break"), std::string::npos);
    EXPECT_EQ(css.find("nav "), std::string::npos);
    EXPECT_EQ(css.find("/*"), std::string::npos);
    // Every selector line starts with the scope.
    std::size_t start = 0;
    // Tracks whether the walk is between a rule's braces, where lines are declarations and need no
    // scope.
    bool inBlock = false;
    while (start < css.size()) {
      const auto end = css.find('\n', start);
      const std::string line = css.substr(start, end - start);
      if (!inBlock && !line.empty()) {
        // rfind with position 0 can match only at the start, so this is a prefix test. In a
        // selector list spread over lines, every line is tested.
        EXPECT_EQ(line.rfind(".scope", 0), 0u) << line;
      }
      // Set after the check, so that the line with the opening brace is itself tested as a
      // selector.
      if (line.find('{') != std::string::npos)
        inBlock = true;
      if (line == "}")
        inBlock = false;
      // Must come before the step below: npos + 1 wraps round to 0 and the walk would start again
      // without end.
      if (end == std::string::npos)
        break;
      start = end + 1;
    }
    EXPECT_NE(css.find(".scope {\n  font-family:"), std::string::npos);
  }
}

TEST(StyleSheet, ScalingFontSizes) {
  struct Case {
    const char* size;
    double scale;
    const char* out;
  };
  // Results carry no trailing zeros or rounding noise: 12 × 1/3 prints as 4pt and 1.5 × 2 as 3em.
  // A size without a number, such as "large", is returned as it came.
  const Case cases[] = {{"18pt", 0.75, "13.5pt"},  {"1.5em", 2, "3em"},   {"12pt", 1.0 / 3, "4pt"},
                        {"10px", 0.333, "3.33px"}, {"large", 2, "large"}, {"18pt", 1, "18pt"}};
  for (const Case& c : cases)
    EXPECT_EQ(scaleFontSize(c.size, c.scale), c.out) << c.size;
}

TEST(StyleSheet, InlineStyleOfAResolvedStyle) {
  const ResolvedStyles rich = stylesFrom(richDesign());
  const Json inline_ = resolvedToInlineStyle(&rich.at("paragraph"));
  // The names change on the way: firstLineIndent becomes textIndent and paragraphSpacing becomes
  // marginBottom. The fallback makes a missing key fail the comparison instead of throwing.
  EXPECT_EQ(inline_.value("textIndent", ""), "1.5em");
  EXPECT_EQ(inline_.value("marginBottom", ""), "0");
  EXPECT_EQ(inline_.value("textAlign", ""), "justify");
  // A missing style gives an empty object, not null, so the caller can use the result without a
  // test.
  EXPECT_EQ(resolvedToInlineStyle(nullptr), Json::object());
}

TEST(OrnamentMarkup, MarkupByKind) {
  OrnamentTable t;
  t.emplace("star", OrnamentData{"unicode", "*", "*", 1.0, std::nullopt, ""});
  // The preview text holds quotes and a tag because it ends up in the alt attribute, where both
  // must be escaped.
  t.emplace("pic", OrnamentData{"image", "assets/ornaments/p.png", "Leaf \"quote\" <b>", 1.0,
                                std::nullopt, "png"});
  t.emplace("vine", OrnamentData{"svg", "", "vine", 1.0,
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" "
                                 "height=\"10\" viewBox=\"0 0 40 10\"><path d=\"M0 0H40\"/></svg>",
                                 "svg"});
  // Maps an ornament id to the path used in the output. The img below takes its src from here, not
  // from the path stored in the table.
  ImageAssets assets{{"pic", "images/pic.png"}};
  // Lets each check below spell out only the settings it varies.
  auto html = [&](std::string id, std::optional<double> size = std::nullopt,
                  std::string spacing = {}, std::string position = {}, bool flipH = false,
                  bool inlineSpan = false) {
    OrnamentMarkupRequest r;
    r.id = std::move(id);
    r.size = size;
    r.spacing = std::move(spacing);
    r.position = std::move(position);
    r.flipH = flipH;
    r.inlineSpan = inlineSpan;
    return generateOrnamentHtml(r, t, assets);
  };

  EXPECT_EQ(html("star"), "<div class=\"ornament\">*</div>");
  // An ornament placed above has its spacing beneath it, hence margin-bottom.
  EXPECT_EQ(html("star", 1.5, "1em", "above", true),
            "<div class=\"ornament\" style=\"margin-bottom: 1em; font-size: 1.5em; transform: "
            "scaleX(-1);\">*</div>");
  EXPECT_EQ(html("pic", 1.0), "<div class=\"ornament\"><img src=\"images/pic.png\" alt=\"Leaf "
                              "&quot;quote&quot; &lt;b&gt;\" "
                              "style=\"height: 1.5em; width: auto; max-width: 100%\"/></div>");
  // The drawing's own 40 by 10 is multiplied by the size 2.
  EXPECT_NE(html("vine", 2).find("width=\"80\" height=\"20\""), std::string::npos);
  // An unknown id gives no markup at all, so a deleted ornament leaves no empty box behind.
  EXPECT_EQ(html("missing"), "");
  EXPECT_EQ(html(""), "");
  EXPECT_EQ(html("star", std::nullopt, {}, {}, false, true),
            "<span class=\"ornament\" style=\"color: inherit\">*</span>");

  // One ornament serves all four corners by mirroring: top left as drawn, top right across, bottom
  // left down, bottom right both ways.
  const std::string corners = generateCornerOrnamentHtml("star", std::nullopt, t);
  EXPECT_EQ(corners,
            "<div class=\"corner-ornament corner-tl\"><div class=\"ornament\">*</div></div>\n    "
            "<div class=\"corner-ornament corner-tr\"><div class=\"ornament\" style=\"transform: "
            "scaleX(-1);\">*</div></div>\n    "
            "<div class=\"corner-ornament corner-bl\"><div class=\"ornament\" style=\"transform: "
            "scaleY(-1);\">*</div></div>\n    "
            "<div class=\"corner-ornament corner-br\"><div class=\"ornament\" style=\"transform: "
            "scaleX(-1) scaleY(-1);\">*</div></div>");
  EXPECT_EQ(generateCornerOrnamentHtml("", std::nullopt, t), "");
}

} // namespace
} // namespace folio::exporting
