#include "export/typst_generator.h"

#include "export/typst_escape.h"
#include "export/typst_headings.h"
#include "export/typst_scene.h"
#include "export/typst_style.h"

#include <algorithm>
#include <limits>
#include <set>

namespace folio::exporting {
namespace {

using namespace typst;

// Ready-made Typst arguments for one page size. textWidthPt is the page width less the side
// margins, in points: (5.5 - 2 × 0.85) × 72 = 273.6 for the first row. Inside plus outside equals
// twice x in each row, so one width serves both layouts; a changed row must keep that.
struct TrimSize {
  std::string_view name, page, margins, facingMargins;
  double textWidthPt;
};

constexpr TrimSize trimSizes[] = {
    {"5.5x8.5", "width: 5.5in, height: 8.5in", "x: 0.85in, y: 0.85in",
     "inside: 1in, outside: 0.7in, top: 0.85in, bottom: 0.85in", 273.6},
    {"6x9", "width: 6in, height: 9in", "x: 1in, y: 1in",
     "inside: 1.125in, outside: 0.875in, top: 1in, bottom: 1in", 288},
    {"5x8", "width: 5in, height: 8in", "x: 0.75in, y: 0.75in",
     "inside: 0.875in, outside: 0.625in, top: 0.75in, bottom: 0.75in", 252},
    {"a5", "paper: \"a5\"", "x: 0.75in, y: 0.75in",
     "inside: 0.875in, outside: 0.625in, top: 0.75in, bottom: 0.75in", 311.76},
    {"us-letter", "paper: \"us-letter\"", "x: 1.25in, y: 1in",
     "inside: 1.5in, outside: 1in, top: 1in, bottom: 1in", 432},
};

const TrimSize& trimSize(std::string_view name) {
  for (const TrimSize& t : trimSizes)
    if (t.name == name)
      return t;
  // An unknown name gets the first row, so the table's order sets the default.
  return trimSizes[0];
}

bool endsWith(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

std::string bodyLeading(const StyleView& paragraph) {
  auto lineHeight = paragraph.str("typography", "lineHeight");
  if (!lineHeight)
    return "0.875em";
  if (endsWith(*lineHeight, "em") || endsWith(*lineHeight, "pt") || endsWith(*lineHeight, "in"))
    return *lineHeight;
  double l = 0;
  // A bare number is converted: 1.6 gives 1.6 × 0.75 - 0.25 = 0.95em. Below one third the result
  // would be negative, so it stops at 0. Values with a unit were returned unchanged above.
  if (parseNumber(*lineHeight, l))
    return fixed(std::max(l * 0.75 - 0.25, 0.0), 2) + "em";
  return "0.875em";
}

/// A running-head template as markup: the placeholders become the book's values or the
/// expressions that show the page's chapter and number; everything else is text.
std::string expandTemplate(std::string_view tpl, const BookData& book) {
  static constexpr std::pair<std::string_view, std::string_view> expressions[] = {
      {"%chapter_title%", "#chapter-title-state.get()"},
      {"%chapter_number%", "#counter(heading).display()"},
      {"%page_number%", "#counter(page).display()"},
      {"%part_title%", ""},
  };
  std::string out;
  bool lineStart = true;
  bool afterExpression = false;
  std::size_t literalStart = 0;
  // Writes the literal text gathered since the last placeholder. If there is none the flags stay,
  // so a value right after an expression is still guarded: "%page_number%%title%" with the title
  // "(Draft)" ends in "\(Draft)".
  auto flush = [&](std::size_t end) {
    const std::string_view literal = tpl.substr(literalStart, end - literalStart);
    // Typst drops a space standing alone between two expressions; a fixed space stands in.
    if (afterExpression && end < tpl.size() && !literal.empty() &&
        literal.find_first_not_of(' ') == std::string_view::npos) {
      out += "#h(0.25em)";
      afterExpression = false;
      return;
    }
    if (end > literalStart) {
      appendMarkupText(out, tpl.substr(literalStart, end - literalStart), lineStart,
                       afterExpression);
      lineStart = false;
      afterExpression = false;
    }
  };
  std::size_t i = 0;
  while (i < tpl.size()) {
    if (tpl[i] != '%') {
      ++i;
      continue;
    }
    std::string_view rest = tpl.substr(i);
    bool matched = false;
    for (std::string_view text : {std::string_view("%title%"), std::string_view("%author%")}) {
      if (rest.starts_with(text)) {
        flush(i);
        const std::string& value =
            text == "%title%" ? book.title : (book.author ? *book.author : std::string());
        if (!value.empty()) {
          appendMarkupText(out, value, lineStart, afterExpression);
          lineStart = false;
          afterExpression = false;
        }
        i += text.size();
        literalStart = i;
        matched = true;
        break;
      }
    }
    if (!matched)
      for (const auto& [placeholder, expression] : expressions) {
        if (rest.starts_with(placeholder)) {
          flush(i);
          // %part_title% has an empty expression: it vanishes and leaves the flags alone.
          if (!expression.empty()) {
            out += expression;
            lineStart = false;
            afterExpression = true;
          }
          i += placeholder.size();
          literalStart = i;
          matched = true;
          break;
        }
      }
    // A percent sign that opens no known placeholder, as in "100%", stays in the pending literal
    // because literalStart does not move.
    if (!matched)
      ++i;
  }
  flush(tpl.size());
  return out;
}

std::string runningContent(const StyleView& style, const BookData& book) {
  const std::string left = style.str("runningContent", "leftPage", "");
  const std::string right = style.str("runningContent", "rightPage", "");
  if (left.empty() && right.empty())
    return {};
  const std::string leftMarkup = expandTemplate(left, book);
  const std::string rightMarkup = expandTemplate(right, book);

  // Each setting brings its own comma, so any mix of them, or none, makes a valid argument list.
  std::string settings;
  if (auto family = style.str("typography", "fontFamily")) {
    std::string fonts = cssFontToTypst(*family);
    if (!fonts.empty())
      settings += "font: " + fonts + ",";
  }
  if (auto size = style.str("typography", "fontSize"))
    settings += " size: " + *size + ",";
  if (auto fontStyle = style.str("typography", "fontStyle"))
    settings += " style: " + typstString(*fontStyle) + ",";
  if (auto tracking = style.str("typography", "letterSpacing"))
    settings += " tracking: " + *tracking + ",";

  // The page counter can be read only in a context. pg is the counter's value, so a reset also
  // changes which pages count as odd or first.
  std::string out = "context { let pg = counter(page).get().first(); ";
  if (style.isTrue("runningContent", "suppressFirstPage"))
    out += "if pg > 1 ";
  out += "{\n    set text(" + settings + ")\n    ";
  if (leftMarkup != rightMarkup)
    out += "if calc.odd(pg) { align(center)[" + rightMarkup + "] } else { align(center)[" +
           leftMarkup + "] }";
  else
    out += "align(center)[" + leftMarkup + "]";
  out += "\n  } }";
  return out;
}

void writePage(std::string& out, const BookData& book) {
  const TrimSize& trim = trimSize(book.trimSize);
  out += "#set page(\n  ";
  out += trim.page;
  // With a left binding the inside margin falls on the left of odd pages.
  if (book.facingPages)
    out += ", binding: left";
  out += ",\n  margin: (";
  out += book.facingPages ? trim.facingMargins : trim.margins;
  out += "),\n  numbering: \"1\",\n  number-align: center";
  if (std::string header = runningContent(getStyle(book.styles, "running_header"), book);
      !header.empty())
    out += ",\n  header: " + header;
  // Without a footer argument Typst prints the page number itself from numbering and number-align;
  // a footer replaces it and needs %page_number% to show one.
  if (std::string footer = runningContent(getStyle(book.styles, "running_footer"), book);
      !footer.empty())
    out += ",\n  footer: " + footer;
  out += ",\n)\n";
}

void writeBodyText(std::string& out, const StyleView& paragraph, const std::string& leading) {
  auto align = paragraph.str("alignment", "textAlign");
  out +=
      "\n#set text(\n  font: " + paragraph.font("(\"Georgia\", \"Times New Roman\", \"serif\")") +
      ",\n  size: " + paragraph.str("typography", "fontSize", "11pt") +
      ",\n  lang: \"en\",\n)\n\n#set par(\n  leading: " + leading +
      ",\n  first-line-indent: (amount: " + paragraph.str("spacing", "firstLineIndent", "18pt") +
      ", all: true),\n  justify: " + (!align || *align == "justify" ? "true" : "false") + ",\n)\n";
  if (paragraph.isTrue("printTypography", "hyphenation"))
    out += "\n#set text(hyphenate: true)\n";
  // Typst measures paragraph spacing from the last baseline to the next line's cap height, as
  // it does the leading between lines: spacing equal to the leading keeps the lines of
  // consecutive paragraphs evenly spaced, and the paragraph spacing is the gap added to it.
  const std::string spacing = paragraph.str("spacing", "paragraphSpacing", "0pt");
  out += "\n#set par(spacing: " + leading;
  if (spacing != "0" && spacing != "0pt" && spacing != "0em")
    out += " + " + spacing;
  out += ")\n";
}

void writeSecondLevelHeadings(std::string& out, const StyleView& h2) {
  // The heading line is a sticky block, kept on the page of the first lines after it; the
  // block's spacing is the paragraph spacing the line had when it was set as a paragraph. A
  // heading that wraps is set ragged.
  out += "\n#show heading.where(level: 2): it => {\n  v(" + h2.str("spacing", "marginTop", "18pt") +
         ")\n  context block(sticky: true, spacing: par.spacing, width: 100%, {\n    set "
         "par(justify: false)\n    text(\n    font: " +
         h2.font("(\"Garamond\", \"Georgia\", \"serif\")") +
         ",\n    size: " + h2.str("typography", "fontSize", "16pt") +
         ",\n    weight: " + h2.weight("\"bold\"") + ",\n  )[#it.body]\n  })\n  v(" +
         h2.str("spacing", "marginBottom", "6pt") + ")\n}\n";
}

void writeQuotations(std::string& out, const StyleView& quote) {
  // One block, breakable like any other: the indent is its inset and the rule is pulled in to
  // the indent by a negative outset. A padded block inside another would make a heading before
  // the quotation lose its hold on it at a page end (the outer block's first part is never
  // empty, so the heading counts as followed).
  out += "\n#set quote(block: true)\n#show quote: it => {\n  set text(style: " +
         typstString(quote.str("typography", "fontStyle", "italic")) +
         ", size: " + quote.str("typography", "fontSize", "0.9em") +
         ", fill: rgb(\"#6b5d4d\"))\n  block(\n    width: 100%,\n    inset: (left: 3em, right: "
         "2em),\n    outset: (left: -2em),\n    stroke: (left: 2pt + rgb(\"#e5dfd5\")),\n  "
         ")[#it.body]\n}\n";

  double margin = 6;
  if (auto raw = quote.str("blockquoteAttribution", "attributionMarginTop")) {
    std::string digits;
    for (std::size_t i = 0; i < raw->size(); ++i) {
      if (raw->compare(i, 2, "pt") == 0) {
        ++i;
        continue;
      }
      digits += (*raw)[i];
    }
    double parsed = 0;
    if (parseNumber(digits, parsed))
      margin = parsed;
  }
  out += "\n#let bq-attribution(body) = {\n  v(" + shortest(margin) + "pt)\n  set text(size: " +
         quote.str("blockquoteAttribution", "attributionFontSize", "0.9em") + ", style: " +
         typstString(quote.str("blockquoteAttribution", "attributionFontStyle", "normal")) +
         ")\n  set par(first-line-indent: 0pt, justify: false)\n  align(" +
         quote.str("blockquoteAttribution", "attributionTextAlign", "right") + ")[#body]\n}\n";
}

/// A picture at its width, or, when that makes it taller than the space it is set in (the text
/// area, or the quotation or list holding it), at that height: a picture never runs off a page.
constexpr std::string_view pictureDefinition =
    "\n#let fit-picture(file, width, alt) = layout(size => {\n  let picture = image(file, width: "
    "width, alt: alt)\n  if measure(picture, width: size.width).height > size.height {\n    "
    "image(file, height: size.height, alt: alt)\n  } else {\n    picture\n  }\n})\n";

/// Chapters in book order. With two or more parts each part's page comes before its chapters;
/// a chapter that belongs to no listed part keeps its place in reading order, before the first
/// part whose chapters all come after it.
void writeBody(std::string& out, const BookData& book, bool treatments) {
  // A single part gets no page of its own.
  if (book.parts.size() < 2) {
    for (const ChapterData& chapter : book.chapters)
      writeChapter(out, chapter, book, treatments);
    return;
  }
  std::set<std::string_view> partIds;
  for (const PartData& part : book.parts)
    partIds.insert(part.id);
  auto belongsTo = [](const ChapterData& chapter, const PartData& part) {
    return chapter.partId.value_or(std::string()) == part.id;
  };
  auto inSomePart = [&](const ChapterData& chapter) {
    // A chapter that names an unlisted part counts as loose, like one without a part.
    return chapter.partId && partIds.count(*chapter.partId) > 0;
  };

  std::size_t nextLoose = 0; // chapters outside parts are written in order, up to here
  // nextLoose only moves forward, so no loose chapter is written twice here. With chapters L0, A1,
  // L2, B3, part A (end 1) writes L0; part B (end 3) skips A1 and writes L2.
  auto writeLooseBefore = [&](std::size_t end) {
    for (; nextLoose < end && nextLoose < book.chapters.size(); ++nextLoose)
      if (!inSomePart(book.chapters[nextLoose]))
        writeChapter(out, book.chapters[nextLoose], book, treatments);
  };
  for (const PartData& part : book.parts) {
    std::size_t first = std::numeric_limits<std::size_t>::max();
    for (std::size_t i = 0; i < book.chapters.size(); ++i)
      if (belongsTo(book.chapters[i], part)) {
        first = i;
        break;
      }
    // A part without chapters still gets its page, but has no position: passing the maximum on
    // would write all remaining loose chapters before it.
    if (first != std::numeric_limits<std::size_t>::max())
      writeLooseBefore(first);
    writePartPage(out, part, book);
    for (const ChapterData& chapter : book.chapters)
      if (belongsTo(chapter, part))
        writeChapter(out, chapter, book, treatments);
  }
  writeLooseBefore(book.chapters.size());
}

std::size_t contentSize(const std::vector<content::Node>& nodes) {
  std::size_t n = 0;
  for (const content::Node& node : nodes)
    n += node.text.size() + 4 + contentSize(node.children);
  return n;
}

// Used for reserve alone: too low costs a reallocation, too high some memory. The last step adds
// an eighth, so 80,000 becomes 90,000.
std::size_t estimatedSize(const BookData& book) {
  std::size_t n = 64 * 1024;
  for (const ChapterData& chapter : book.chapters) {
    n += 1024;
    for (const BookScene& scene : chapter.scenes)
      n += 256 + contentSize(scene.content.blocks);
  }
  for (const auto* sections : {&book.frontMatter, &book.backMatter})
    for (const SectionData& section : *sections)
      n += 1024 + contentSize(section.content.blocks);
  return n + n / 8;
}

} // namespace

std::string generateTypstDocument(const BookData& book) {
  std::string out;
  out.reserve(estimatedSize(book));

  out += "#set document(title: " + typstString(book.title);
  if (book.author && !book.author->empty())
    out += ", author: " + typstString(*book.author);
  out += ")\n\n";
  out += "#let chapter-title-state = state(\"chapter-title\", \"\")\n\n";

  writePage(out, book);
  const StyleView paragraph = getStyle(book.styles, "paragraph");
  const std::string leading = bodyLeading(paragraph);
  writeBodyText(out, paragraph, leading);
  out += "\n#set block(breakable: true)\n";

  writeChapterHeadingPreamble(out, book);
  writeSecondLevelHeadings(out, getStyle(book.styles, "h2"));
  out += "\n#show heading: it => {\n  it\n  par(first-line-indent: 0pt)[]\n}\n";
  writeQuotations(out, getStyle(book.styles, "blockquote"));
  out += pictureDefinition;

  out += sceneBreakDefinition(book);
  writeSceneHeaderDefinitions(out, book);
  const bool treatments = openingTreatmentsActive(book);
  if (treatments)
    writeOpeningTreatments(out, book, leading, trimSize(book.trimSize).textWidthPt);

  const bool hasHalfTitle =
      std::any_of(book.frontMatter.begin(), book.frontMatter.end(),
                  [](const SectionData& s) { return s.sectionType == "half-title-page"; });
  if (!hasHalfTitle)
    writeHalfTitlePage(out, book);
  for (const SectionData& section : book.frontMatter)
    writeSection(out, section, true, book);
  writeBody(out, book, treatments);
  for (const SectionData& section : book.backMatter)
    writeSection(out, section, false, book);
  return out;
}

} // namespace folio::exporting
