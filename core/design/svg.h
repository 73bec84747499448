#pragma once
// SVG markup that reaches a page or an export is first reduced to a drawing vocabulary: shapes,
// groups, gradients and clip paths with their geometry and paint attributes. Scripts, styles,
// event attributes, links, embedded documents and references outside the drawing are removed.
// The reader is a small, strict XML reader of its own: markup that is not well-formed is
// refused rather than guessed at.

#include "base/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace folio::design {

inline constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
/// Larger custom markup is refused: ornaments are small drawings.
inline constexpr std::size_t kMaxSvgBytes = 2 * 1024 * 1024;

/// The sanitised form of custom SVG markup, re-serialised. Fails with code "invalid_svg" when
/// the markup is not a well-formed SVG document.
Result<std::string> sanitizeSvg(std::string_view markup);

/// The rules every shipped library file holds: the SVG namespace, integer width and height, a
/// viewBox, paths and basic shapes only (no text, image, script, style, foreignObject, `id`
/// attributes or references), fill and stroke currentColor or none. Answers the broken rules,
/// one sentence each; empty when the file passes.
std::vector<std::string> checkLibrarySvg(std::string_view markup);

} // namespace folio::design
