#pragma once
// The EPUB 3 writer: the book record as an OCF container built in memory. Content documents
// are written by walking the content tree through the XML writer, so every document is
// well-formed XHTML and every author value is escaped. Everything the book refers to (style
// sheet, ornament pictures, scene images, cover) is packed inside; nothing points outside.

#include "base/result.h"
#include "export/book_data.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace folio::exporting {

struct EpubOptions {
  /// The approved cover as PNG bytes; absent: no cover.
  std::optional<std::string> coverPng;
  /// Targets on which the author set the font family themselves.
  std::set<std::string, std::less<>> fontFamilyOverrides;
  /// The export's moment (milliseconds since the epoch, UTC), for the date and the copyright
  /// year; nothing: the clock.
  std::optional<std::int64_t> nowMilliseconds;
  /// Called once per document written: current (from 1), total, label.
  std::function<void(int, int, const std::string&)> progress;
};

struct EpubBook {
  /// The ZIP bytes.
  std::string bytes;
  /// What was left out (unreadable pictures, unsupported formats), one sentence each.
  std::vector<std::string> warnings;
};

/// Never throws for a bad book or a ZIP failure (the error says why); an exception thrown by the
/// progress callback (a cancellation) passes through.
Result<EpubBook> writeEpub(const BookData& book, const EpubOptions& options);

/// "urn:uuid:" and the content fingerprint grouped 8-4-4-4-12: unchanged content keeps its
/// identifier.
std::string epubIdentifier(const BookData& book);

/// The offered file name: the title in lower case, runs of other characters than a–z and 0–9
/// as one hyphen, no hyphen at either end, then ".epub" ("book.epub" when nothing is left).
std::string epubFileNameFor(std::string_view title);

/// Builds the EPUB and writes it atomically to `outputPath`; answers the book's warnings.
/// Nothing is written on failure.
Result<std::vector<std::string>> exportEpub(const BookData& book, const EpubOptions& options,
                                            const std::filesystem::path& outputPath);

} // namespace folio::exporting
