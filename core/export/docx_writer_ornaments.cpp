/*
 * Draws the book's ornaments as pictures where a readable raster exists and as text glyphs
 * otherwise. prepareOrnaments() fills ornaments_ from the book's library and has to run before the
 * drawing methods, which look ornaments up there by id. Those methods cover an ornament on its own
 * line, one inside running text, and a set of four in the page corners. Pictures go through
 * addMedia() under a key made from the id, so repeated use of an ornament stores its bytes once.
 */
#include "export/docx_builder.h"

namespace folio::exporting::docx_build {

namespace {

/// An ornament's size factor; unset or unusable sizes are 1, the largest a page can hold 20.
double ornamentScale(double size) {
  // NaN fails the comparison with 0 and infinity fails isfinite, so both give 1; a size of 35 is
  // cut to 20.
  return size > 0 && std::isfinite(size) ? std::min(size, 20.0) : 1.0;
}

} // namespace

// Registers every library entry, even one whose picture failed, so a later lookup still finds its
// glyph text. Failures to draw an SVG or to read a stored raster become warnings and do not stop
// the export.
void Builder::prepareOrnaments() {
  for (const auto& [id, data] : book_.ornamentLibrary) {
    Ornament o;
    // Points into the book's library, so that library must outlive ornaments_ and keep its entries
    // in place.
    o.data = &data;
    if (data.imageData) {
      if (data.imageExt == "svg" || data.type == "svg") {
        Result<std::string> png = rasterizeOrnamentSvg(*data.imageData, options_.rasterizeSvg);
        if (!png.ok()) {
          warnings_.push_back(fmt::format("The ornament \"{}\" could not be drawn as a picture: {}",
                                          id, png.error().message));
        } else if (auto info = sniffRaster(png.value())) {
          o.raster = info;
          // The move comes last because sniffRaster() and the error branch still need the result.
          o.rasterBytes = std::move(png).value();
        }
      } else if (auto info = sniffRaster(*data.imageData)) {
        o.raster = info;
        o.rasterBytes = *data.imageData;
      } else {
        warnings_.push_back(
            fmt::format("The ornament \"{}\" has a picture that could not be read.", id));
      }
    }
    ornaments_.emplace(id, std::move(o));
  }
}

// ---------------------------------------------------------------------------------------------
// Ornaments

void Builder::ornamentParagraph(const StyleDef& style, std::string_view id,
                                std::optional<double> size, std::optional<int> before,
                                std::optional<int> after, bool flipH, bool flipV,
                                const std::string& align) {
  // Starts from a copy of the style's paragraph settings and replaces alignment and both gaps; an
  // absent gap becomes 8 points, or 12 points below the "***" that stands in for an unknown id.
  ParaFmt f = style.para;
  f.align = align;
  auto it = ornaments_.find(id);
  if (it == ornaments_.end()) {
    f.before = before.value_or(8 * 20);
    f.after = after.value_or(240);
    pugi::xml_node p = paragraph(style, f);
    textRun(p, "***", style.run, style);
    return;
  }
  const Ornament& o = it->second;
  // A size given by the caller wins over the library's default for this ornament.
  const double s = ornamentScale(size.value_or(o.data->defaultSize));
  f.before = before.value_or(8 * 20);
  f.after = after.value_or(8 * 20);
  pugi::xml_node p = paragraph(style, f);
  if (o.raster) {
    const std::size_t m = addMedia("ornament:" + std::string(id), o.rasterBytes, *o.raster);
    const double heightPx = kOrnamentPixels * s;
    // The height is fixed by the scale and the width follows the raster's proportions: a 300 by
    // 100 picture comes out three times as wide as it is high.
    const double widthPx = heightPx * o.raster->width / o.raster->height;
    pictureRun(p, m, std::llround(widthPx * kEmuPerPixel), std::llround(heightPx * kEmuPerPixel),
               flipH, flipV, o.data->previewText);
    return;
  }
  std::string glyph = o.data->previewText.empty() ? o.data->value : o.data->previewText;
  if (glyph.empty())
    glyph = "***";
  RunFmt r = style.run;
  // Glyphs scale from the body size, not the style's: 11 points at scale 2 gives 22. The flips
  // have no effect on text.
  r.size = bodySize_ * s;
  textRun(p, glyph, r, style);
}

// Sizes the ornament to the surrounding text rather than to a fixed pixel height. Each path writes
// something and returns true, with "***" for an unknown id.
bool Builder::ornamentInline(pugi::xml_node p, const Node& node, const RunFmt& fmt,
                             const StyleDef& style) {
  auto it = ornaments_.find(node.ornamentId);
  const double s = ornamentScale(node.ornamentSize);
  if (it == ornaments_.end()) {
    textRun(p, "***", fmt, style);
    return true;
  }
  const Ornament& o = it->second;
  if (o.raster) {
    const std::size_t m = addMedia("ornament:" + node.ornamentId, o.rasterBytes, *o.raster);
    // Uses the first positive size among the run, its style and the body text.
    const double size = fmt.size > 0 ? fmt.size : style.run.size > 0 ? style.run.size : bodySize_;
    // A point is 12700 EMU, so 12 point text at scale 1 gives a picture 152400 EMU high.
    const double heightEmu = size * s * 12700;
    pictureRun(p, m, std::llround(heightEmu * o.raster->width / o.raster->height),
               std::llround(heightEmu), false, false, o.data->previewText);
    return true;
  }
  std::string glyph = o.data->previewText.empty() ? o.data->value : o.data->previewText;
  if (glyph.empty())
    glyph = "***";
  RunFmt r = fmt;
  r.size = (fmt.size > 0 ? fmt.size : bodySize_) * s;
  textRun(p, glyph, r, style);
  return true;
}

void Builder::cornerOrnaments(const StyleReader& target) {
  auto id = target.str("ornamentation", "cornerOrnament");
  if (!id || id->empty())
    return;
  auto it = ornaments_.find(*id);
  // An unknown id is passed over without the "***" used elsewhere, since the corners are
  // decoration only.
  if (it == ornaments_.end())
    return;
  const Ornament& o = it->second;
  const double s = ornamentScale(
      target.num("ornamentation", "cornerOrnamentSize").value_or(o.data->defaultSize));
  const double heightPx = kOrnamentPixels * s;
  if (o.raster) {
    pugi::xml_node p = emptyParagraph(0, 0);
    const std::size_t m = addMedia("ornament:" + *id, o.rasterBytes, *o.raster);
    const long long cy = std::llround(heightPx * kEmuPerPixel);
    const long long cx = std::llround(heightPx * o.raster->width / o.raster->height * kEmuPerPixel);
    // Offset from the top of the page that puts the picture's lower edge on the page's; it stays
    // at 0 if the picture is taller than the page.
    const long long bottom = std::max<long long>(0, (long long)page_.height * kEmuPerTwip - cy);
    // All four pictures hang on one empty paragraph. The artwork is taken as drawn for the top
    // left; right corners mirror it horizontally and bottom corners vertically.
    anchoredPicture(p, m, cx, cy, false, 0, false, false);
    anchoredPicture(p, m, cx, cy, true, 0, true, false);
    anchoredPicture(p, m, cx, cy, false, bottom, false, true);
    anchoredPicture(p, m, cx, cy, true, bottom, true, true);
    return;
  }
  std::string glyph = o.data->previewText.empty() ? o.data->value : o.data->previewText;
  if (glyph.empty())
    return;
  // A pixel at 96 per inch is 15 twips, so 40 pixels make a square frame of 600.
  const int size = int(std::lround(heightPx * 15));
  // The frames sit outside the text area and touch its corners. With a left margin of 1440, no
  // gutter and a size of 720, x0 is 720 and the frame ends where the text begins.
  const int x0 = std::clamp(page_.left + page_.gutter - size, 0, page_.width - size);
  const int x1 = std::clamp(page_.width - page_.right, 0, page_.width - size);
  const int y0 = std::clamp(page_.top - size, 0, page_.height - size);
  const int y1 = std::clamp(page_.height - page_.bottom, 0, page_.height - size);
  for (auto [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y1}}) {
    pugi::xml_node p = paragraph(*normal_, ParaFmt{.align = "center", .line = 240});
    pugi::xml_node pPr = p.child("w:pPr");
    // The schema wants w:framePr after w:pStyle, w:keepNext and w:pageBreakBefore but ahead of
    // spacing and alignment. So the search goes from the latest of these to the earliest and falls
    // back to the front.
    pugi::xml_node after = pPr.child("w:pageBreakBefore");
    if (!after)
      after = pPr.child("w:keepNext");
    if (!after)
      after = pPr.child("w:pStyle");
    pugi::xml_node frame =
        after ? pPr.insert_child_after("w:framePr", after) : pPr.prepend_child("w:framePr");
    frame.append_attribute("w:w") = size;
    frame.append_attribute("w:h") = size;
    frame.append_attribute("w:hRule") = "exact";
    frame.append_attribute("w:wrap") = "around";
    frame.append_attribute("w:hAnchor") = "page";
    frame.append_attribute("w:vAnchor") = "page";
    frame.append_attribute("w:x") = x;
    frame.append_attribute("w:y") = y;
    RunFmt r = normal_->run;
    // Pixels times 0.75 are points, and 0.8 leaves room inside the frame: 40 pixels give a 30
    // point frame and a 24 point glyph.
    r.size = heightPx * 0.75 * 0.8;
    textRun(p, glyph, r, *normal_);
  }
}

} // namespace folio::exporting::docx_build
