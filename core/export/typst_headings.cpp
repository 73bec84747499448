/*
 * Turns chapters, part pages, title pages and front or back matter sections into Typst source
 * appended to one string. Style values are spliced in as Typst text, with a default where the
 * style has none, while book text is escaped on its way in. Chapter headings are real Typst
 * headings: writeChapterHeadingPreamble sets up the states, the ornament variable and the show
 * rule, and must come before the first writeChapter, whose headings depend on them. Part, title
 * and section pages write their styled text directly, so that rule does not touch them. Within a
 * chapter, states and definitions changed for it are put back before the next one.
 */
#include "export/typst_headings.h"

#include "export/typst_content.h"
#include "export/typst_escape.h"
#include "export/typst_scene.h"

namespace folio::exporting::typst {
namespace {

const char* const garamond = "(\"Garamond\", \"Georgia\", \"serif\")";

// Works on the plain text in C++, so callers apply it before escaping. Chapter headings do not
// come through here; bodyTransform leaves their case to Typst.
std::string transformed(std::string_view text, const StyleView& style) {
  auto transform = style.str("typography", "textTransform");
  if (transform == "uppercase")
    return upperCase(text);
  if (transform == "lowercase")
    return lowerCase(text);
  return std::string(text);
}

// The result carries its own trailing comma and space, so it can be dropped into an argument list
// as it is, last place included, since Typst accepts a trailing comma. Without italics it adds
// nothing.
std::string italicArgument(const StyleView& style) {
  return style.str("typography", "fontStyle") == "italic" ? "style: \"italic\", " : "";
}

// An absent or unknown value becomes "horizon", Typst's name for vertical centring. The result is
// added to a horizontal alignment, as in "right + horizon".
std::string verticalAlignment(const StyleView& style) {
  auto v = style.str("ornamentation", "ornamentVerticalAlignment");
  if (v == "top")
    return "top";
  if (v == "bottom")
    return "bottom";
  return "horizon";
}

// The size for one position wins over the general one: for "Left" it reads ornamentSizeLeft, then
// ornamentSize. With neither set the result is empty, and resolveOrnamentTypst gets no size.
std::optional<double> positionSize(const StyleView& style, std::string_view position) {
  if (auto n = style.num("ornamentation", "ornamentSize" + std::string(position)))
    return n;
  return style.num("ornamentation", "ornamentSize");
}

// Null overrides give the book's own ornaments. Each result is a Typst code expression without
// "#": callers add the "#" in markup and leave it out in grid cells.
HeadingOrnaments headingOrnaments(const StyleView& style, const OrnamentLibrary& library,
                                  const ChapterOrnamentOverrides* overrides) {
  auto resolve = [&](std::string_view position,
                     const std::string* own) -> std::optional<std::string> {
    // An empty override counts as not set and falls back to the style's ornament. An override
    // replaces the id alone; the size still comes from the style.
    std::string id = own && !own->empty()
                         ? *own
                         : style.str("ornamentation", "ornament" + std::string(position), "");
    return resolveOrnamentTypst(id, positionSize(style, position), library);
  };
  HeadingOrnaments o;
  o.above = resolve("Above", overrides ? &overrides->ornamentAbove : nullptr);
  o.below = resolve("Below", overrides ? &overrides->ornamentBelow : nullptr);
  o.left = resolve("Left", overrides ? &overrides->ornamentLeft : nullptr);
  o.right = resolve("Right", overrides ? &overrides->ornamentRight : nullptr);
  return o;
}

/// Values of the chapter heading rule, from the chapter_title style.
struct HeadingLook {
  // All of these are pieces of Typst source, ready to be pasted into headingRule, not measured
  // values.
  std::string font, size, weight, tracking, top, bottom, body, stackedTitle, gap, titleSize, h, v,
      gapLeft, gapRight, gapAboveOrnament, gapBelowOrnament;
};

// Takes a Typst expression, not text: "it.body" with uppercase becomes "upper(it.body)", evaluated
// when the heading is shown. The caller writes the "#" before it.
std::string bodyTransform(const StyleView& style, std::string_view expression) {
  auto transform = style.str("typography", "textTransform");
  if (transform == "uppercase")
    return "upper(" + std::string(expression) + ")";
  if (transform == "lowercase")
    return "lower(" + std::string(expression) + ")";
  return std::string(expression);
}

HeadingLook chapterLook(const StyleView& style) {
  HeadingLook l;
  l.font = style.font(garamond);
  l.size = style.str("typography", "fontSize", "18pt");
  l.weight = style.weight("\"regular\"");
  l.tracking = style.str("typography", "letterSpacing", "0.04em");
  l.top = style.str("spacing", "marginTop", "144pt");
  l.bottom = style.str("spacing", "marginBottom", "36pt");
  l.body = bodyTransform(style, "it.body");
  l.stackedTitle = bodyTransform(style, "ch-stacked-title.at(here())");
  l.gap = style.str("chapterHeading", "stackedGap", "6pt");
  // Written with two decimals, so a missing scale gives "1.00em" and 0.8 gives "0.80em". Part
  // pages use a different default.
  l.titleSize = fixed(style.num("chapterHeading", "stackedTitleScale").value_or(1.0), 2) + "em";
  l.h = style.str("ornamentation", "ornamentHorizontalAlignment", "center");
  l.v = verticalAlignment(style);
  l.gapLeft = style.str("ornamentation", "ornamentSpacingLeft", "0.75em");
  l.gapRight = style.str("ornamentation", "ornamentSpacingRight", "0.75em");
  // The names cross over here: the ornament above the heading needs the space below itself, and
  // the one below the heading needs the space above itself. Swapping the two keys would exchange
  // the gaps.
  l.gapAboveOrnament = style.str("ornamentation", "ornamentSpacingBelow", "8pt");
  l.gapBelowOrnament = style.str("ornamentation", "ornamentSpacingAbove", "8pt");
  return l;
}

// The variable is defined even when there is no ornament, because the heading rule tests it
// against none and an undefined name would stop compilation. It must be written before the rule,
// whose function captures the value current at that point.
std::string belowOrnamentDefinition(const HeadingLook& l, const HeadingOrnaments& o) {
  if (!o.below)
    return "#let ch-below-orn = none\n";
  return "#let ch-below-orn = [#v(" + l.gapBelowOrnament + ") #align(" + l.h + ")[#" + *o.below +
         "]]\n";
}

/// The level-1 heading rule. Everything the heading shows (ornaments, its line, the stacked
/// title) is one sticky block: it goes to the next page with the first lines after it rather
/// than end a page, and it breaks like any block when it is taller than a page. A title that
/// wraps is set ragged, never stretched to the measure like body text.
std::string headingRule(const HeadingLook& l, const HeadingOrnaments& o, bool facingPages) {
  std::string r = "\n#show heading.where(level: 1): it => {\n  ";
  // With facing pages the chapter opens on an odd page. Otherwise the weak break does nothing on a
  // page that is still empty, so no blank page appears.
  r += facingPages ? "pagebreak(to: \"odd\")" : "pagebreak(weak: true)";
  r += "\n  v(" + l.top + ")\n  block(sticky: true, width: 100%, {\n  set par(justify: false)\n";
  if (o.above)
    r += "  align(" + l.h + ")[#" + *o.above + "]\n  v(" + l.gapAboveOrnament + ")\n";
  if (!o.left && !o.right) {
    r += "  align(" + l.h + ")[\n    #text(\n      font: " + l.font + ",\n      size: " + l.size +
         ",\n      weight: " + l.weight + ",\n      tracking: " + l.tracking + ",\n    )[#" +
         l.body + "]\n  ]";
  } else {
    // The two 1fr columns share the leftover width equally, which keeps the title centred even
    // when one side has no ornament. "[]" fills the missing side; without it the title would slide
    // into the wrong cell.
    r += "  align(" + l.h + ")[#grid(\n    columns: (1fr, auto, 1fr),\n    column-gutter: (" +
         l.gapLeft + ", " + l.gapRight + "),\n    align: (right + " + l.v + ", center + " + l.v +
         ", left + " + l.v + "),\n    " + o.left.value_or("[]") +
         ",\n    text(\n      font: " + l.font + ",\n      size: " + l.size +
         ",\n      weight: " + l.weight + ",\n      tracking: " + l.tracking + ",\n    )[#" +
         l.body + "],\n    " + o.right.value_or("[]") + ",\n  )]";
  }
  // The stacked title is not part of the heading's own text, so the rule fetches it from the
  // states as they stand at this heading. Reading a state needs a context block, and writeChapter
  // must have updated both states before the heading.
  r += "\n  context {\n    if ch-stacked-mode.at(here()) {\n      let title = "
       "ch-stacked-title.at(here())\n      if title != none {\n        v(" +
       l.gap + ")\n        align(" + l.h + ")[#text(\n          font: " + l.font +
       ",\n          size: " + l.titleSize + ",\n          weight: " + l.weight +
       ",\n          tracking: " + l.tracking + ",\n        )[#" + l.stackedTitle +
       "]]\n      }\n    }\n  }\n  context {\n    if ch-below-orn != none {\n      ch-below-orn\n"
       "    }\n  }\n  })\n"
       "  // Subtract par.spacing so the total gap (v + implicit par.spacing)\n"
       "  // equals exactly ch_margin_bottom, matching the Style Preview.\n  context {\n    v(" +
       l.bottom + " - par.spacing)\n  }\n}\n";
  return r;
}

// Same text as the rule generateTypstDocument writes after the preamble, so a change to one
// belongs in the other. It is repeated for a chapter with its own heading rule because that rule
// builds its output from it.body and never returns the heading, so the outer rules are not
// reached.
const char* const headingFreshParagraphRule =
    "\n#show heading: it => {\n  it\n  par(first-line-indent: 0pt)[]\n}\n";

// "Chapter 1" and "Dawn" give "Chapter 1 Dawn" without a separator and "Chapter 1: Dawn" with ":",
// as the space is added here. A stacked heading keeps just the label, and its title is set on a
// line of its own by the caller.
std::string joinHeading(const std::string& label, const std::string& title, bool stacked,
                        const std::string& separator) {
  if (title.empty() || stacked)
    return label;
  if (separator.empty())
    return label + " " + title;
  return label + separator + " " + title;
}

// One image serves all four corners: it is used as it is at the top left and mirrored by negative
// scales elsewhere. place takes no room in the flow, so the text position does not change.
std::string corners(const StyleView& style, const OrnamentLibrary& library) {
  auto orn = resolveOrnamentTypst(style.str("ornamentation", "cornerOrnament", ""),
                                  style.num("ornamentation", "cornerOrnamentSize"), library);
  if (!orn)
    return {};
  return "  #place(top + left)[#" + *orn + "]\n  #place(top + right)[#scale(x: -100%)[#" + *orn +
         "]]\n  #place(bottom + left)[#scale(y: -100%)[#" + *orn +
         "]]\n  #place(bottom + right)[#scale(x: -100%, y: -100%)[#" + *orn + "]]\n";
}

// Opening treatments are switched off and the book's images are not handed over, unlike for
// chapters. Trimming lets callers test for empty content.
std::string convertedSection(const content::Document& document, const OrnamentLibrary& library) {
  std::string converted;
  ContentWriter writer(converted, library, false);
  writer.writeDocument(document);
  return trimmedMarkup(converted);
}

// Empty content writes nothing at all. The "#[ … ]" scope keeps the indent and alignment settings
// from leaking into whatever follows.
void writeBodyBlock(std::string& out, const SectionData& section, const StyleView& style,
                    const OrnamentLibrary& library) {
  std::string converted = convertedSection(section.content, library);
  if (converted.empty())
    return;
  auto align = style.str("alignment", "textAlign");
  out += "#[\n  #set par(first-line-indent: 0pt";
  if (align == "justify")
    out += ", justify: true";
  out += ")\n";
  // Any other alignment, or none, writes no align rule. Justification is a paragraph setting in
  // Typst, so it is handled above instead.
  if (align == "right" || align == "center")
    out += "  #set align(" + *align + ")\n";
  out += converted;
  out += "\n]\n\n";
}

// Expects to stand inside the brackets opened by writeTitlePageOpening. The default size applies
// when the style sets no font size, so each page type can pass its own.
void writeTitleLine(std::string& out, const StyleView& style, const BookData& book,
                    std::string_view defaultSize) {
  out += "    #text(font: " + style.font(garamond) +
         ", size: " + style.str("typography", "fontSize", defaultSize) +
         ", weight: " + style.weight("\"regular\"");
  if (auto tracking = style.str("typography", "letterSpacing"))
    out += ", tracking: " + *tracking;
  out += ")[";
  appendMarkupText(out, book.title);
  out += "]\n";
}

// Leaves two brackets open, the page and the centred block. Each caller must end with "  ]\n]" or
// the rest of the book would be swallowed by this page.
void writeTitlePageOpening(std::string& out, const std::string& cornerLines) {
  out += "#page(numbering: none, header: none, footer: none)[\n  #set par(first-line-indent: "
         "0pt)\n  #set text(hyphenate: false)\n";
  out += cornerLines;
  out += "  #v(30%)\n  #align(center)[\n";
}

} // namespace

HeadingOrnaments chapterHeadingOrnaments(const BookData& book,
                                         const ChapterOrnamentOverrides* overrides) {
  return headingOrnaments(getStyle(book.styles, "chapter_title"), book.ornamentLibrary, overrides);
}

void writeChapterHeadingPreamble(std::string& out, const BookData& book) {
  const StyleView style = getStyle(book.styles, "chapter_title");
  const HeadingLook look = chapterLook(style);
  const HeadingOrnaments ornaments = headingOrnaments(style, book.ornamentLibrary, nullptr);
  // The order matters: the rule's function captures the ornament variable and both states, so all
  // three are defined before it.
  out += belowOrnamentDefinition(look, ornaments);
  out += "#let ch-stacked-mode = state(\"ch-stacked\", false)\n";
  out += "#let ch-stacked-title = state(\"ch-stacked-title\", none)\n";
  out += headingRule(look, ornaments, book.facingPages);
}

void writeChapter(std::string& out, const ChapterData& chapter, const BookData& book,
                  bool openingTreatments) {
  // A chapter without a heading label uses its title as the label; headingTitle, if set, is still
  // joined to it.
  const std::string& label = chapter.headingLabel.empty() ? chapter.title : chapter.headingLabel;
  const std::string& titlePart = chapter.headingTitle;
  const bool stacked = chapter.headingLayout == "stacked";
  const std::string text = joinHeading(label, titlePart, stacked, chapter.headingSeparator);

  // Comes before the heading, whose rule starts the new page, so that the running head of the
  // opening page already finds this title. It is a code argument, hence a string literal and not
  // escaped markup.
  out += "#chapter-title-state.update(" + typstString(text) + ")\n";
  // A stacked layout without a title leaves the states alone and prints the label as an ordinary
  // heading.
  const bool stackedTitle = stacked && !titlePart.empty();
  if (stackedTitle)
    out +=
        "#ch-stacked-title.update(" + typstString(titlePart) + ")\n#ch-stacked-mode.update(true)\n";

  // A chapter whose own ornaments differ from the book's gets its own heading rule, scoped to
  // its heading.
  const StyleView titleStyle = getStyle(book.styles, "chapter_title");
  const HeadingOrnaments bookOrnaments =
      headingOrnaments(titleStyle, book.ornamentLibrary, nullptr);
  const HeadingOrnaments own =
      headingOrnaments(titleStyle, book.ornamentLibrary, &chapter.ornamentOverrides);
  // Compares the resolved ornaments rather than the ids, so an override that resolves to the
  // book's own ornament costs no extra rule.
  const bool ownRule = !(own == bookOrnaments);
  if (ownRule) {
    const HeadingLook look = chapterLook(titleStyle);
    out += "#[\n";
    out += belowOrnamentDefinition(look, own);
    out += headingRule(look, own, book.facingPages);
    out += headingFreshParagraphRule;
  }
  // Typst takes "= " for a heading only at the start of a line, so whatever is written before this
  // must end with a line feed, as all the branches above do.
  out += "= ";
  appendMarkupText(out, text);
  out += "\n\n";
  if (ownRule)
    out += "]\n";
  // Resets both states after the heading; otherwise the next chapter that is not stacked would
  // show this title under its own.
  if (stackedTitle)
    out += "#ch-stacked-mode.update(false)\n#ch-stacked-title.update(none)\n";

  if (!chapter.subtitle.empty()) {
    // Sticky like the heading, so the two go to the next page together with the first lines.
    const StyleView sub = getStyle(book.styles, "chapter_subtitle");
    out += "#block(sticky: true, width: 100%)[#set par(justify: false)\n#align(" +
           sub.str("alignment", "textAlign", "center") + ")[#text(font: " + sub.font(garamond) +
           ", size: " + sub.str("typography", "fontSize", "12pt") +
           ", weight: " + sub.weight("\"regular\"") + ", " + italicArgument(sub) + ")[";
    // Case is changed before escaping, so that the escaping covers exactly the characters that are
    // printed.
    appendMarkupText(out, transformed(chapter.subtitle, sub));
    out += "]]]\n#v(" + sub.str("spacing", "marginBottom", "36pt") + ")\n";
  }

  // "verso" starts the text on the next page, which is the back of the heading page; "recto" goes
  // on to the next odd page. With any other value the text follows on the same page.
  if (chapter.headingTitlePage == "verso")
    out += "#pagebreak(weak: true)\n";
  else if (chapter.headingTitlePage == "recto")
    out += "#pagebreak(to: \"odd\")\n";

  const std::string& ownBreak = chapter.ornamentOverrides.sceneBreakOrnament;
  // Compares the generated definitions, so an override that yields the book's own scene break
  // writes nothing.
  const bool ownSceneBreak =
      !ownBreak.empty() && sceneBreakDefinition(book, ownBreak) != sceneBreakDefinition(book);
  if (ownSceneBreak)
    out += sceneBreakDefinition(book, ownBreak);

  ContentWriter writer(out, book.ornamentLibrary, openingTreatments, &book.images);
  writer.writeScenes(chapter.scenes);
  out += "\n\n";

  // The chapter's definition was written at the top level, not in a scope, so it would stay in
  // force for later chapters unless the book's is written again.
  if (ownSceneBreak)
    out += sceneBreakDefinition(book);
}

// The part title is plain styled text rather than a Typst heading, so it neither triggers the
// chapter heading rule nor advances the heading counter.
void writePartPage(std::string& out, const PartData& part, const BookData& book) {
  const StyleView style = getStyle(book.styles, "part_title");
  const std::string& label = part.headingLabel.empty() ? part.title : part.headingLabel;
  const bool stacked = part.headingLayout == "stacked";
  const std::string text =
      transformed(joinHeading(label, part.headingTitle, stacked, part.headingSeparator), style);

  const std::string font = style.font(garamond);
  const std::string size = style.str("typography", "fontSize", "24pt");
  const std::string weight = style.weight("\"regular\"");
  const std::string tracking = style.str("typography", "letterSpacing", "0pt");
  const std::string italic = italicArgument(style);
  const std::string h = style.str("ornamentation", "ornamentHorizontalAlignment", "center");
  const std::string v = verticalAlignment(style);
  const HeadingOrnaments o = headingOrnaments(style, book.ornamentLibrary, nullptr);

  // "#page" begins a new page by itself; the extra break is needed just to reach an odd one.
  if (book.facingPages)
    out += "#pagebreak(to: \"odd\")\n";
  out += "#page(numbering: none, header: none, footer: none)[\n  #v(35%)\n  #align(" + h + ")[\n";
  if (o.above)
    out += "    #" + *o.above + "\n    #v(" +
           style.str("ornamentation", "ornamentSpacingBelow", "8pt") + ")\n";
  // Kept without a leading "#" because it is used in two ways: in markup, where the "#" is added,
  // and as a grid cell, where code is already expected.
  std::string textExpression = "text(\n        font: " + font + ",\n        size: " + size +
                               ",\n        weight: " + weight + ",\n        tracking: " + tracking +
                               ",\n        " + italic + ")[" + escapeMarkup(text) + "]";
  if (!o.left && !o.right) {
    out += "    #" + textExpression;
  } else {
    out += "    #grid(\n      columns: (1fr, auto, 1fr),\n      column-gutter: (" +
           style.str("ornamentation", "ornamentSpacingLeft", "0.75em") + ", " +
           style.str("ornamentation", "ornamentSpacingRight", "0.75em") +
           "),\n      align: (right + " + v + ", center + " + v + ", left + " + v + "),\n      " +
           o.left.value_or("[]") + ",\n      " + textExpression + ",\n      " +
           o.right.value_or("[]") + ",\n    )";
  }
  if (stacked && !part.headingTitle.empty()) {
    // The default here is 0.75, giving "0.75em", against 1.0 for chapters. The title also stays at
    // regular weight whatever weight the style gives the label.
    const std::string titleSize =
        fixed(style.num("chapterHeading", "stackedTitleScale").value_or(0.75), 2) + "em";
    out += "\n    #v(" + style.str("chapterHeading", "stackedGap", "6pt") +
           ")\n    #text(font: " + font + ", size: " + titleSize + ", weight: \"regular\", " +
           italic + ")[" + escapeMarkup(transformed(part.headingTitle, style)) + "]";
  }
  if (o.below)
    out += "\n    #v(" + style.str("ornamentation", "ornamentSpacingAbove", "8pt") + ")\n    #" +
           *o.below;
  out += "\n  ]\n]\n\n";
}

// generateTypstDocument calls this when the front matter has no half-title section; a section of
// that type is written by writeSection, which also adds corner ornaments.
void writeHalfTitlePage(std::string& out, const BookData& book) {
  const StyleView style = getStyle(book.styles, "half_title_page");
  writeTitlePageOpening(out, {});
  writeTitleLine(out, style, book, "24pt");
  out += "  ]\n]\n\n";
}

// Chooses the layout by section type. A type not named below falls through to the general form at
// the end, with its label as a title.
void writeSection(std::string& out, const SectionData& section, bool frontMatter,
                  const BookData& book) {
  const StyleView style =
      getStyle(book.styles, sectionTypeToStyleKey(section.sectionType, frontMatter));
  const std::string cornerLines = corners(style, book.ornamentLibrary);
  const std::string& type = section.sectionType;

  if (type == "half-title-page") {
    writeTitlePageOpening(out, cornerLines);
    writeTitleLine(out, style, book, "24pt");
    out += "  ]\n]\n\n";
    return;
  }
  if (type == "title-page") {
    writeTitlePageOpening(out, cornerLines);
    writeTitleLine(out, style, book, "2.5em");
    // On a title page the section's content serves as the subtitle, and its gap is written only
    // when there is some.
    std::string subtitle = convertedSection(section.content, book.ornamentLibrary);
    if (!subtitle.empty()) {
      out += "    #v(" + style.str("titlePageElements", "subtitleMarginTop", "0.5em") + ")\n";
      out += "    #text(size: " + style.str("titlePageElements", "subtitleFontSize", "0.85em") +
             ")[" + subtitle + "]\n";
    }
    if (book.author) {
      out += "    #v(" + style.str("titlePageElements", "bylineMarginTop", "2em") + ")\n";
      const std::string bylineSize = style.str("titlePageElements", "bylineFontSize", "0.75em");
      auto bylineStyle = style.str("titlePageElements", "bylineFontStyle");
      // A missing byline style means italic; any other explicit value sets it upright.
      if (!bylineStyle || *bylineStyle == "italic")
        out += "    #text(size: " + bylineSize + ", style: \"italic\")[by]\n";
      else
        out += "    #text(size: " + bylineSize + ")[by]\n";
      out += "    #v(" + style.str("titlePageElements", "authorMarginTop", "0.25em") + ")\n";
      std::string weight = "\"regular\"";
      if (auto w = style.str("titlePageElements", "authorFontWeight"))
        weight = cssWeightToTypst(*w);
      out += "    #text(size: " + style.str("titlePageElements", "authorFontSize", "1.25em") +
             ", weight: " + weight + ")[";
      appendMarkupText(out, *book.author);
      out += "]\n";
    }
    out += "  ]\n]\n\n";
    return;
  }
  // These pages show their content without the section's label. "#page" supplies the page breaks
  // around them.
  if (type == "epigraph" || type == "dedication" || type == "copyright") {
    out += "#page(header: none, footer: none)[\n";
    out += cornerLines;
    out += "#v(" + style.str("spacing", "marginTop", "144pt") + ")\n";
    writeBodyBlock(out, section, style, book.ornamentLibrary);
    out += "]\n\n";
    return;
  }
  // The label is styled text in a sticky block, so it stays with the first lines of the body
  // without counting as a chapter heading. The corners follow the break so that they land on the
  // section's first page.
  out += book.facingPages ? "#pagebreak(to: \"odd\")\n" : "#pagebreak(weak: true)\n";
  out += cornerLines;
  out += "#v(" + style.str("spacing", "marginTop", "144pt") +
         ")\n#block(sticky: true, width: 100%)[#set par(justify: false)\n#align(center)[\n  "
         "#text(font: " +
         style.font(garamond) + ", size: " + style.str("typography", "fontSize", "1.5em") +
         ", weight: " + style.weight("\"bold\"") + ")[" +
         escapeMarkup(transformed(section.label, style)) + "]\n]]\n#v(1.5em)\n";
  writeBodyBlock(out, section, style, book.ornamentLibrary);
}

} // namespace folio::exporting::typst
