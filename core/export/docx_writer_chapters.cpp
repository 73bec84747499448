/*
 * Writes the front and back matter, part pages, chapter openings and scene separators of a book
 * into the Word document body. Settings are read from the book's styles through a StyleReader,
 * turned into points or twips with a fallback when missing or unreadable, and laid over copies of
 * the builder's prepared styles. The results go out through paragraph(), textRun(),
 * emptyParagraph() and ornamentParagraph(), so paragraphs land in the body in call order.
 * chapter() is the busiest path: ornaments, heading, subtitle, then each scene's header and
 * blocks. It shares pendingBreaks_, nextIsFirst_, chapterOpener_ and currentChapter_ with the rest
 * of the builder, so the order in which these are set and cleared matters.
 */
#include "export/docx_builder.h"

namespace folio::exporting::docx_build {

// ---------------------------------------------------------------------------------------------
// Front matter, parts and chapters

void Builder::titlePage() {
  // Spacing above the title is an empty paragraph of its own, written before the title; the
  // subtitle, byline and author carry their gap as space before. Subtitle and author are left out
  // when empty, and the "by" line goes with the author.
  const StyleReader t = docx::styleOf(book_, "title_page");
  const StyleReader paragraphT = docx::styleOf(book_, "paragraph");
  // Two fallbacks: a missing size reads as an empty string, and a string that gives no size ends
  // as 11 points.
  const double emBase =
      docx::fontSizePoints(paragraphT.str("typography", "fontSize").value_or(""), 11).value_or(11);
  cornerOrnaments(t);
  const RunFmt& titleRun = sectionTitle_->run;
  // Returns twips. The fallback serves both an absent property and one that cannot be parsed, and
  // em values resolve against the size passed in.
  auto margin = [&](const char* property, double em, int fallback) {
    auto v = t.str("spacing", property);
    return v ? docx::lengthTwips(*v, em).value_or(fallback) : fallback;
  };
  emptyParagraph(margin("marginTop", titleRun.size, 240 * 20));
  ParaFmt titlePara = sectionTitle_->para;
  titlePara.after = margin("marginBottom", titleRun.size, 240);
  const std::string transform = t.str("typography", "textTransform").value_or("");
  pugi::xml_node title = paragraph(*sectionTitle_, titlePara);
  textRun(title, docx::applyTextTransform(book_.title, transform), titleRun, *sectionTitle_);

  // Sizes in em follow the body size; margins in em follow the element's own size.
  auto element = [&](const char* sizeKey, const char* marginKey, double defSize, double defMargin) {
    // Default margins are given in points and become twips at 20 per point, so the subtitle's 6
    // becomes 120. The size is settled first because an em margin depends on it.
    double size = defSize;
    if (auto v = t.str("titlePageElements", sizeKey))
      size = docx::fontSizePoints(*v, emBase).value_or(defSize);
    int before = int(std::lround(defMargin * 20));
    if (auto v = t.str("titlePageElements", marginKey))
      before = docx::lengthTwips(*v, size).value_or(before);
    return std::pair{size, before};
  };
  // Lines below the title take the normal style's run settings but the title's font, so the page
  // keeps one typeface.
  RunFmt run = normal_->run;
  run.font = titleRun.font;
  if (!book_.subtitle.empty()) {
    auto [size, before] = element("subtitleFontSize", "subtitleMarginTop", 12, 6);
    RunFmt r = run;
    r.size = size;
    r.italic = true;
    pugi::xml_node p = paragraph(
        *subtitle_, ParaFmt{.align = "center", .before = before, .line = 240, .keepNext = true});
    textRun(p, book_.subtitle, r, *subtitle_);
  }
  if (book_.author && !book_.author->empty()) {
    auto [bySize, byBefore] = element("bylineFontSize", "bylineMarginTop", 10, 24);
    RunFmt by = run;
    by.size = bySize;
    by.italic = t.str("titlePageElements", "bylineFontStyle").value_or("italic") == "italic";
    pugi::xml_node p =
        paragraph(*centered_, ParaFmt{.align = "center", .before = byBefore, .line = 240});
    textRun(p, "by", by, *centered_);
    auto [authorSize, authorBefore] = element("authorFontSize", "authorMarginTop", 14, 4);
    RunFmt author = run;
    author.size = authorSize;
    author.bold = docx::isBoldWeight(t.str("titlePageElements", "authorFontWeight").value_or(""));
    pugi::xml_node a =
        paragraph(*centered_, ParaFmt{.align = "center", .before = authorBefore, .line = 240});
    textRun(a, *book_.author, author, *centered_);
  }
}

// Gathers text depth first through nested nodes. A hard break becomes a space so that the words on
// either side of it stay apart.
std::string plainText(const Node& node) {
  if (node.type == NodeType::Text)
    return node.text;
  if (node.type == NodeType::HardBreak)
    return " ";
  std::string out;
  for (const Node& c : node.children)
    out += plainText(c);
  return out;
}

namespace {

// Plain ASCII whitespace; other bytes, including those of multibyte UTF-8 characters, count as
// text.
bool isSpaceByte(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Prepares text for comparison: lower case, runs of whitespace cut to one space, none at either
// end. "  The  Sea\n" becomes "the sea". A space is held back until a further character arrives,
// which is what drops the trailing one.
std::string folded(std::string_view s) {
  std::string out;
  bool space = false;
  for (char c : s) {
    if (isSpaceByte(c)) {
      // Whitespace before the first kept character sets nothing, so the result cannot begin with a
      // space.
      space = !out.empty();
      continue;
    }
    if (space)
      out += ' ';
    space = false;
    // The cast matters: std::tolower has undefined behaviour for negative values, which a plain
    // char may hold for non-ASCII bytes.
    out += char(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

} // namespace

void Builder::section(const SectionData& section, bool back) {
  const auto targetKey =
      design::getStyleTargetForSection(section.sectionType, back ? "back" : "front");
  // A section type without a style target gets an empty reader, so the lookups below end in their
  // fallbacks.
  const StyleReader t = targetKey ? docx::styleOf(book_, *targetKey) : StyleReader{};
  const std::string& type = section.sectionType;
  ContentMode mode;
  mode.sectionBody = true;
  mode.bodyPara = body_->para;
  // Section text starts flush left; the copy is changed, so the shared body style keeps its indent
  // for chapters.
  mode.bodyPara.firstLine = 0;
  mode.bodyRun = body_->run;

  if (type == "title-page") {
    titlePage();
    // The title page prints title and author itself; repeats of them in its content are left out.
    std::vector<Node> kept;
    const std::string title = folded(book_.title);
    // With no author the comparison value is a control character, which ordinary prose does not
    // contain.
    const std::string author = book_.author ? folded(*book_.author) : std::string("\x01");
    for (const Node& n : section.content.blocks) {
      // Only paragraphs are compared, and whole paragraphs at that: with author "Ann Lee", the
      // lines "by", "Ann Lee" and "By ann lee" are dropped, while "Ann Lee was born here" stays.
      // Empty paragraphs go too.
      if (n.type == NodeType::Paragraph) {
        const std::string text = folded(plainText(n));
        if (text.empty() || text == title || text == author || text == "by " + author ||
            text == "by")
          continue;
      }
      kept.push_back(n);
    }
    blocks(kept, mode);
    return;
  }
  cornerOrnaments(t);
  if (type == "copyright" || type == "dedication" || type == "epigraph") {
    const double emBase = bodySize_;
    // The text starts 180 points down for a dedication and 60 for the other two, unless the style
    // sets its own margin.
    int drop = type == "dedication" ? 180 * 20 : 60 * 20;
    if (auto v = t.str("spacing", "marginTop"))
      drop = docx::lengthTwips(*v, emBase).value_or(drop);
    emptyParagraph(drop);
    if (auto a = t.str("alignment", "textAlign")) {
      // WordprocessingML calls justified text "both"; other alignment names pass through
      // unchanged.
      mode.bodyPara.align = *a == "justify" ? "both" : *a;
    }
    if (auto italic = t.str("typography", "fontStyle"))
      mode.bodyRun.italic = *italic == "italic";
    if (auto size = t.str("typography", "fontSize")) {
      mode.bodyRun.size = docx::fontSizePoints(*size, bodySize_).value_or(bodySize_);
    }
    // Line spacing counts 240 units to a single line, so a line height of 1.5 becomes 360.
    if (auto line = t.num("typography", "lineHeight"))
      mode.bodyPara.line = int(std::lround(*line * 240));
    blocks(section.content.blocks, mode);
    return;
  }

  // The run begins as a copy of the heading style, then font, size, weight, slant and letter
  // spacing are all replaced, with defaults of body font, 16 points and bold. Size comes before
  // letter spacing, which is computed from it.
  RunFmt headingRun = chapterHeading_->run;
  headingRun.font = docx::firstFontFamily(t.str("typography", "fontFamily").value_or(""));
  if (headingRun.font.empty())
    headingRun.font = bodyFont_;
  headingRun.size =
      docx::fontSizePoints(t.str("typography", "fontSize").value_or(""), bodySize_).value_or(16);
  headingRun.bold = docx::isBoldWeight(t.str("typography", "fontWeight").value_or("bold"));
  headingRun.italic = t.str("typography", "fontStyle").value_or("") == "italic";
  headingRun.spacing =
      docx::letterSpacingTwips(t.str("typography", "letterSpacing").value_or(""), headingRun.size);
  ParaFmt headingPara = chapterHeading_->para;
  if (auto a = t.str("alignment", "textAlign"))
    headingPara.align = *a == "justify" ? "both" : *a;
  // An absent margin leaves the heading style's value; the numeric fallback applies when a value
  // is present but cannot be read.
  if (auto v = t.str("spacing", "marginTop"))
    headingPara.before = docx::lengthTwips(*v, headingRun.size).value_or(144 * 20);
  if (auto v = t.str("spacing", "marginBottom"))
    headingPara.after = docx::lengthTwips(*v, headingRun.size).value_or(36 * 20);
  pugi::xml_node h = paragraph(*chapterHeading_, headingPara);
  textRun(
      h, docx::applyTextTransform(section.label, t.str("typography", "textTransform").value_or("")),
      headingRun, *chapterHeading_);

  // The section body: the body style without its indent, with the section's own settings.
  if (auto v = t.str("sectionBody", "fontSize"))
    mode.bodyRun.size = docx::fontSizePoints(*v, bodySize_).value_or(bodySize_);
  if (auto v = t.str("sectionBody", "fontWeight"))
    mode.bodyRun.bold = docx::isBoldWeight(*v);
  if (auto v = t.str("sectionBody", "fontStyle"))
    mode.bodyRun.italic = *v == "italic";
  if (auto v = t.num("sectionBody", "lineHeight"))
    mode.bodyPara.line = int(std::lround(*v * 240));
  // Justify and center are the two values acted on here; with others the body style's alignment
  // stays.
  if (auto v = t.str("sectionBody", "textAlign")) {
    if (*v == "justify")
      mode.bodyPara.align = "both";
    if (*v == "center")
      mode.bodyPara.align = "center";
  }
  if (auto v = t.str("sectionBody", "marginTop")) {
    // No spacer is written for a zero or negative margin, nor when no blocks would follow it.
    if (auto twips = docx::lengthTwips(*v, bodySize_);
        twips && *twips > 0 && !section.content.blocks.empty()) {
      // A gap of exactly the margin: an empty paragraph whose line is that high.
      paragraph(*normal_, ParaFmt{.line = *twips, .exact = true});
    }
  }
  blocks(section.content.blocks, mode);
}

// Page order is drop, ornament above, label, optional second line, ornament below. The drop
// defaults to 216 points, that is 4320 twips.
void Builder::partPage(const PartData& part) {
  const StyleReader t = docx::styleOf(book_, "part_title");
  int drop = 216 * 20;
  if (auto v = t.str("spacing", "marginTop"))
    drop = docx::lengthTwips(*v, partTitle_->run.size).value_or(drop);
  emptyParagraph(drop);
  // Writes nothing when the style names no ornament for the position. The position string is also
  // part of the property names, so it must be spelled "Above" or "Below".
  auto ornament = [&](const char* position) {
    auto id = t.str("ornamentation", std::string("ornament") + position);
    if (!id || id->empty())
      return;
    auto size = design::resolvePositionSize(
        t.style ? t.style->groups().value("ornamentation", Json::object()) : Json::object(),
        position);
    const bool above = std::string_view(position) == "Above";
    std::optional<int> gap;
    // The gap is the one facing the title: below an upper ornament, above a lower one. The outer
    // side is passed as nullopt and takes the default of ornamentParagraph().
    if (auto v = t.str("ornamentation", above ? "ornamentSpacingBelow" : "ornamentSpacingAbove")) {
      gap = docx::lengthTwips(*v, bodySize_);
    }
    ornamentParagraph(
        *separator_, *id, size, above ? std::nullopt : gap, above ? gap : std::nullopt,
        t.flag("ornamentation", std::string("ornament") + position + "FlipH").value_or(false),
        t.flag("ornamentation", std::string("ornament") + position + "FlipV").value_or(false));
  };
  ornament("Above");
  const std::string transform = t.str("typography", "textTransform").value_or("");
  // Without a heading label the part's title takes the first line.
  const std::string label = part.headingLabel.empty() ? part.title : part.headingLabel;
  pugi::xml_node p = paragraph(*partTitle_, partTitle_->para);
  textRun(p, docx::applyTextTransform(label, transform), partTitle_->run, *partTitle_);
  const std::string layout = part.headingLayout.empty() ? "stacked" : part.headingLayout;
  // A second line needs the stacked layout and both texts. If the label is empty, the title
  // already stands in for it above.
  if (layout == "stacked" && !part.headingTitle.empty() && !part.headingLabel.empty()) {
    pugi::xml_node tp = paragraph(*partHeading_, partHeading_->para);
    textRun(tp, docx::applyTextTransform(part.headingTitle, transform), partHeading_->run,
            *partHeading_);
  }
  ornament("Below");
}

// Keeps a pointer to the chapter in currentChapter_ while its content is written and clears it at
// the end, so ch must stay alive for the length of the call.
void Builder::chapter(const ChapterData& ch) {
  currentChapter_ = &ch;
  const StyleReader t = docx::styleOf(book_, "chapter_title");
  const Json ornamentation =
      t.style ? t.style->groups().value("ornamentation", Json::object()) : Json::object();
  // An ornament chosen on the chapter wins over the style's; an empty result means no ornament at
  // that position.
  auto ornamentId = [&](const char* position, const std::string& override) -> std::string {
    if (!override.empty())
      return override;
    return t.str("ornamentation", std::string("ornament") + position).value_or("");
  };
  const std::string above = ornamentId("Above", ch.ornamentOverrides.ornamentAbove);
  const std::string below = ornamentId("Below", ch.ornamentOverrides.ornamentBelow);
  auto placeOrnament = [&](const std::string& id, const char* position) {
    const bool isAbove = std::string_view(position) == "Above";
    std::optional<int> gap;
    if (auto v =
            t.str("ornamentation", isAbove ? "ornamentSpacingBelow" : "ornamentSpacingAbove")) {
      gap = docx::lengthTwips(*v, bodySize_);
    }
    ornamentParagraph(
        *separator_, id, design::resolvePositionSize(ornamentation, position),
        isAbove ? std::nullopt : gap, isAbove ? gap : std::nullopt,
        t.flag("ornamentation", std::string("ornament") + position + "FlipH").value_or(false),
        t.flag("ornamentation", std::string("ornament") + position + "FlipV").value_or(false));
  };

  const std::string transform = t.str("typography", "textTransform").value_or("");
  ParaFmt headingPara = chapterTitle_->para;
  if (!above.empty()) {
    // The heading's space before moves above the ornament and is then zeroed on the heading.
    // Otherwise the same gap would appear twice, once on each side of the ornament.
    emptyParagraph(headingPara.before);
    placeOrnament(above, "Above");
    headingPara.before = 0;
  }
  const std::string layout = ch.headingLayout.empty() ? "stacked" : ch.headingLayout;
  const std::string& label = ch.headingLabel;
  const std::string& title = ch.headingTitle;
  // The gap between label and title defaults to 6 points (120 twips); em values follow the chapter
  // title's size.
  int stackedGap = 6 * 20;
  if (auto v = t.str("chapterHeading", "stackedGap"))
    stackedGap = docx::lengthTwips(*v, chapterTitle_->run.size).value_or(stackedGap);
  if (layout == "stacked") {
    if (!label.empty()) {
      ParaFmt f = headingPara;
      // The stacked gap replaces the style's space after only when a title line follows; a label
      // standing alone keeps the style's value.
      if (!title.empty())
        f.after = stackedGap;
      pugi::xml_node p = paragraph(*chapterTitle_, f);
      textRun(p, docx::applyTextTransform(label, transform), chapterTitle_->run, *chapterTitle_);
    }
    if (!title.empty()) {
      // The title line is a subheading, so a re-import reads one chapter, not two.
      RunFmt r = chapterTitle_->run;
      r.bold = false;
      const double scale = t.num("chapterHeading", "stackedTitleScale").value_or(1.0);
      // A scale of zero or less counts as 1. With a 20 point heading, a scale of 0.8 gives a 16
      // point title.
      r.size = chapterTitle_->run.size * (scale > 0 ? scale : 1.0);
      ParaFmt f = subtitle_->para;
      // When a title stands without a label it is the chapter's main heading, so it uses the
      // chapter title style and headingPara, and the values set in f go unused.
      f.before = label.empty() ? headingPara.before : 0;
      f.after = 0;
      pugi::xml_node p =
          paragraph(*(label.empty() ? chapterTitle_ : subtitle_), label.empty() ? headingPara : f);
      textRun(p, docx::applyTextTransform(title, transform), r,
              label.empty() ? *chapterTitle_ : *subtitle_);
    }
  } else {
    std::string line;
    if (!label.empty() && !title.empty()) {
      // The separator is joined to the label and a space is added after it: "Chapter 1", ":" and
      // "Home" give "Chapter 1: Home".
      line = label + ch.headingSeparator + " " + title;
    } else if (!label.empty()) {
      line = label;
    } else {
      line = title;
    }
    if (line.empty())
      line = ch.title;
    pugi::xml_node p = paragraph(*chapterTitle_, headingPara);
    textRun(p, docx::applyTextTransform(line, transform), chapterTitle_->run, *chapterTitle_);
  }
  if (!below.empty())
    placeOrnament(below, "Below");
  if (!ch.subtitle.empty()) {
    pugi::xml_node p = paragraph(*subtitle_, subtitle_->para);
    // The subtitle is printed as stored, without the heading's text transform.
    textRun(p, ch.subtitle, subtitle_->run, *subtitle_);
  } else if (below.empty()) {
    // With neither subtitle nor lower ornament, an empty paragraph separates heading from text, 36
    // points by default. When either is present, its own spacing does that work.
    int after = 36 * 20;
    if (auto v = t.str("spacing", "marginBottom"))
      after = docx::lengthTwips(*v, chapterTitle_->run.size).value_or(after);
    emptyParagraph(0, after);
  }
  // Breaks are only counted here; paragraph() spends them on the next body paragraph. One puts the
  // text on a new page, while two leave a blank page between the heading and the text.
  if (ch.headingTitlePage == "verso" || ch.headingTitlePage == "true")
    pendingBreaks_ += 1;
  if (ch.headingTitlePage == "recto")
    pendingBreaks_ += 2;

  ContentMode mode;
  mode.chapter = true;
  mode.bodyPara = body_->para;
  mode.bodyRun = body_->run;
  // These flags must be set before the first blocks() call, and are cleared after the loop so that
  // they do not carry over into what is written next.
  chapterOpener_ = true;
  nextIsFirst_ = true;
  for (std::size_t i = 0; i < ch.scenes.size(); ++i) {
    // Breaks stand between scenes, so three scenes get two breaks and a single scene gets none.
    if (i > 0)
      sceneBreak(&ch);
    sceneHeader(ch.scenes[i].header);
    blocks(ch.scenes[i].content.blocks, mode);
  }
  chapterOpener_ = false;
  nextIsFirst_ = false;
  currentChapter_ = nullptr;
}

// Picks the chapter's own ornament, then the style's, then plain "***". ch may be null, in which
// case the override is skipped.
void Builder::sceneBreak(const ChapterData* ch) {
  const StyleReader t = docx::styleOf(book_, "scene_break");
  std::string id = ch ? ch->ornamentOverrides.sceneBreakOrnament : std::string();
  if (id.empty())
    id = t.str("ornamentation", "ornament").value_or("");
  const ParaFmt& f = sceneBreak_->para;
  if (id.empty()) {
    pugi::xml_node p = paragraph(*sceneBreak_, f);
    textRun(p, "***", sceneBreak_->run, *sceneBreak_);
  } else {
    // Both gaps come from the scene break style, so ornamentParagraph() does not use its own
    // defaults for them.
    ornamentParagraph(*sceneBreak_, id, t.num("ornamentation", "ornamentSize"), f.before, f.after,
                      t.flag("ornamentation", "ornamentFlipH").value_or(false),
                      t.flag("ornamentation", "ornamentFlipV").value_or(false),
                      t.str("ornamentation", "ornamentHorizontalAlignment").value_or("center"));
  }
  // Marks the text after the break as a beginning again, as chapter() does for its first scene.
  nextIsFirst_ = true;
}

// Collects the lines first and writes them afterwards, because the block's top margin belongs to
// the first line and its bottom margin to the last, whichever fields are filled in.
void Builder::sceneHeader(const SceneHeader& header) {
  if (header.empty())
    return;
  const StyleReader blockT = docx::styleOf(book_, "scene_header");
  struct Line {
    std::string text;
    // Key of the style that formats this line; it also decides between the title and the plain
    // heading style.
    std::string target;
  };
  std::vector<Line> lines;
  if (header.number)
    lines.push_back({fmt::format("Scene {}", *header.number), "scene_header"});
  for (const model::HeaderLine& l : header.lines) {
    lines.push_back({l.value, std::string("scene_header_") + model::headerFieldName(l.field)});
  }
  if (lines.empty())
    return;
  int top = 18 * 20, bottom = 18 * 20;
  if (auto v = blockT.str("spacing", "marginTop"))
    top = docx::lengthTwips(*v, bodySize_).value_or(top);
  if (auto v = blockT.str("spacing", "marginBottom"))
    bottom = docx::lengthTwips(*v, bodySize_).value_or(bottom);
  // Stays unset when missing or unreadable, which leaves the 3 point default in charge below.
  std::optional<int> paragraphSpacing;
  if (auto v = blockT.str("spacing", "paragraphSpacing"))
    paragraphSpacing = docx::lengthTwips(*v, bodySize_);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool title = lines[i].target == "scene_header_title";
    const StyleDef& style = title ? *sceneTitle_ : *sceneHeading_;
    const StyleReader lineT = docx::styleOf(book_, lines[i].target);
    RunFmt r = style.run;
    // The title and the scene number keep the font settings of their prepared styles; the other
    // fields may override size, family, slant and weight one by one.
    if (!title && lines[i].target != "scene_header") {
      if (auto v = lineT.str("typography", "fontSize"))
        r.size = docx::fontSizePoints(*v, bodySize_).value_or(r.size);
      if (auto v = lineT.str("typography", "fontFamily")) {
        if (auto f = docx::firstFontFamily(*v); !f.empty())
          r.font = f;
      }
      if (auto v = lineT.str("typography", "fontStyle"))
        r.italic = *v == "italic";
      if (auto v = lineT.str("typography", "fontWeight"))
        r.bold = docx::isBoldWeight(*v, 600);
    }
    ParaFmt f = style.para;
    if (auto v = lineT.num("typography", "lineHeight"))
      f.line = int(std::lround(*v * 240));
    // The gap above a later line is its own margin if set, else the block's paragraph spacing,
    // else 3 points. An em margin follows r.size, so the size must be settled before this point.
    if (i == 0) {
      f.before = top;
    } else if (auto v = lineT.str("spacing", "marginTop")) {
      f.before = docx::lengthTwips(*v, r.size).value_or(3 * 20);
    } else {
      f.before = paragraphSpacing.value_or(3 * 20);
    }
    // Inner lines get no space after, so the gap between two lines comes from the lower one alone.
    // A single line receives both the top and the bottom margin.
    f.after = i + 1 == lines.size() ? bottom : 0;
    std::string transform = lineT.str("typography", "textTransform").value_or("");
    // A line without a transform of its own inherits the block's.
    if (transform.empty())
      transform = blockT.str("typography", "textTransform").value_or("");
    pugi::xml_node p = paragraph(style, f);
    textRun(p, docx::applyTextTransform(lines[i].text, transform), r, style);
  }
}

} // namespace folio::exporting::docx_build
