/*
 * Finds out what a picture is and how large it is by reading its header bytes, without decoding
 * it, and turns SVG ornaments into PNG through a renderer the caller supplies. sniffRaster tells
 * the formats apart by signature and passes the two sides through one common range check, so a
 * result has sides between 1 and 2^20 pixels. For an SVG the aspect ratio decides the width asked
 * of the renderer, which works out the height itself.
 */
#include "export/docx_media.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace folio::exporting {

namespace {

std::uint32_t bigEndian32(std::string_view b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) |
         (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

std::uint32_t bigEndian16(std::string_view b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 8) | std::uint32_t(std::uint8_t(b[at + 1]));
}

std::optional<RasterInfo> sized(std::string ext, std::string type, std::uint32_t w,
                                std::uint32_t h) {
  // Beyond this a size is damage, not a picture (and would overflow the EMU arithmetic).
  constexpr std::uint32_t kMaxSide = 1u << 20;
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
    return std::nullopt;
  return RasterInfo{std::move(ext), std::move(type), int(w), int(h)};
}

// Walks the segments after the two-byte start marker until a start-of-frame segment gives the
// size. A segment's length counts its own two length bytes but not the two marker bytes, hence the
// step of 2 + length.
std::optional<RasterInfo> sniffJpeg(std::string_view b) {
  std::size_t i = 2;
  while (i + 4 <= b.size()) {
    if (std::uint8_t(b[i]) != 0xFF)
      return std::nullopt;
    const std::uint8_t marker = std::uint8_t(b[i + 1]);
    // A marker may be preceded by extra 0xFF fill bytes; step over one and look again.
    if (marker == 0xFF) {
      ++i;
      continue;
    }
    // These markers stand alone, without a length field.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    const std::uint32_t length = bigEndian16(b, i + 2);
    if (length < 2)
      return std::nullopt;
    // 0xC4, 0xC8 and 0xCC lie in the same range but are not frame headers.
    const bool startOfFrame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame) {
      if (i + 9 > b.size())
        return std::nullopt;
      // The frame header holds the height before the width.
      return sized("jpeg", "image/jpeg", bigEndian16(b, i + 7), bigEndian16(b, i + 5));
    }
    i += 2 + length;
  }
  return std::nullopt;
}

std::vector<double> numbers(std::string_view text) {
  std::vector<double> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '\t' ||
                               text[i] == '\n' || text[i] == '\r')) {
      ++i;
    }
    if (i >= text.size())
      break;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    // One unreadable entry empties the list, so a damaged viewBox falls back to width and height
    // instead of being read in part.
    if (ec != std::errc())
      return {};
    out.push_back(value);
    i = std::size_t(end - text.data());
  }
  return out;
}

/// "120", "120px", "3.5in": the leading number; percentages and other text give nothing.
std::optional<double> lengthNumber(std::string_view text) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || value <= 0)
    return std::nullopt;
  if (std::string_view(end, std::size_t(text.data() + text.size() - end)).starts_with("%")) {
    return std::nullopt;
  }
  return value;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  // `from` must not be empty: the search would stay at the same place for ever.
  for (std::size_t hit; (hit = text.find(from, at)) != std::string_view::npos;
       at = hit + from.size()) {
    out.append(text.substr(at, hit - at));
    out.append(to);
  }
  out.append(text.substr(at));
  return out;
}

} // namespace

std::optional<RasterInfo> sniffRaster(std::string_view b) {
  // 24 bytes reach through the four-byte width at 16 and the four-byte height at 20.
  if (b.size() >= 24 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8) &&
      b.substr(12, 4) == "IHDR") {
    return sized("png", "image/png", bigEndian32(b, 16), bigEndian32(b, 20));
  }
  if (b.size() >= 4 && std::uint8_t(b[0]) == 0xFF && std::uint8_t(b[1]) == 0xD8)
    return sniffJpeg(b);
  if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) {
    const auto w = std::uint32_t(std::uint8_t(b[6])) | (std::uint32_t(std::uint8_t(b[7])) << 8);
    const auto h = std::uint32_t(std::uint8_t(b[8])) | (std::uint32_t(std::uint8_t(b[9])) << 8);
    return sized("gif", "image/gif", w, h);
  }
  return std::nullopt;
}

double svgAspectRatio(std::string_view svg) {
  pugi::xml_document doc;
  if (!doc.load_buffer(svg.data(), svg.size(), pugi::parse_default & ~pugi::parse_doctype))
    return 1.0;
  pugi::xml_node root = doc.document_element();
  const std::vector<double> box = numbers(root.attribute("viewBox").as_string());
  if (box.size() == 4 && box[2] > 0 && box[3] > 0)
    return box[2] / box[3];
  auto w = lengthNumber(root.attribute("width").as_string());
  auto h = lengthNumber(root.attribute("height").as_string());
  if (w && h)
    return *w / *h;
  return 1.0;
}

Result<std::string> rasterizeOrnamentSvg(std::string_view svg, const SvgRasterizer& rasterizer) {
  if (!rasterizer)
    return Error{"unsupported", "No SVG renderer is available.", {}};
  constexpr double kLongSide = 300;
  const double ratio = svgAspectRatio(svg);
  // A ratio of 2 asks for 300 wide, which comes out 150 high; a ratio of 0.5 asks for 150 wide and
  // 300 high. Very narrow drawings still get one pixel.
  const int width = ratio >= 1 ? int(kLongSide) : std::max(1, int(std::lround(kLongSide * ratio)));
  return rasterizer(replaceAll(svg, "currentColor", "black"), width);
}

} // namespace folio::exporting
