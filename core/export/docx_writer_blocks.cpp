/*
 * Turns the book's content tree into WordprocessingML paragraphs and runs. block() picks a writer
 * by node type, and container nodes lead back into it through blocks(). Inline content takes two
 * steps: flatten() lines up nested nodes as segments in reading order, then writeSegments() turns
 * the segments into runs, laying each one's marks over a base format. Nodes have to arrive in
 * reading order, because chapterOpener_ and nextIsFirst_ wait for the next paragraph with content
 * in a chapter, which clears both and may get the opening treatment. Pictures that can't be drawn
 * leave a warning in warnings_ and their alternative text in the document.
 */
#include "export/docx_builder.h"

namespace folio::exporting::docx_build {

namespace {

// Reads the length of a UTF-8 character from its lead byte, so "É" gives 2 and an em dash 3. The
// result is capped at the bytes left, so a string cut off in mid-character is not read past its
// end. The caller must pass an index inside the string.
std::size_t codePointLength(std::string_view s, std::size_t at) {
  const auto c = static_cast<unsigned char>(s[at]);
  std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return std::min(n, s.size() - at);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Content

void Builder::blocks(const std::vector<Node>& nodes, const ContentMode& mode) {
  for (const Node& n : nodes)
    block(n, mode);
}

// Appends to out, so a caller can gather several nodes in one list. Segments keep a pointer to
// their node, which writeSegments() follows for ornaments and pictures; the tree has to outlive
// them. The separators and list markers made up here have a null node.
void Builder::flatten(const Node& node, std::vector<Segment>& out) const {
  switch (node.type) {
  case NodeType::Text:
    out.push_back(Segment{Segment::Text, node.text, node.marks, &node});
    break;
  case NodeType::HardBreak:
    out.push_back(Segment{Segment::Break, "\n", node.marks, &node});
    break;
  case NodeType::OrnamentInline:
  case NodeType::OrnamentBlock:
    out.push_back(Segment{Segment::Ornament, {}, {}, &node});
    break;
  case NodeType::Image:
    out.push_back(Segment{Segment::Picture, {}, {}, &node});
    break;
  case NodeType::CodeBlock:
    out.push_back(
        Segment{Segment::Text, node.text, {content::mark(content::MarkType::Code)}, &node});
    break;
  case NodeType::BulletList:
  case NodeType::OrderedList: {
    // A list inside a list item continues the item's paragraph, each entry with its marker.
    long number = node.type == NodeType::OrderedList ? std::max(1L, node.start) : 1;
    // The space depends on out as a whole, not on this list: a list that follows text is set off
    // from it, while one that opens the paragraph starts right at its marker. With start 4, two
    // items after "See" read "See 4. first 5. second".
    for (const Node& item : node.children) {
      if (!out.empty())
        out.push_back(Segment{Segment::Text, " ", {}, nullptr});
      out.push_back(Segment{Segment::Text,
                            node.type == NodeType::OrderedList ? fmt::format("{}. ", number++)
                                                               : "\xE2\x80\xA2 ",
                            {},
                            nullptr});
      flatten(item, out);
    }
    break;
  }
  // Joins block children with a space so that two paragraphs don't run together as one word. Lists
  // are left out because their own branch already puts a space before each marker, and there would
  // be two.
  default: {
    bool first = true;
    for (const Node& c : node.children) {
      const bool list = c.type == NodeType::BulletList || c.type == NodeType::OrderedList;
      if (!first && c.isBlock() && !list)
        out.push_back(Segment{Segment::Text, " ", {}, nullptr});
      flatten(c, out);
      first = false;
    }
  }
  }
}

std::vector<Segment> Builder::segments(const std::vector<Node>& inlines) const {
  std::vector<Segment> out;
  for (const Node& n : inlines)
    flatten(n, out);
  return out;
}

// capsFrom and capsTo are byte offsets into the text of all segments joined together, not into one
// segment. A break counts as one byte, ornaments and pictures as none. bodyParagraph() measures
// its capitals over a string built by the same count, so the two must change together.
void Builder::writeSegments(pugi::xml_node p, const std::vector<Segment>& segs, const RunFmt& base,
                            const StyleDef& style, std::size_t capsFrom, std::size_t capsTo,
                            bool smallCaps) {
  std::size_t offset = 0;
  for (const Segment& s : segs) {
    RunFmt f = base;
    // Marks only switch things on: text in a bold base stays bold without a Bold mark. Code and
    // FontFamily both set the font, so the later one in the list wins, and a family that comes out
    // empty leaves the font as it was.
    for (const content::Mark& m : s.marks) {
      switch (m.type) {
      case content::MarkType::Bold:
        f.bold = true;
        break;
      case content::MarkType::Italic:
        f.italic = true;
        break;
      case content::MarkType::Underline:
        f.underline = true;
        break;
      case content::MarkType::Strike:
        f.strike = true;
        break;
      case content::MarkType::Code:
        f.font = "Courier New";
        break;
      case content::MarkType::FontFamily: {
        std::string family = docx::firstFontFamily(m.value);
        if (!family.empty())
          f.font = family;
        break;
      }
      default:
        break;
      }
    }
    switch (s.kind) {
    case Segment::Break:
      breakRun(p, f, style);
      offset += 1;
      break;
    case Segment::Ornament:
      ornamentInline(p, *s.node, f, style);
      break;
    case Segment::Picture: {
      const Node& img = *s.node;
      const std::string* bytes = pictureBytes(img.src);
      std::optional<RasterInfo> info;
      if (bytes)
        info = sniffRaster(*bytes);
      if (!info) {
        if (!pictureReported(img.src))
          warnings_.push_back(
              fmt::format("The picture \"{}\" could not be placed in the document.", img.src));
        if (!img.alt.empty())
          textRun(p, img.alt, f, style);
        break;
      }
      // The picture keeps its natural size unless it is wider than the text area; then height
      // shrinks by the same factor as width. One twice as wide as the text is placed at half size.
      const std::size_t m = addMedia("image:" + img.src, *bytes, *info);
      double cx = double(info->width) * kEmuPerPixel;
      double cy = double(info->height) * kEmuPerPixel;
      const double maxWidth = double(page_.textWidth()) * kEmuPerTwip;
      if (cx > maxWidth) {
        cy *= maxWidth / cx;
        cx = maxWidth;
      }
      pictureRun(p, m, std::llround(cx), std::llround(cy), false, false, img.alt);
      break;
    }
    case Segment::Text: {
      const std::size_t start = offset, end = offset + s.text.size();
      offset = end;
      // Clamping the range to this segment leaves the part of it to capitalise. With a range of 0
      // to 8 over "Hello " and "world", the first segment is capitalised whole; the second spans 6
      // to 11, so "wo" gets capitals and "rld" is written plain. An empty overlap gives one
      // ordinary run.
      const std::size_t from = std::clamp(capsFrom, start, end),
                        to = std::clamp(capsTo, start, end);
      if (from >= to) {
        textRun(p, s.text, f, style);
        break;
      }
      if (from > start)
        textRun(p, std::string_view(s.text).substr(0, from - start), f, style);
      RunFmt c = f;
      (smallCaps ? c.smallCaps : c.caps) = true;
      textRun(p, std::string_view(s.text).substr(from - start, to - from), c, style);
      if (to < end)
        textRun(p, std::string_view(s.text).substr(to - start), f, style);
      break;
    }
    }
  }
}

void Builder::block(const Node& node, const ContentMode& mode) {
  switch (node.type) {
  case NodeType::Paragraph:
    bodyParagraph(node, mode);
    return;
  case NodeType::HorizontalRule:
    // Only chapter content gets the chapter's own scene break. Elsewhere, and inside quotations,
    // which clear mode.chapter, plain asterisks in the scene break style stand in.
    if (mode.chapter) {
      sceneBreak(currentChapter_);
    } else {
      pugi::xml_node p = paragraph(*sceneBreak_, sceneBreak_->para);
      textRun(p, "***", sceneBreak_->run, *sceneBreak_);
    }
    return;
  case NodeType::Heading: {
    // A level 2 heading uses the section heading style only when the book has an "h2" style.
    // Otherwise it is sized like the other levels, as a body paragraph with direct formatting.
    if (node.level == 2 && book_.styles.count("h2")) {
      pugi::xml_node p = paragraph(*sectionHeading_, sectionHeading_->para);
      writeSegments(p, segments(node.children), sectionHeading_->run, *sectionHeading_);
      return;
    }
    static constexpr double scales[] = {2.0, 1.5, 1.17, 1.0, 1.0, 1.0};
    RunFmt r = mode.bodyRun;
    // The level is clamped before it indexes the table, so a level of 0 or 9 stays in bounds. With
    // an 11 pt body, level 3 comes to 11 × 1.17 = 12.87 pt. Levels 5 and 6 stay at body size and
    // keep the body's own weight.
    r.size = bodySize_ * scales[std::clamp(node.level, 1, 6) - 1];
    r.bold = node.level <= 4 ? std::optional(true) : r.bold;
    ParaFmt f = mode.bodyPara;
    f.firstLine = 0;
    // Keeps the heading on the same page as the paragraph after it.
    f.keepNext = true;
    if (node.textAlign && *node.textAlign != content::Align::Left) {
      f.align = *node.textAlign == content::Align::Center ? "center" : "right";
    }
    pugi::xml_node p = paragraph(*body_, f);
    writeSegments(p, segments(node.children), r, *body_);
    return;
  }
  case NodeType::Blockquote:
    if (mode.chapter) {
      quotation(node, mode);
    } else {
      blocks(node.children, mode);
    }
    return;
  case NodeType::BulletList:
  case NodeType::OrderedList:
    list(node, mode);
    return;
  case NodeType::Image:
    picture(node);
    return;
  case NodeType::OrnamentBlock: {
    const std::string align = node.ornamentAlign == content::Align::Left    ? "left"
                              : node.ornamentAlign == content::Align::Right ? "right"
                                                                            : "center";
    // "Centered", not "Separator": an ornament inside a scene must not read back as a scene break.
    ornamentParagraph(*centered_, node.ornamentId,
                      node.ornamentSize > 0 ? std::optional(node.ornamentSize) : std::nullopt,
                      std::nullopt, std::nullopt, false, false, align);
    return;
  }
  case NodeType::CodeBlock: {
    ParaFmt f = mode.bodyPara;
    f.firstLine = 0;
    f.align = "left";
    pugi::xml_node p = paragraph(*body_, f);
    RunFmt r = mode.bodyRun;
    r.font = "Courier New";
    textRun(p, node.text, r, *body_);
    return;
  }
  case NodeType::ListItem:
    blocks(node.children, mode);
    return;
  default: {
    pugi::xml_node p = paragraph(*body_, mode.bodyPara);
    writeSegments(p, segments(node.children), mode.bodyRun, *body_);
  }
  }
}

// Writes one paragraph, with the opening treatment if it is the first with content in a chapter or
// scene. A drop cap or raised initial goes only to a chapter opener; indent suppression and
// capitals also reach the first paragraph of a later scene. A drop cap wins when both initials are
// enabled.
void Builder::bodyParagraph(const Node& node, const ContentMode& mode) {
  ParaFmt f = mode.bodyPara;
  if (node.textAlign && *node.textAlign != content::Align::Left) {
    f.align = *node.textAlign == content::Align::Center ? "center" : "right";
    f.firstLine = 0;
  }
  std::vector<Segment> segs = segments(node.children);
  // Returns before the opening flags are cleared, so an empty paragraph ahead of the text doesn't
  // use up the treatment meant for the first real one.
  if (segs.empty()) {
    paragraph(*body_, f);
    return;
  }
  if (!mode.chapter || (!chapterOpener_ && !nextIsFirst_)) {
    pugi::xml_node p = paragraph(*body_, f);
    writeSegments(p, segs, mode.bodyRun, *body_);
    return;
  }
  // The flags are cleared as soon as they are read, because several branches below return early.
  // The copy in opener is what the rest of the method relies on.
  const bool opener = chapterOpener_;
  chapterOpener_ = false;
  nextIsFirst_ = false;
  const StyleReader first = docx::styleOf(book_, "first_paragraph");
  if (first.flag("openingScene", "indentSuppression").value_or(false))
    f.firstLine = 0;
  const bool dropCap = opener && first.flag("openingScene", "dropCapEnabled").value_or(false);
  const bool raised =
      opener && !dropCap && first.flag("openingScene", "raisedInitialEnabled").value_or(false);
  const std::string transform = first.str("openingScene", "textTransformType").value_or("none");

  // The first character, when the paragraph starts with text.
  std::string initial;
  if (dropCap || raised) {
    // The character is cut from the segment's copy of the text, not from the node, so it isn't
    // printed twice. A segment left empty is dropped. If the paragraph starts with a break,
    // ornament or picture, initial stays empty and no large letter is made.
    if (segs.front().kind == Segment::Text && !segs.front().text.empty()) {
      initial = segs.front().text.substr(0, codePointLength(segs.front().text, 0));
      segs.front().text.erase(0, initial.size());
      if (segs.front().text.empty())
        segs.erase(segs.begin());
    }
  }
  if (dropCap && !initial.empty()) {
    const double s = bodySize_;
    const double lineFactor = mode.bodyPara.line > 0 ? mode.bodyPara.line / 240.0 : 1.5;
    const int lines = std::clamp(int(first.num("openingScene", "dropCapLines").value_or(3)), 1, 10);
    // The body's lines as setLineSpacing sets them: the design's height, at least Georgia's own.
    const double lineHeight = s * std::max(lineFactor, 1.136);
    // The depth of the last line the letter spans: a share of the first line plus one line height
    // for each further line. With an 11 pt body at 1.5 spacing and 3 lines, lineHeight is 16.5,
    // baseline 10.087 + 33 = 43.087, and the letter about 62.17 pt.
    const double baseline = s * 0.917 + (lines - 1) * lineHeight;
    const double letterSize = baseline / 0.693;
    // Em values are measured against the body size, so the default 0.1em at 11 pt is 22 twips. A
    // value that can't be read falls back to the same distance.
    const int gap =
        docx::lengthTwips(first.str("openingScene", "dropCapSpacing").value_or("0.1em"), s)
            .value_or(int(std::lround(0.1 * s * 20)));
    // Breaks go before the letter's frame, which belongs to the paragraph after it.
    for (; pendingBreaks_ > 0; --pendingBreaks_) {
      body_node_.append_child("w:p").append_child("w:pPr").append_child("w:pageBreakBefore");
    }
    pugi::xml_node p = body_node_.append_child("w:p");
    // The schema for w:pPr is a sequence, so its children have to be appended in this order:
    // style, keepNext, framePr, spacing, ind, textAlignment. A new property must go in at its own
    // place, not at the end.
    pugi::xml_node pPr = p.append_child("w:pPr");
    pPr.append_child("w:pStyle").append_attribute("w:val") = body_->id.c_str();
    pPr.append_child("w:keepNext");
    pugi::xml_node frame = pPr.append_child("w:framePr");
    frame.append_attribute("w:dropCap") = "drop";
    frame.append_attribute("w:lines") = lines;
    frame.append_attribute("w:wrap") = "around";
    frame.append_attribute("w:vAnchor") = "text";
    frame.append_attribute("w:hAnchor") = "text";
    frame.append_attribute("w:hSpace") = spacingInRange(gap);
    pugi::xml_node spacing = pPr.append_child("w:spacing");
    spacing.append_attribute("w:before") = 0;
    spacing.append_attribute("w:after") = 0;
    // The frame gets the exact height of the lines it spans, in twips: 3 lines of 16.5 pt make
    // 990. The cap is applied before the conversion to int, so a huge line height can't overflow
    // it.
    spacing.append_attribute("w:line") =
        lineInRange(int(std::lround(std::min(lines * lineHeight * 20, 31680.0))));
    spacing.append_attribute("w:lineRule") = "exact";
    pugi::xml_node ind = pPr.append_child("w:ind");
    ind.append_attribute("w:left") = 0;
    ind.append_attribute("w:firstLine") = 0;
    pPr.append_child("w:textAlignment").append_attribute("w:val") = "baseline";
    RunFmt letter = mode.bodyRun;
    letter.bold = true;
    letter.size = letterSize;
    if (auto font = first.str("openingScene", "dropCapFont")) {
      if (auto family = docx::firstFontFamily(*font); !family.empty())
        letter.font = family;
    }
    textRun(p, initial, letter, *body_);
    // The letter's paragraph is built by hand rather than through paragraph(), so lastParagraph_
    // has to be set here. The rest of the text then follows as a separate paragraph, which Word
    // wraps around the frame.
    lastParagraph_ = p;
    pugi::xml_node rest = paragraph(*body_, f);
    writeSegments(rest, segs, mode.bodyRun, *body_);
    return;
  }
  pugi::xml_node p = paragraph(*body_, f);
  if (raised && !initial.empty()) {
    RunFmt r = mode.bodyRun;
    r.bold = true;
    // A scale of zero or less is treated as the default 2, so an 11 pt body gives a 22 pt initial.
    // Unlike a drop cap, the letter is a run in the same paragraph as the text after it.
    const double scale = first.num("openingScene", "raisedInitialScale").value_or(2);
    r.size = bodySize_ * (scale > 0 ? scale : 2);
    r.spacing = docx::lengthTwips(
                    first.str("openingScene", "raisedInitialSpacing").value_or("0.05em"), bodySize_)
                    .value_or(0);
    textRun(p, initial, r, *body_);
    writeSegments(p, segs, mode.bodyRun, *body_);
    return;
  }
  if (!initial.empty()) {
    // A drop cap or raised initial was asked for but the paragraph opens with no text.
    segs.insert(segs.begin(), Segment{Segment::Text, initial, {}, nullptr});
  }
  // Capitals are left out whenever an initial is enabled for this opener, even if the paragraph
  // had no leading text to make one from.
  if ((transform == "smallCaps" || transform == "allCaps") && !(opener && (dropCap || raised))) {
    std::string text;
    for (const Segment& s : segs) {
      // Breaks are included because writeSegments() counts them too; without them the capitals
      // would end one byte off for each break before that point.
      if (s.kind == Segment::Text || s.kind == Segment::Break)
        text += s.text;
    }
    const std::size_t length = docx::capitalsLength(
        text, first.str("openingScene", "textTransformScope").value_or("firstPhrase"),
        int(first.num("openingScene", "textTransformWordCount").value_or(3)));
    writeSegments(p, segs, mode.bodyRun, *body_, 0, length, transform == "smallCaps");
    return;
  }
  writeSegments(p, segs, mode.bodyRun, *body_);
}

namespace {

// Accepts an em dash or an en dash in UTF-8. A plain hyphen doesn't count, so a line starting with
// one stays ordinary quotation text.
bool startsWithDash(std::string_view text) {
  return text.starts_with("\xE2\x80\x94") || text.starts_with("\xE2\x80\x93");
}

} // namespace

// Sets the closing paragraph as an attribution when the quotation has at least two paragraphs, the
// last child is one of them, and it starts with a dash. "Some words" followed by "— A poet"
// qualifies; "— A poet" alone is quoted text, and so is a dash paragraph with a list after it.
void Builder::quotation(const Node& quote, const ContentMode& mode) {
  const StyleReader t = docx::styleOf(book_, "blockquote");
  std::size_t paragraphs = 0;
  const Node* last = nullptr;
  for (const Node& c : quote.children) {
    if (c.type == NodeType::Paragraph) {
      ++paragraphs;
      last = &c;
    }
  }
  if (!quote.children.empty() && &quote.children.back() != last)
    last = nullptr;
  const bool attribution = paragraphs >= 2 && last && startsWithDash(plainText(*last));
  for (const Node& c : quote.children) {
    if (c.type != NodeType::Paragraph) {
      ContentMode inner = mode;
      inner.bodyPara = blockQuote_->para;
      inner.bodyRun = blockQuote_->run;
      // With chapter off, a rule inside the quotation doesn't become a scene break. block() would
      // also write a nested quotation as plain blocks in this mode, so those go straight to
      // quotation() with the outer mode.
      inner.chapter = false;
      if (c.type == NodeType::Blockquote) {
        quotation(c, mode);
      } else {
        block(c, inner);
      }
      continue;
    }
    ParaFmt f = blockQuote_->para;
    RunFmt r = blockQuote_->run;
    if (attribution && &c == last) {
      // Measuring the length against a size of 1 turns it into a factor: "0.9em" gives 18 twips,
      // and 18 / 20 is 0.9. A 10 pt quotation then has a 9 pt attribution.
      const double scale =
          docx::lengthTwips(t.str("blockquoteAttribution", "attributionFontSize").value_or("0.9em"),
                            1)
              .value_or(18) /
          20.0;
      r.size = blockQuote_->run.size * (scale > 0 ? scale : 0.9);
      r.italic =
          t.str("blockquoteAttribution", "attributionFontStyle").value_or("normal") == "italic";
      const std::string align =
          t.str("blockquoteAttribution", "attributionTextAlign").value_or("right");
      f.align = align == "center" || align == "left" ? align : "right";
      // An em margin here is relative to the attribution's own size, so r.size has to be set
      // first.
      f.before = docx::lengthTwips(
                     t.str("blockquoteAttribution", "attributionMarginTop").value_or("6pt"), r.size)
                     .value_or(6 * 20);
      f.firstLine = 0;
    } else if (c.textAlign && *c.textAlign != content::Align::Left) {
      f.align = *c.textAlign == content::Align::Center ? "center" : "right";
      f.firstLine = 0;
    }
    pugi::xml_node p = paragraph(*blockQuote_, f);
    writeSegments(p, segments(c.children), r, *blockQuote_);
  }
}

// Markers are written as ordinary text, not as Word numbering. Each call keeps its own counter, so
// a nested list doesn't disturb the numbers of the outer one, and a start below 1 counts from 1.
void Builder::list(const Node& listNode, const ContentMode& mode, int depth) {
  long number = listNode.type == NodeType::OrderedList ? std::max(1L, listNode.start) : 1;
  for (const Node& item : listNode.children) {
    ParaFmt f = mode.bodyPara;
    // Replaces the body's left indent instead of adding to it: half an inch at depth 0, a full
    // inch at depth 1.
    f.left = kInch / 2 * (depth + 1);
    f.firstLine = 0;
    // Justified text would stretch the space after the marker by a different amount in each item.
    if (f.align == "both")
      f.align = "left";
    const std::string marker = listNode.type == NodeType::OrderedList
                                   ? fmt::format("{}. ", number++)
                                   : std::string("\xE2\x80\xA2 ");
    // Each block of an item is a paragraph of its own (the marker on the first), so a quotation
    // or a second paragraph inside an item never runs into the item's text.
    bool marked = false;
    for (const Node& child : item.children) {
      if (child.type == NodeType::BulletList || child.type == NodeType::OrderedList) {
        // An item that opens with a nested list gets a paragraph holding just its marker, so the
        // inner entries don't appear to belong to the item before.
        if (!marked)
          textRun(paragraph(*body_, f), marker, mode.bodyRun, *body_);
        marked = true;
        list(child, mode, depth + 1);
        continue;
      }
      ParaFmt blockFmt = f;
      if (child.type == NodeType::Blockquote)
        blockFmt.left += kInch / 2;
      pugi::xml_node p = paragraph(*body_, blockFmt);
      if (!marked)
        textRun(p, marker, mode.bodyRun, *body_);
      marked = true;
      std::vector<Segment> segs;
      flatten(child, segs);
      writeSegments(p, segs, mode.bodyRun, *body_);
    }
    // An item with no children still shows its marker; its number has already been counted.
    if (!marked)
      textRun(paragraph(*body_, f), marker, mode.bodyRun, *body_);
  }
}

// Places a picture as a paragraph of its own. Without usable image data, the alternative text
// stands in, in italics; if that is empty too, no paragraph is written.
void Builder::picture(const Node& node) {
  const std::string* bytes = pictureBytes(node.src);
  std::optional<RasterInfo> info;
  if (bytes)
    info = sniffRaster(*bytes);
  ParaFmt f = figure_->para;
  f.align = node.imageAlign == content::Align::Left    ? "left"
            : node.imageAlign == content::Align::Right ? "right"
                                                       : "center";
  if (!info) {
    if (!pictureReported(node.src))
      warnings_.push_back(
          fmt::format("The picture \"{}\" could not be placed in the document.", node.src));
    if (node.alt.empty())
      return;
    pugi::xml_node p = paragraph(*figure_, f);
    RunFmt r = figure_->run;
    r.italic = true;
    textRun(p, node.alt, r, *figure_);
    return;
  }
  const std::size_t m = addMedia("image:" + node.src, *bytes, *info);
  const double maxWidth =
      double(page_.textWidth()) * kEmuPerTwip * std::clamp(node.widthPercent, 1, 100) / 100.0;
  double cx = double(info->width) * kEmuPerPixel;
  double cy = double(info->height) * kEmuPerPixel;
  // Below 100 percent the width is always set to that share of the text area, which can enlarge a
  // small picture. At 100 percent a picture is only ever shrunk to fit, so a small one keeps its
  // natural size.
  if (node.widthPercent < 100 || cx > maxWidth) {
    cy *= maxWidth / cx;
    cx = maxWidth;
  }
  pugi::xml_node p = paragraph(*figure_, f);
  pictureRun(p, m, std::llround(cx), std::llround(cy), false, false, node.alt);
}

} // namespace folio::exporting::docx_build
