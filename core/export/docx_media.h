#pragma once
// Pictures a Word document can carry: their kind and pixel size read from the bytes, and the
// SVG ornaments turned into PNG first (word processors draw raster pictures reliably).

#include "base/result.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace folio::exporting {

struct RasterInfo {
  std::string ext;         // "png", "jpeg" or "gif"
  std::string contentType; // "image/png", …
  int width = 0;
  int height = 0;
};

/// The kind and size of a PNG, JPEG or GIF from its bytes; nothing for anything else or for
/// bytes too damaged to give a positive size.
std::optional<RasterInfo> sniffRaster(std::string_view bytes);

/// Width over height of an SVG document from its viewBox (else its width and height
/// attributes); 1 when neither gives a positive size.
double svgAspectRatio(std::string_view svg);

/// Draws an SVG document `widthPx` wide (height by its aspect ratio); bytes of a PNG, or an
/// error sentence.
/// PNG bytes of an SVG drawn `widthPx` wide, or why it could not be drawn.
using SvgRasterizer = std::function<Result<std::string>(std::string_view svg, int widthPx)>;

/// An SVG ornament as a PNG whose longer side is 300 px, "currentColor" drawn black.
Result<std::string> rasterizeOrnamentSvg(std::string_view svg, const SvgRasterizer& rasterizer);

} // namespace folio::exporting
