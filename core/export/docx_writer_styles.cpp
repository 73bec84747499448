/*
 * Turns the book's style settings into Word paragraph styles and serializes them as the styles
 * part. deriveStyles first settles the body size, font and line height, which later styles use as
 * fallbacks, and stores each style in styles_ through defineStyle. Member pointers into that
 * vector identify the individual styles, so its storage must not move. stylesXml then writes the
 * list with Normal as the default and parent of the rest; it dereferences normal_, so deriveStyles
 * has to come first. The free functions convert units, clamp values and write run properties.
 */
#include "export/docx_builder.h"

namespace folio::exporting::docx_build {

// ---------------------------------------------------------------------------------------------
// Formats

int halfPoints(double points) {
  // Word stores font sizes in half points, so 11 becomes 22 and 10.25 rounds from 20.5 to 21.
  // Capping before the multiplication keeps a huge size from overflowing the int conversion; the
  // result stays within 2 to 3276.
  return std::clamp(int(std::lround(std::min(points, 1638.0) * 2)), 2, 3276);
}
// Indents and letter spacing may be negative, up to 22 inches either way.
int twipsInRange(int twips) { return std::clamp(twips, -31680, 31680); }
// Paragraph spacing has no negative form, so a negative margin becomes 0.
int spacingInRange(int twips) { return std::clamp(twips, 0, 31680); }
int lineInRange(int line) { return std::clamp(line, 24, 31680); }

// With exact set, line is already in twips. Otherwise it counts 240ths of a line and is scaled by
// the font size: 360 at 11 points gives 1.5 * 11 * 20 = 330 twips. The "atLeast" rule lets a line
// grow around taller content.
void setLineSpacing(pugi::xml_node spacing, int line, bool exact, double sizePt) {
  if (exact) {
    spacing.append_attribute("w:line") = lineInRange(line);
    spacing.append_attribute("w:lineRule") = "exact";
    return;
  }
  spacing.append_attribute("w:line") = lineInRange(int(std::lround(line / 240.0 * sizePt * 20)));
  spacing.append_attribute("w:lineRule") = "atLeast";
}

// With a base, only differences from it are written; with nullptr, whatever is set is written. The
// elements are appended in the order the schema requires, so new properties must be inserted at
// their schema position.
void addRunProps(pugi::xml_node rPr, const RunFmt& f, const RunFmt* base, bool stateOff) {
  auto add = [&](const char* name) { return rPr.append_child(name); };
  if (!f.font.empty() && (!base || f.font != base->font)) {
    auto fonts = add("w:rFonts");
    for (const char* a : {"w:ascii", "w:hAnsi", "w:cs", "w:eastAsia"})
      fonts.append_attribute(a) = f.font.c_str();
  }
  auto toggle = [&](const char* name, const char* cs, std::optional<bool> value,
                    std::optional<bool> inherited) {
    // An unset value or one equal to the inherited value writes nothing. False over an inherited
    // true writes w:val="0"; false with nothing inherited is written only when stateOff is set.
    if (!value || (inherited && *inherited == *value) || (!inherited && !*value && !stateOff))
      return;
    auto n = add(name);
    if (!*value)
      n.append_attribute("w:val") = "0";
    // Complex scripts read their own bold and italic elements, so the same state is repeated for
    // them.
    if (cs) {
      auto c = add(cs);
      if (!*value)
        c.append_attribute("w:val") = "0";
    }
  };
  toggle("w:b", "w:bCs", f.bold, base ? base->bold : std::nullopt);
  toggle("w:i", "w:iCs", f.italic, base ? base->italic : std::nullopt);
  if (f.caps && !(base && base->caps))
    add("w:caps");
  if (f.smallCaps && !(base && base->smallCaps))
    add("w:smallCaps");
  if (f.strike && !(base && base->strike))
    add("w:strike");
  // Comparing with the base, or 0 without one, means a zero that cancels inherited spacing is
  // still written.
  if (f.spacing != (base ? base->spacing : 0))
    add("w:spacing").append_attribute("w:val") = twipsInRange(f.spacing);
  // Sizes are compared after rounding, so 11 and 11.1 points, both 22 half points, count as equal.
  if (f.size > 0 && (!base || halfPoints(f.size) != halfPoints(base->size))) {
    add("w:sz").append_attribute("w:val") = halfPoints(f.size);
    add("w:szCs").append_attribute("w:val") = halfPoints(f.size);
  }
  if (f.underline && !(base && base->underline))
    add("w:u").append_attribute("w:val") = "single";
}

// ---------------------------------------------------------------------------------------------
// Styles

StyleDef& Builder::defineStyle(std::string id, std::string name, ParaFmt para, RunFmt run) {
  // The returned reference points into the vector and stays valid only while styles_ does not
  // reallocate.
  styles_.push_back(StyleDef{std::move(id), std::move(name), std::move(para), std::move(run)});
  return styles_.back();
}

void Builder::deriveStyles() {
  // Reserving up front keeps the saved style pointers valid. Sixteen styles are defined below;
  // going past the reserved capacity would leave those pointers dangling.
  styles_.reserve(32);
  const StyleReader paragraphT = docx::styleOf(book_, "paragraph");
  // The cap matches the limit in halfPoints, so sizes derived from the body start from a value
  // Word can store.
  bodySize_ = std::min(
      docx::fontSizePoints(paragraphT.str("typography", "fontSize").value_or(""), 11).value_or(11),
      1638.0);
  bodyFont_ = docx::firstFontFamily(paragraphT.str("typography", "fontFamily").value_or(""));
  if (bodyFont_.empty())
    bodyFont_ = "Georgia";
  // Line height becomes 240ths of a line: 1.5 gives 360. Zero or a negative number falls back to
  // the same 360.
  bodyLine_ = int(std::lround(paragraphT.num("typography", "lineHeight").value_or(1.5) * 240));
  if (bodyLine_ <= 0)
    bodyLine_ = 360;

  RunFmt bodyRun;
  bodyRun.font = bodyFont_;
  bodyRun.size = bodySize_;
  // Bold and italic are explicitly false rather than unset, so addRunProps has a known state to
  // compare runs against.
  bodyRun.bold = false;
  bodyRun.italic = false;
  normal_ = &defineStyle("Normal", "Normal", ParaFmt{.line = bodyLine_}, bodyRun);

  ParaFmt bodyPara;
  bodyPara.line = bodyLine_;
  // Both a missing and an unreadable indent end up at 18 points, or 360 twips.
  bodyPara.firstLine =
      docx::lengthTwips(paragraphT.str("spacing", "firstLineIndent").value_or("18pt"), bodySize_)
          .value_or(360);
  bodyPara.after =
      docx::lengthTwips(paragraphT.str("spacing", "paragraphSpacing").value_or("0pt"), bodySize_)
          .value_or(0);
  // Word calls justified text "both"; anything other than justify becomes left.
  bodyPara.align =
      paragraphT.str("alignment", "textAlign").value_or("") == "justify" ? "both" : "left";
  body_ = &defineStyle("BodyText", "Body Text", bodyPara, bodyRun);

  // Missing sizes and fonts fall back to the given default size and the body font. defaultBold
  // applies only when no weight is set; a weight that is present decides alone.
  auto headingRun = [&](const StyleReader& t, double defaultSize, bool defaultBold) {
    RunFmt r;
    r.size = docx::fontSizePoints(t.str("typography", "fontSize").value_or(""), bodySize_)
                 .value_or(defaultSize);
    r.font = docx::firstFontFamily(t.str("typography", "fontFamily").value_or(""));
    if (r.font.empty())
      r.font = bodyFont_;
    auto weight = t.str("typography", "fontWeight");
    r.bold = weight ? docx::isBoldWeight(*weight) : defaultBold;
    r.italic = t.str("typography", "fontStyle").value_or("") == "italic";
    r.spacing = docx::letterSpacingTwips(t.str("typography", "letterSpacing").value_or(""), r.size);
    return r;
  };
  // The fallback covers a missing property as well as a length that cannot be read. Callers pass
  // the font size that relative lengths are measured against, usually the style's own.
  auto margin = [&](const StyleReader& t, const char* property, double emPoints, int fallback) {
    auto v = t.str("spacing", property);
    return v ? docx::lengthTwips(*v, emPoints).value_or(fallback) : fallback;
  };

  const StyleReader chapterT = docx::styleOf(book_, "chapter_title");
  RunFmt chapterRun = headingRun(chapterT, 18, true);
  // The default drop above a chapter title is 144 points, two inches. keepNext holds the title on
  // the same page as the paragraph after it.
  ParaFmt chapterPara{.align = "center",
                      .before = margin(chapterT, "marginTop", chapterRun.size, 144 * 20),
                      .after = 0,
                      .line = 240,
                      .keepNext = true};
  chapterTitle_ = &defineStyle("ChapterTitle", "Chapter Title", chapterPara, chapterRun);

  const StyleReader subtitleT = docx::styleOf(book_, "chapter_subtitle");
  RunFmt subtitleRun;
  subtitleRun.font = docx::firstFontFamily(subtitleT.str("typography", "fontFamily").value_or(""));
  if (subtitleRun.font.empty())
    subtitleRun.font = chapterRun.font;
  // Without its own size the subtitle is 4 points smaller than the chapter title, so 18 gives 14.
  // A title of 4 points or less gives 12 instead, which keeps the size positive.
  subtitleRun.size =
      docx::fontSizePoints(subtitleT.str("typography", "fontSize").value_or(""), bodySize_)
          .value_or(chapterRun.size > 4 ? chapterRun.size - 4 : 12);
  // Subtitles are italic unless the style says "normal", the reverse of headingRun, which needs an
  // explicit "italic".
  subtitleRun.italic = subtitleT.str("typography", "fontStyle").value_or("italic") != "normal";
  subtitleRun.bold = docx::isBoldWeight(subtitleT.str("typography", "fontWeight").value_or(""));
  subtitleRun.spacing = docx::letterSpacingTwips(
      subtitleT.str("typography", "letterSpacing").value_or(""), subtitleRun.size);
  ParaFmt subtitlePara{.align = "center",
                       .before = margin(subtitleT, "marginTop", subtitleRun.size, 0),
                       .after = margin(subtitleT, "marginBottom", subtitleRun.size, 12 * 20),
                       .line = 240,
                       .keepNext = true};
  subtitle_ = &defineStyle("Subtitle", "Subtitle", subtitlePara, subtitleRun);

  const StyleReader partT = docx::styleOf(book_, "part_title");
  RunFmt partRun = headingRun(partT, 24, true);
  ParaFmt partPara{.align = "center",
                   .after = margin(partT, "marginBottom", partRun.size, 240),
                   .line = 240,
                   .keepNext = true};
  partTitle_ = &defineStyle("PartTitle", "Part Title", partPara, partRun);
  RunFmt partTitleRun = partRun;
  partTitleRun.bold = false;
  {
    auto scale = partT.num("chapterHeading", "stackedTitleScale").value_or(0.67);
    // A zero or negative scale is replaced by 0.67. At the default 24 points that gives 16.08,
    // which halfPoints stores as 32, or 16 points.
    partTitleRun.size = partRun.size * (scale > 0 ? scale : 0.67);
  }
  ParaFmt partTitlePara{.align = "center", .line = 240, .keepNext = true};
  // The gap is measured against the larger part title size, not the scaled one, and defaults to 6
  // points.
  if (auto gap = partT.str("chapterHeading", "stackedGap")) {
    partTitlePara.before = docx::lengthTwips(*gap, partRun.size).value_or(6 * 20);
  } else {
    partTitlePara.before = 6 * 20;
  }
  partHeading_ = &defineStyle("PartHeading", "Part Heading", partTitlePara, partTitleRun);

  const StyleReader breakT = docx::styleOf(book_, "scene_break");
  ParaFmt breakPara{.align = "center",
                    .before = margin(breakT, "marginTop", bodySize_, 12 * 20),
                    .after = margin(breakT, "marginBottom", bodySize_, 12 * 20),
                    .line = 240};
  sceneBreak_ = &defineStyle("SceneBreak", "Scene Break", breakPara, bodyRun);
  separator_ = &defineStyle(
      "Separator", "Separator",
      ParaFmt{.align = "center", .before = 8 * 20, .after = 8 * 20, .line = 240, .keepNext = true},
      bodyRun);

  const StyleReader headerT = docx::styleOf(book_, "scene_header");
  const std::string headerAlign = [&] {
    const std::string a = headerT.str("alignment", "textAlign").value_or("center");
    return a == "justify" ? std::string("both") : a;
  }();
  // Each property is looked up on its own: first in the given style, then in scene_header, then in
  // the body defaults. A scene title that sets just its size therefore still takes its font from
  // the scene header.
  auto lineRun = [&](const StyleReader& t) {
    auto pick = [&](const char* group, const char* property) {
      auto v = t.str(group, property);
      return v ? v : headerT.str(group, property);
    };
    RunFmt r;
    r.size = docx::fontSizePoints(pick("typography", "fontSize").value_or(""), bodySize_)
                 .value_or(bodySize_);
    r.font = docx::firstFontFamily(pick("typography", "fontFamily").value_or(""));
    if (r.font.empty())
      r.font = bodyFont_;
    r.italic = pick("typography", "fontStyle").value_or("") == "italic";
    r.bold = docx::isBoldWeight(pick("typography", "fontWeight").value_or(""), 600);
    return r;
  };
  // The same fallback order applies to line height, ending at 1.4, or 336 in 240ths.
  auto lineSpacing = [&](const StyleReader& t) {
    auto v = t.num("typography", "lineHeight");
    if (!v)
      v = headerT.num("typography", "lineHeight");
    return int(std::lround(v.value_or(1.4) * 240));
  };
  const StyleReader titleT = docx::styleOf(book_, "scene_header_title");
  sceneTitle_ =
      &defineStyle("SceneTitle", "Scene Title",
                   ParaFmt{.align = headerAlign, .line = lineSpacing(titleT), .keepNext = true},
                   lineRun(titleT));
  sceneHeading_ =
      &defineStyle("SceneHeading", "Scene Heading",
                   ParaFmt{.align = headerAlign, .line = lineSpacing(headerT), .keepNext = true},
                   lineRun(headerT));

  const StyleReader quoteT = docx::styleOf(book_, "blockquote");
  RunFmt quoteRun = bodyRun;
  // For an 11 point body the fallback is 9.9 points, which is stored as 20 half points.
  quoteRun.size =
      docx::fontSizePoints(quoteT.str("typography", "fontSize").value_or("0.9em"), bodySize_)
          .value_or(bodySize_ * 0.9);
  quoteRun.italic = quoteT.str("typography", "fontStyle").value_or("italic") == "italic";
  if (auto f = docx::firstFontFamily(quoteT.str("typography", "fontFamily").value_or(""));
      !f.empty()) {
    quoteRun.font = f;
  }
  // Without its own line height a quote keeps the body's, since bodyLine_ is divided by 240 and
  // multiplied back. Its left indent is fixed at half an inch.
  ParaFmt quotePara{.align = "left",
                    .before = margin(quoteT, "marginTop", quoteRun.size, 0),
                    .after = margin(quoteT, "marginBottom", quoteRun.size, 0),
                    .line = int(std::lround(
                        quoteT.num("typography", "lineHeight").value_or(bodyLine_ / 240.0) * 240)),
                    .firstLine = margin(quoteT, "firstLineIndent", quoteRun.size, 0),
                    .left = kInch / 2};
  // Only center and right are honoured; justify and other values stay left.
  if (auto a = quoteT.str("alignment", "textAlign"); a && (*a == "center" || *a == "right"))
    quotePara.align = *a;
  blockQuote_ = &defineStyle("BlockQuote", "Block Quote", quotePara, quoteRun);

  const StyleReader h2T = docx::styleOf(book_, "h2");
  RunFmt h2Run = bodyRun;
  // The fallback is one and a half times the body size, so 11 gives 16.5 points.
  h2Run.size = docx::fontSizePoints(h2T.str("typography", "fontSize").value_or(""), bodySize_)
                   .value_or(bodySize_ * 1.5);
  if (auto f = docx::firstFontFamily(h2T.str("typography", "fontFamily").value_or("")); !f.empty())
    h2Run.font = f;
  h2Run.bold = docx::isBoldWeight(h2T.str("typography", "fontWeight").value_or("bold"));
  h2Run.italic = h2T.str("typography", "fontStyle").value_or("") == "italic";
  ParaFmt h2Para{.align = "left",
                 .before = margin(h2T, "marginTop", h2Run.size, 0),
                 .after = margin(h2T, "marginBottom", h2Run.size, 0),
                 .line = 240,
                 .keepNext = true};
  if (auto a = h2T.str("alignment", "textAlign"))
    h2Para.align = *a == "justify" ? "both" : *a;
  sectionHeading_ = &defineStyle("SectionHeading", "Section Heading", h2Para, h2Run);

  // Front- and back-matter headings carry each section target's look as direct formatting.
  chapterHeading_ = &defineStyle(
      "ChapterHeading", "Chapter Heading",
      ParaFmt{
          .align = "center", .before = 144 * 20, .after = 36 * 20, .line = 240, .keepNext = true},
      headingRun(StyleReader{}, 16, true));
  sectionTitle_ = &defineStyle("SectionTitle", "Section Title",
                               ParaFmt{.align = "center", .line = 240, .keepNext = true},
                               headingRun(docx::styleOf(book_, "title_page"), 28, false));
  centered_ =
      &defineStyle("Centered", "Centered", ParaFmt{.align = "center", .line = 240}, bodyRun);
  figure_ = &defineStyle("Figure", "Figure",
                         ParaFmt{.align = "center", .before = 6 * 20, .after = 6 * 20, .line = 240},
                         bodyRun);
}

std::string Builder::stylesXml() const {
  pugi::xml_document d;
  pugi::xml_node root = d.append_child("w:styles");
  root.append_attribute("xmlns:w") = kNsW;
  pugi::xml_node defaults = root.append_child("w:docDefaults");
  // Normal's formatting is also written as the document default, so text falls back to the body
  // font and size.
  addRunProps(defaults.append_child("w:rPrDefault").append_child("w:rPr"), normal_->run, nullptr);
  pugi::xml_node pDefault = defaults.append_child("w:pPrDefault").append_child("w:pPr");
  pugi::xml_node spacing = pDefault.append_child("w:spacing");
  spacing.append_attribute("w:after") = 0;
  setLineSpacing(spacing, bodyLine_, false, bodySize_);
  for (const StyleDef& s : styles_) {
    pugi::xml_node style = root.append_child("w:style");
    style.append_attribute("w:type") = "paragraph";
    // Comparing addresses works because normal_ points at an element of styles_ itself; iterating
    // over copies would break it.
    if (&s == normal_)
      style.append_attribute("w:default") = "1";
    if (&s != normal_)
      style.append_attribute("w:customStyle") = "1";
    style.append_attribute("w:styleId") = s.id.c_str();
    style.append_child("w:name").append_attribute("w:val") = s.name.c_str();
    if (&s != normal_) {
      style.append_child("w:basedOn").append_attribute("w:val") = normal_->id.c_str();
      style.append_child("w:qFormat");
    }
    // Spacing, indents and alignment are written even when zero or left, so each style overrides
    // what it would inherit from Normal. The element order follows the schema.
    pugi::xml_node pPr = style.append_child("w:pPr");
    if (s.para.keepNext)
      pPr.append_child("w:keepNext");
    pugi::xml_node sp = pPr.append_child("w:spacing");
    sp.append_attribute("w:before") = spacingInRange(s.para.before);
    sp.append_attribute("w:after") = spacingInRange(s.para.after);
    // The style's own size scales the line: an 18 point title at 240 gets at least 360 twips. A
    // style without a size uses the body size.
    setLineSpacing(sp, s.para.line, s.para.exact, s.run.size > 0 ? s.run.size : bodySize_);
    pugi::xml_node ind = pPr.append_child("w:ind");
    ind.append_attribute("w:left") = twipsInRange(s.para.left);
    ind.append_attribute("w:firstLine") = twipsInRange(s.para.firstLine);
    pPr.append_child("w:jc").append_attribute("w:val") = s.para.align.c_str();
    // The tests below ask whether the optional holds a value, not whether it is true, so an
    // explicit true is kept.
    RunFmt run = s.run;
    // Styles state bold and italic either way, so a paragraph never inherits them by accident.
    if (!run.bold)
      run.bold = false;
    if (!run.italic)
      run.italic = false;
    // stateOff makes addRunProps write a false value even though there is no base to compare with.
    addRunProps(style.append_child("w:rPr"), run, nullptr, true);
  }
  std::ostringstream out;
  out << kXmlDeclaration;
  d.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

} // namespace folio::exporting::docx_build
