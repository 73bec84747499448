#pragma once
// Ornaments as HTML for the HTML outputs (EPUB documents and previews): a `div` with class
// `ornament` holding the ornament's text, its inline SVG drawing or an `img` of its picture.
// The markup is XHTML, well-formed and escaped, so it can be placed into an EPUB document as it
// is and into a page after the HTML parser.

#include "export/stylesheet.h"

#include <map>
#include <string>
#include <string_view>

namespace folio::exporting {

/// Ornament id → the path by which the output refers to its picture.
using ImageAssets = std::map<std::string, std::string, std::less<>>;

struct OrnamentMarkupRequest {
  std::string id;
  /// The scale; absent: the ornament's default size, else 1.
  std::optional<double> size;
  /// A CSS length placed according to `position`; empty: none.
  std::string spacing;
  /// "above", "below" or anything else (both sides).
  std::string position;
  /// A CSS length for `margin-inline`; empty: none.
  std::string horizontalSpacing;
  bool flipH = false;
  bool flipV = false;
  /// The form placed inside running text: a `span` whose style starts with "color: inherit".
  bool inlineSpan = false;
};

/// The sanitised SVG markup of an ornament, cached by the caller when it is used repeatedly.
/// Null for ornaments that are not SVG or whose markup is missing or unsafe.
std::optional<std::string> ornamentSvg(const OrnamentData& ornament);

/// The markup, or the empty string when the id is empty or does not resolve in `ornaments`, or
/// when the ornament has nothing to draw.
std::string generateOrnamentHtml(const OrnamentMarkupRequest& request,
                                 const OrnamentTable& ornaments, const ImageAssets& images = {});

/// The four corners (top left as drawn, top right flipped horizontally, bottom left vertically,
/// bottom right both), each in a `div` with class `corner-ornament corner-…`; empty without an
/// id or when the ornament draws nothing.
std::string generateCornerOrnamentHtml(std::string_view id, std::optional<double> size,
                                       const OrnamentTable& ornaments,
                                       const ImageAssets& images = {});

/// The SVG markup with the first integer `width` and `height` of its root element multiplied by
/// `scale` and rounded.
std::string scaleSvgMarkup(std::string_view svg, double scale);

} // namespace folio::exporting
