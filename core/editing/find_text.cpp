/*
 * Prepares document runs and metadata strings for searching in NFC and leads each hit back to the
 * stored bytes and UTF-16 offsets. Normalising leaves a run without anchors when its text is
 * already NFC; otherwise it builds a sorted anchor table, which the offset lookups search. The
 * offsets returned count from the start of the run, not of the block.
 */
#include "editing/find_text.h"

#include "content/utf8.h"
#include "editing/find_pattern.h"
#include "editing/text_runs.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace folio::editing {
namespace {

std::uint8_t flagsOf(const content::MarkSet& marks) {
  std::uint8_t flags = 0;
  for (const content::Mark& mark : marks) {
    if (mark.type == content::MarkType::Bold)
      flags |= kFormatBold;
    else if (mark.type == content::MarkType::Italic)
      flags |= kFormatItalic;
    else if (mark.type == content::MarkType::Underline)
      flags |= kFormatUnderline;
  }
  return flags;
}

/// Fills `run.nfc` and, when normalisation changes the text, `run.anchors`.
void normalise(SearchRun& run) {
  run.nfc = toNfc(run.original);
  if (run.nfc == run.original)
    return;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) {
    // The searched text must equal the stored text here, because an empty anchor table means that
    // offsets map one to one.
    run.nfc = run.original;
    return;
  }
  // Normalising each stretch between boundaries gives the normal form of the whole, and the
  // stretches tell where every output byte came from.
  std::string out;
  std::size_t i = 0;
  const std::string_view text = run.original;
  while (i < text.size()) {
    const std::size_t start = i;
    // The first character is taken without a boundary test, so a stretch is never empty and the
    // loop advances even when the text opens with a combining mark.
    content::utf8::next(text, i);
    while (i < text.size()) {
      std::size_t peek = i;
      const char32_t cp = content::utf8::next(text, peek);
      if (nfc->hasBoundaryBefore(static_cast<UChar32>(cp)))
        break;
      i = peek;
    }
    const std::string_view piece = text.substr(start, i - start);
    std::string normal = toNfc(piece);
    // For "a", "e" plus a combining acute, "b", the stored stretches start at bytes 0, 1 and 4 and
    // the NFC ones at 0, 1 and 3; only the middle one has `same` false.
    run.anchors.push_back({out.size(), start, normal == piece});
    out += normal;
  }
  // The closing anchor maps the end of the NFC text to the end of the stored text and gives the
  // last stretch an end to return.
  run.anchors.push_back({out.size(), text.size(), true});
  run.nfc = std::move(out);
}

} // namespace

std::size_t SearchRun::originalByte(std::size_t nfcByte, bool isEnd) const {
  if (anchors.empty())
    return nfcByte;
  auto it = std::upper_bound(anchors.begin(), anchors.end(), nfcByte,
                             [](std::size_t b, const Anchor& a) { return b < a.nfcByte; });
  if (it == anchors.begin())
    return 0;
  const Anchor& anchor = *std::prev(it);
  if (nfcByte == anchor.nfcByte)
    return anchor.originalByte;
  if (anchor.same)
    return anchor.originalByte + (nfcByte - anchor.nfcByte);
  // In the example above, NFC byte 2 lies inside the composed letter: it maps to stored byte 1 as
  // a start and to 4 as an end.
  if (isEnd && it != anchors.end())
    return it->originalByte;
  return anchor.originalByte;
}

std::size_t SearchRun::offset16(std::size_t nfcByte, bool isEnd) const {
  const std::size_t byte = std::min(originalByte(nfcByte, isEnd), original.size());
  return utf16Length(std::string_view(original).substr(0, byte));
}

std::uint8_t SearchRun::formatsOver(std::size_t from16, std::size_t to16) const {
  // 0xFF means that no piece has overlapped yet, and it becomes 0 at the end. Bold followed by
  // bold italic leaves only bold.
  std::uint8_t all = 0xFF;
  for (std::size_t k = 0; k < formats.size(); ++k) {
    const std::size_t start = formats[k].first;
    const std::size_t end = k + 1 < formats.size() ? formats[k + 1].first : SIZE_MAX;
    if (end <= from16 || start >= to16)
      continue;
    all &= formats[k].second;
  }
  return all == 0xFF ? 0 : all;
}

SearchableText searchableText(const content::Document& document) {
  SearchableText out;
  for (TextRun& run : collectRuns(document)) {
    SearchRun s;
    s.block = run.block;
    s.run = run.run;
    s.start16 = run.start16;
    s.original = std::move(run.text);
    for (const RunPiece& piece : run.pieces)
      s.formats.emplace_back(piece.start16, flagsOf(piece.marks));
    normalise(s);
    out.runs.push_back(std::move(s));
  }
  return out;
}

SearchRun plainRun(std::string_view text) {
  SearchRun run;
  run.original = content::utf8::isValid(text) ? std::string(text) : content::utf8::sanitize(text);
  run.formats.emplace_back(0, 0);
  normalise(run);
  return run;
}

// An offset inside a surrogate pair moves on to the next character, and one past the end becomes
// the end of the text.
std::string sliceUtf16(std::string_view text, std::size_t from16, std::size_t to16) {
  std::size_t i = 0;
  std::size_t at16 = 0;
  std::size_t fromByte = text.size();
  std::size_t toByte = text.size();
  while (i < text.size()) {
    if (at16 >= from16 && fromByte == text.size())
      fromByte = i;
    if (at16 >= to16) {
      toByte = i;
      break;
    }
    const char32_t cp = content::utf8::next(text, i);
    at16 += cp >= 0x10000 ? 2 : 1;
  }
  if (fromByte > toByte)
    return {};
  return std::string(text.substr(fromByte, toByte - fromByte));
}

} // namespace folio::editing
