/*
 * Builds Word section properties together with the header and footer parts they refer to.
 * endSection decides where the w:sectPr element goes, appendSectionProps fills it, and runningXml
 * expands a %token% template into a complete w:hdr or w:ftr document. headerFooterPart takes that
 * XML and gives back the relationship id written into the reference. Sizes and fonts fall back on
 * bodySize_ and bodyFont_, so deriveStyles has to run first.
 */
#include "export/docx_builder.h"

namespace folio::exporting::docx_build {

// ---------------------------------------------------------------------------------------------
// Sections and running heads

std::string Builder::runningXml(bool header, std::string_view templateText,
                                const RunningContext& context) {
  const StyleReader t = docx::styleOf(book_, header ? "running_header" : "running_footer");
  pugi::xml_document d;
  pugi::xml_node root = d.append_child(header ? "w:hdr" : "w:ftr");
  root.append_attribute("xmlns:w") = kNsW;
  root.append_attribute("xmlns:r") = kNsR;
  pugi::xml_node p = root.append_child("w:p");
  pugi::xml_node pPr = p.append_child("w:pPr");
  pPr.append_child("w:jc").append_attribute("w:val") = "center";
  RunFmt r;
  // The size is resolved against the body size, and a missing or unreadable value gives 9 points.
  r.size =
      docx::fontSizePoints(t.str("typography", "fontSize").value_or(""), bodySize_).value_or(9);
  r.font = docx::firstFontFamily(t.str("typography", "fontFamily").value_or(""));
  if (r.font.empty())
    r.font = bodyFont_;
  r.spacing = docx::letterSpacingTwips(t.str("typography", "letterSpacing").value_or(""), r.size);
  const std::string transform = t.str("typography", "textTransform").value_or("");
  StyleDef plain{"", "", {}, {}};
  std::size_t at = 0;
  // Each pass consumes either one token or one stretch of literal text. For "%title% -
  // %page_number%" the first pass finds 0 and 6 and moves to 7; the second writes " - " and then
  // the field, ending at 23.
  while (at < templateText.size()) {
    std::size_t open = templateText.find('%', at);
    // The guard matters because npos + 1 wraps to 0 and would restart the search at the beginning.
    std::size_t close = open == std::string_view::npos ? open : templateText.find('%', open + 1);
    bool token = close != std::string_view::npos && close > open + 1;
    if (token) {
      for (std::size_t i = open + 1; i < close; ++i) {
        const char c = templateText[i];
        if (!((c >= 'a' && c <= 'z') || c == '_'))
          token = false;
      }
    }
    if (!token) {
      // No token starts here: the text through this "%" is literal.
      const std::size_t end = open == std::string_view::npos ? templateText.size() : open + 1;
      textRun(p, templateText.substr(at, end - at), r, plain);
      at = end;
      continue;
    }
    if (open > at)
      textRun(p, templateText.substr(at, open - at), r, plain);
    const std::string_view name = templateText.substr(open + 1, close - open - 1);
    if (name == "page_number") {
      // Word computes the page number itself; the "1" is the stored result shown until the field
      // is updated.
      pugi::xml_node field = p.append_child("w:fldSimple");
      field.append_attribute("w:instr") = " PAGE ";
      pugi::xml_node fr = field.append_child("w:r");
      addRunProps(fr.append_child("w:rPr"), r, nullptr);
      fr.append_child("w:t").text().set("1");
    } else if (name == "title") {
      textRun(p, docx::applyTextTransform(book_.title, transform), r, plain);
    } else if (name == "author") {
      textRun(p, docx::applyTextTransform(book_.author.value_or(""), transform), r, plain);
    } else if (name == "chapter_title") {
      // The text transform applies to the chapter title in headers but not in footers.
      textRun(p,
              header ? docx::applyTextTransform(context.chapterTitle, transform)
                     : context.chapterTitle,
              r, plain);
    } else if (name == "chapter_number") {
      textRun(p, context.chapterNumber, r, plain);
    } else if (name == "part_title") {
      textRun(p, context.partTitle, r, plain);
    } else {
      // An unknown name is printed as typed, percent signs included.
      textRun(p, templateText.substr(open, close - open + 1), r, plain);
    }
    at = close + 1;
  }
  std::ostringstream out;
  out << kXmlDeclaration;
  d.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

// The schema fixes the child order: references, type, page size, margins, then titlePg.
void Builder::appendSectionProps(pugi::xml_node sectPr, bool oddPage, bool running,
                                 const RunningContext& context) {
  auto reference = [&](const char* element, const char* type, const std::string& rId) {
    pugi::xml_node ref = sectPr.append_child(element);
    ref.append_attribute("w:type") = type;
    ref.append_attribute("r:id") = rId.c_str();
  };
  const StyleReader headerT = docx::styleOf(book_, "running_header");
  const StyleReader footerT = docx::styleOf(book_, "running_footer");
  const RunningContext none;
  auto emptyHeader = [&] { return headerFooterPart(true, runningXml(true, "", none)); };
  auto emptyFooter = [&] { return headerFooterPart(false, runningXml(false, "", none)); };
  // A single default header and footer serve every page here, whatever running says. The left
  // template is used when the right one is missing or empty, and chapter and part tokens expand to
  // nothing.
  if (!book_.facingPages) {
    auto pick = [](const StyleReader& t) {
      auto right = t.str("runningContent", "rightPage");
      if (right && !right->empty())
        return *right;
      return t.str("runningContent", "leftPage").value_or("");
    };
    reference("w:headerReference", "default",
              headerFooterPart(true, runningXml(true, pick(headerT), none)));
    reference("w:footerReference", "default",
              headerFooterPart(false, runningXml(false, pick(footerT), none)));
  } else if (!running) {
    // Empty parts are referenced explicitly because Word lets a section without a reference
    // inherit the previous section's header.
    for (const char* type : {"default", "even", "first"})
      reference("w:headerReference", type, emptyHeader());
    for (const char* type : {"default", "even", "first"})
      reference("w:footerReference", type, emptyFooter());
  } else {
    auto part = [&](bool header, const StyleReader& t, const char* side) {
      return headerFooterPart(
          header, runningXml(header, t.str("runningContent", side).value_or(""), context));
    };
    // Odd, right-hand pages use Word's "default" type.
    reference("w:headerReference", "default", part(true, headerT, "rightPage"));
    reference("w:headerReference", "even", part(true, headerT, "leftPage"));
    // With titlePg set below, this empty part keeps the running head off the section's first page.
    reference("w:headerReference", "first", emptyHeader());
    reference("w:footerReference", "default", part(false, footerT, "rightPage"));
    reference("w:footerReference", "even", part(false, footerT, "leftPage"));
    reference("w:footerReference", "first", emptyFooter());
  }
  if (oddPage)
    sectPr.append_child("w:type").append_attribute("w:val") = "oddPage";
  pugi::xml_node size = sectPr.append_child("w:pgSz");
  size.append_attribute("w:w") = page_.width;
  size.append_attribute("w:h") = page_.height;
  if (page_.width > page_.height)
    size.append_attribute("w:orient") = "landscape";
  pugi::xml_node margins = sectPr.append_child("w:pgMar");
  margins.append_attribute("w:top") = page_.top;
  margins.append_attribute("w:right") = page_.right;
  margins.append_attribute("w:bottom") = page_.bottom;
  margins.append_attribute("w:left") = page_.left;
  margins.append_attribute("w:header") = page_.header;
  margins.append_attribute("w:footer") = page_.footer;
  margins.append_attribute("w:gutter") = page_.gutter;
  if (book_.facingPages)
    sectPr.append_child("w:titlePg");
}

void Builder::endSection(bool last, bool oddPage, bool running, const RunningContext& context) {
  pendingBreaks_ = 0;
  if (last) {
    // The final section's properties are a direct child of the body and must come last, after all
    // content.
    appendSectionProps(body_node_.append_child("w:sectPr"), oddPage, running, context);
    return;
  }
  // Earlier sections end inside a paragraph's properties, so a section with no paragraph needs an
  // empty one to carry them.
  if (!lastParagraph_)
    emptyParagraph(0);
  pugi::xml_node pPr = lastParagraph_.child("w:pPr");
  // w:pPr must be the first child of its paragraph, hence prepend.
  if (!pPr)
    pPr = lastParagraph_.prepend_child("w:pPr");
  appendSectionProps(pPr.append_child("w:sectPr"), oddPage, running, context);
  // Forgetting the paragraph stops the next section from adding a second w:sectPr to it.
  lastParagraph_ = pugi::xml_node();
}

} // namespace folio::exporting::docx_build
