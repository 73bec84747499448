#pragma once
// The searchable text of one unit (a scene, a section, a metadata field): each run's text in
// NFC, and the way back from an NFC offset to the stored text's bytes and to the editor's
// UTF-16 positions. Built once per content and kept until the content changes.

#include "content/node.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folio::editing {

enum FormatFlag : std::uint8_t {
  kFormatBold = 1,
  kFormatItalic = 2,
  kFormatUnderline = 4,
};

struct SearchRun {
  int block = 0;
  int run = 0;
  std::size_t start16 = 0; // the run's offset in its block
  std::string original;    // as stored
  std::string nfc;         // what is searched
  /// Where NFC and stored text differ: one entry per stretch between normalisation
  /// boundaries, with `same` telling whether that stretch came through unchanged.
  struct Anchor {
    std::size_t nfcByte = 0;
    std::size_t originalByte = 0;
    bool same = true;
  };
  std::vector<Anchor> anchors; // empty when nfc == original
  /// The formatting of each piece: its UTF-16 start in the run and its flags.
  std::vector<std::pair<std::size_t, std::uint8_t>> formats;

  /// The stored text's byte for an NFC byte offset; an offset inside a stretch that
  /// normalisation changed goes to the stretch's start, or its end when `isEnd`.
  std::size_t originalByte(std::size_t nfcByte, bool isEnd) const;
  /// The UTF-16 offset inside the run for an NFC byte offset.
  std::size_t offset16(std::size_t nfcByte, bool isEnd) const;
  /// The flags every character of [from16, to16) carries.
  std::uint8_t formatsOver(std::size_t from16, std::size_t to16) const;
};

struct SearchableText {
  std::vector<SearchRun> runs;
};

SearchableText searchableText(const content::Document& document);

/// A metadata field as one run without formatting.
SearchRun plainRun(std::string_view text);

/// The part of valid UTF-8 `text` between two UTF-16 offsets.
std::string sliceUtf16(std::string_view text, std::size_t from16, std::size_t to16);

} // namespace folio::editing
