/*
 * Turns text into a short base-36 string by feeding its UTF-16 code units, one at a time, through
 * step().
 */
#include "ai/rewrite/content_hash.h"

#include "content/utf8.h"

#include <cstdint>

namespace folio::ai::rewrite {

namespace {

std::uint32_t step(std::uint32_t h, std::uint16_t unit) {
  // The sign affects the result: read as unsigned, the product could be twice as large and would
  // be rounded at a different bit.
  const auto mixed = static_cast<std::int32_t>(h ^ unit);
  // Exact in an int64, but the stored format rounds the product to a double first.
  const double product = static_cast<double>(mixed) * 16777619.0;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(product));
}

} // namespace

std::string contentHash(std::string_view utf8Text) {
  const std::string valid =
      content::utf8::isValid(utf8Text) ? std::string(utf8Text) : content::utf8::sanitize(utf8Text);
  // Also the whole hash of an empty text, written "ztntfp".
  std::uint32_t h = 2166136261u;
  std::size_t i = 0;
  while (i < valid.size()) {
    const char32_t cp = content::utf8::next(valid, i);
    // Hashed as a surrogate pair: U+1F600 goes in as D83D, then DE00.
    if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      h = step(h, static_cast<std::uint16_t>(0xD800 + (v >> 10)));
      h = step(h, static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      h = step(h, static_cast<std::uint16_t>(cp));
    }
  }
  // The loop below would leave zero as an empty string.
  if (h == 0)
    return "0";
  std::string out;
  while (h) {
    out.insert(out.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[h % 36]);
    h /= 36;
  }
  return out;
}

} // namespace folio::ai::rewrite
