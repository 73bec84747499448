#pragma once
// Ornaments as Typst expressions: image and SVG ornaments as images served from the compile
// environment, the common typographic glyphs as vector shapes, anything else as text.

#include "export/book_data.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace folio::exporting::typst {

using OrnamentLibrary = std::map<std::string, OrnamentData, std::less<>>;

/// The file an ornament with image data is read from: "ornament-{id}.{ext}".
std::string ornamentImageFileName(std::string_view id, const OrnamentData& ornament);

/// A Typst expression (to follow "#" in markup, or stand as an argument) drawing the ornament
/// `id` at `size` em (else its default size); none for no id, an unknown id or nothing to draw.
std::optional<std::string> resolveOrnamentTypst(std::string_view id, std::optional<double> size,
                                                const OrnamentLibrary& library);

/// An expression without its black fills and strokes, so that an ornament inside text takes
/// the colour of the text around it.
std::string withoutBlackPaint(std::string expression);

} // namespace folio::exporting::typst
