/*
 * Builds the WordprocessingML elements that the rest of the builder is made of: paragraphs, text
 * runs, line breaks, pictures and the package parts they refer to. Paragraphs and runs are written
 * as differences from a named style, so formatting that matches the style adds no markup. A
 * picture is first registered with addMedia(), which returns an index that pictureRun() or
 * anchoredPicture() uses to reach its relationship id. Child elements are appended in the order
 * the schema prescribes, so moving an append call can make the document invalid.
 */
#include "export/docx_builder.h"

namespace folio::exporting::docx_build {

// ---------------------------------------------------------------------------------------------
// Paragraph primitives

pugi::xml_node Builder::paragraph(const StyleDef& style, const ParaFmt& f, pugi::xml_node parent) {
  const bool inBody = !parent;
  if (inBody) {
    parent = body_node_;
    // Each break beyond the first becomes an empty paragraph on a page of its own. With
    // pendingBreaks_ at 2, one blank page is written and the remaining break goes on the real
    // paragraph below.
    while (pendingBreaks_ > 1) {
      pugi::xml_node blank = parent.append_child("w:p");
      blank.append_child("w:pPr").append_child("w:pageBreakBefore");
      --pendingBreaks_;
    }
  }
  pugi::xml_node p = parent.append_child("w:p");
  pugi::xml_node pPr = p.append_child("w:pPr");
  // Compared by address, so style must be the builder's own object; a copy of the normal style
  // would be written out as a named style.
  if (&style != normal_)
    pPr.append_child("w:pStyle").append_attribute("w:val") = style.id.c_str();
  const ParaFmt& s = style.para;
  if (f.keepNext && !s.keepNext)
    pPr.append_child("w:keepNext");
  // An explicit 0 is needed to switch off what the style turns on; leaving the element out would
  // inherit it.
  if (!f.keepNext && s.keepNext)
    pPr.append_child("w:keepNext").append_attribute("w:val") = "0";
  if (inBody && pendingBreaks_ == 1) {
    pPr.append_child("w:pageBreakBefore");
    pendingBreaks_ = 0;
  }
  // One differing value writes the whole group, so the element states before, after and line
  // spacing together.
  if (f.before != s.before || f.after != s.after || f.line != s.line || f.exact != s.exact) {
    pugi::xml_node spacing = pPr.append_child("w:spacing");
    spacing.append_attribute("w:before") = spacingInRange(f.before);
    spacing.append_attribute("w:after") = spacingInRange(f.after);
    setLineSpacing(spacing, f.line, f.exact, style.run.size > 0 ? style.run.size : bodySize_);
  }
  if (f.firstLine != s.firstLine || f.left != s.left) {
    pugi::xml_node ind = pPr.append_child("w:ind");
    ind.append_attribute("w:left") = twipsInRange(f.left);
    ind.append_attribute("w:firstLine") = twipsInRange(f.firstLine);
  }
  if (f.align != s.align)
    pPr.append_child("w:jc").append_attribute("w:val") = f.align.c_str();
  if (inBody)
    lastParagraph_ = p;
  return p;
}

// Used for vertical gaps. It goes through paragraph(), so a pending page break is spent here and
// the gap then falls on the new page.
pugi::xml_node Builder::emptyParagraph(int before, int after) {
  ParaFmt f = normal_->para;
  f.before = before;
  f.after = after;
  f.line = 240;
  return paragraph(*normal_, f);
}

// Writes one run however many tabs or line breaks the text holds. Text with nothing left after
// xmlSafe() adds no run at all.
void Builder::textRun(pugi::xml_node p, std::string_view text, const RunFmt& f,
                      const StyleDef& style) {
  const std::string safe = docx::xmlSafe(text);
  if (safe.empty())
    return;
  pugi::xml_node r = p.append_child("w:r");
  // Properties must be the first child of a run, so the element is created up front and removed
  // again if addRunProps() put nothing in it.
  pugi::xml_node rPr = r.append_child("w:rPr");
  addRunProps(rPr, f, &style.run);
  if (!rPr.first_child())
    r.remove_child(rPr);
  // Tabs and line feeds inside a text node are written as their own elements.
  std::size_t at = 0;
  // "a\tb" gives a text element, a tab and a second text element. If the text ends in a separator,
  // the last pass finds an empty piece and leaves the loop.
  while (at <= safe.size()) {
    std::size_t cut = safe.find_first_of("\t\n\r", at);
    std::string_view piece(safe.data() + at, (cut == std::string::npos ? safe.size() : cut) - at);
    if (!piece.empty()) {
      pugi::xml_node t = r.append_child("w:t");
      // Without this, leading and trailing spaces of the piece could be lost, joining words across
      // neighbouring runs.
      t.append_attribute("xml:space") = "preserve";
      t.text().set(std::string(piece).c_str());
    }
    if (cut == std::string::npos)
      break;
    if (safe[cut] == '\t') {
      r.append_child("w:tab");
    } else if (safe[cut] == '\n') {
      // A carriage return matches neither branch and is dropped, so "\r\n" yields a single break.
      r.append_child("w:br");
    }
    at = cut + 1;
  }
}

// Carries the same run properties as the text around it, since the break is a run of its own.
void Builder::breakRun(pugi::xml_node p, const RunFmt& f, const StyleDef& style) {
  pugi::xml_node r = p.append_child("w:r");
  pugi::xml_node rPr = r.append_child("w:rPr");
  addRunProps(rPr, f, &style.run);
  if (!rPr.first_child())
    r.remove_child(rPr);
  r.append_child("w:br");
}

namespace {

// Builds the DrawingML part shared by inline and anchored pictures. cx and cy are in EMU and
// should equal the wp:extent of the enclosing element; rId must name an image relationship.
pugi::xml_node graphic(pugi::xml_node parent, const std::string& rId, long long cx, long long cy,
                       bool flipH, bool flipV, unsigned id, const std::string& name) {
  pugi::xml_node g = parent.append_child("a:graphic");
  g.append_attribute("xmlns:a") = kNsA;
  pugi::xml_node data = g.append_child("a:graphicData");
  data.append_attribute("uri") = kNsPic;
  pugi::xml_node pic = data.append_child("pic:pic");
  pic.append_attribute("xmlns:pic") = kNsPic;
  pugi::xml_node nv = pic.append_child("pic:nvPicPr");
  pugi::xml_node cNvPr = nv.append_child("pic:cNvPr");
  cNvPr.append_attribute("id") = id;
  cNvPr.append_attribute("name") = name.c_str();
  nv.append_child("pic:cNvPicPr");
  pugi::xml_node fill = pic.append_child("pic:blipFill");
  fill.append_child("a:blip").append_attribute("r:embed") = rId.c_str();
  // Stretches the image over the whole shape, so its proportions are kept only if cx and cy
  // already have them.
  fill.append_child("a:stretch").append_child("a:fillRect");
  pugi::xml_node sp = pic.append_child("pic:spPr");
  pugi::xml_node xfrm = sp.append_child("a:xfrm");
  if (flipH)
    xfrm.append_attribute("flipH") = "1";
  if (flipV)
    xfrm.append_attribute("flipV") = "1";
  pugi::xml_node off = xfrm.append_child("a:off");
  off.append_attribute("x") = 0;
  off.append_attribute("y") = 0;
  pugi::xml_node ext = xfrm.append_child("a:ext");
  ext.append_attribute("cx") = cx;
  ext.append_attribute("cy") = cy;
  pugi::xml_node geom = sp.append_child("a:prstGeom");
  geom.append_attribute("prst") = "rect";
  geom.append_child("a:avLst");
  return g;
}

void extent(pugi::xml_node parent, long long cx, long long cy) {
  pugi::xml_node e = parent.append_child("wp:extent");
  e.append_attribute("cx") = cx;
  e.append_attribute("cy") = cy;
}

} // namespace

void Builder::pictureRun(pugi::xml_node p, std::size_t media, long long cx, long long cy,
                         bool flipH, bool flipV, std::string_view description) {
  // The counter is shared with anchoredPicture(), which keeps drawing ids distinct across both
  // kinds.
  const unsigned id = ++drawingId_;
  pugi::xml_node inl = p.append_child("w:r").append_child("w:drawing").append_child("wp:inline");
  for (const char* a : {"distT", "distB", "distL", "distR"})
    inl.append_attribute(a) = 0;
  extent(inl, cx, cy);
  pugi::xml_node docPr = inl.append_child("wp:docPr");
  docPr.append_attribute("id") = id;
  docPr.append_attribute("name") = fmt::format("Picture {}", id).c_str();
  // The description serves as alternative text and is omitted when empty.
  if (!description.empty())
    docPr.append_attribute("descr") = docx::xmlSafe(description).c_str();
  inl.append_child("wp:cNvGraphicFramePr")
      .append_child("a:graphicFrameLocks")
      .append_attribute("noChangeAspect") = "1";
  inl.child("wp:cNvGraphicFramePr").child("a:graphicFrameLocks").append_attribute("xmlns:a") = kNsA;
  graphic(inl, media_[media].rId, cx, cy, flipH, flipV, id, media_[media].name);
}

// Places a picture against the page rather than in the text flow: horizontally by aligning to the
// left or right edge, vertically by an EMU offset from the top of the page.
void Builder::anchoredPicture(pugi::xml_node p, std::size_t media, long long cx, long long cy,
                              bool right, long long offsetY, bool flipH, bool flipV) {
  const unsigned id = ++drawingId_;
  pugi::xml_node a = p.append_child("w:r").append_child("w:drawing").append_child("wp:anchor");
  for (const char* d : {"distT", "distB", "distL", "distR"})
    a.append_attribute(d) = 0;
  // Zero tells the reader to ignore the wp:simplePos element below, which the schema still
  // requires.
  a.append_attribute("simplePos") = 0;
  // Stacking follows creation order, and behindDoc keeps the picture under the text.
  a.append_attribute("relativeHeight") = id;
  a.append_attribute("behindDoc") = 1;
  a.append_attribute("locked") = 1;
  a.append_attribute("layoutInCell") = 1;
  a.append_attribute("allowOverlap") = 1;
  pugi::xml_node simple = a.append_child("wp:simplePos");
  simple.append_attribute("x") = 0;
  simple.append_attribute("y") = 0;
  pugi::xml_node h = a.append_child("wp:positionH");
  h.append_attribute("relativeFrom") = "page";
  h.append_child("wp:align").text().set(right ? "right" : "left");
  pugi::xml_node v = a.append_child("wp:positionV");
  v.append_attribute("relativeFrom") = "page";
  v.append_child("wp:posOffset").text().set(std::to_string(offsetY).c_str());
  extent(a, cx, cy);
  pugi::xml_node effect = a.append_child("wp:effectExtent");
  for (const char* side : {"l", "t", "r", "b"})
    effect.append_attribute(side) = 0;
  a.append_child("wp:wrapNone");
  pugi::xml_node docPr = a.append_child("wp:docPr");
  docPr.append_attribute("id") = id;
  docPr.append_attribute("name") = fmt::format("Ornament {}", id).c_str();
  a.append_child("wp:cNvGraphicFramePr");
  graphic(a, media_[media].rId, cx, cy, flipH, flipV, id, media_[media].name);
}

// The key alone decides identity: for a known key the stored index is returned and the bytes
// passed in are ignored. Different pictures therefore need different keys.
std::size_t Builder::addMedia(const std::string& key, const std::string& bytes,
                              const RasterInfo& info) {
  if (auto it = mediaByKey_.find(key); it != mediaByKey_.end())
    return it->second;
  // Numbered from the count before insertion, so the first PNG is named image1.png.
  const std::string name = fmt::format("image{}.{}", media_.size() + 1, info.ext);
  const std::string rId = addRelationship("image", "media/" + name);
  media_.push_back(Media{name, bytes, rId});
  mediaExts_.insert(info.ext);
  mediaByKey_.emplace(key, media_.size() - 1);
  // An index stays valid when media_ grows, whereas a reference into the vector might not.
  return media_.size() - 1;
}

std::string Builder::addRelationship(const std::string& type, const std::string& target) {
  // Ids come from the current count, so removing an entry from rels_ would let a later id repeat
  // an existing one.
  std::string id = fmt::format("rId{}", rels_.size() + 1);
  rels_.push_back(Relationship{id, std::string(kRelBase) + type, target});
  return id;
}

// Returns the relationship id for a header or footer, reusing the part when the same XML was seen
// before. The prefix in the key keeps a header and a footer with identical XML apart.
std::string Builder::headerFooterPart(bool header, const std::string& xml) {
  const std::string key = (header ? "h" : "f") + xml;
  if (auto it = headerRelByXml_.find(key); it != headerRelByXml_.end())
    return it->second;
  // Headers and footers share one counter, so a header followed by a footer gives header1.xml and
  // footer2.xml.
  const std::string name =
      fmt::format("{}{}.xml", header ? "header" : "footer", headerParts_.size() + 1);
  const std::string rId = addRelationship(header ? "header" : "footer", name);
  headerParts_.push_back(HeaderPart{name, xml, header});
  headerRelByXml_.emplace(key, rId);
  return rId;
}

} // namespace folio::exporting::docx_build
