#pragma once
// The PDF back end: the book record's ornament pictures as files of the compile environment,
// the Typst document, the compile against the font set, and an atomic write of the result.

#include "export/book_data.h"

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace folio::exporting {

/// The environment files for the ornaments with image bytes: "ornament-{id}.{kind}", the kind
/// detected from the bytes. Each entry's `imageExt` becomes that kind, so the document names
/// the file that exists whatever extension the record carried.
std::map<std::string, std::string> ornamentFiles(BookData& book);

struct PdfExportResult {
  /// Empty on success; otherwise the sentence for the author.
  std::string error;
  /// Catalogue family → the shipped face standing in for it.
  std::vector<std::pair<std::string, std::string>> substitutions;

  bool ok() const { return error.empty(); }
};

/// Typesets `book` and writes the PDF to `outputPath` (absolute; its folder must exist). The
/// file is replaced atomically, so a failed export leaves an earlier file as it was.
PdfExportResult exportPdf(BookData book, const std::filesystem::path& outputPath);

} // namespace folio::exporting
