#pragma once
// The PDF back end: the book record's ornament pictures as files of the compile environment,
// the Typst document, the compile against the font set, and an atomic write of the result.

#include "base/result.h"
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

/// A PDF written to its file, and what the author should know about it.
struct WrittenPdf {
  /// Catalogue family → the shipped face standing in for it.
  std::vector<std::pair<std::string, std::string>> substitutions;
  /// Sentences for the author about a PDF that was written: characters no face sets.
  std::vector<std::string> warnings;
  /// With `PdfExportOptions::pageText`: what each page shows, from the layout the PDF holds.
  std::vector<std::string> pageTexts;
};

struct PdfExportOptions {
  /// Keep each page's visible text, to check the PDF against the book without reading it back.
  bool pageText = false;
};

/// The PDF of `book` in memory, with what the author should know about it.
struct TypesetPdf {
  std::string pdf;
  std::vector<std::pair<std::string, std::string>> substitutions;
  std::vector<std::string> warnings;
  std::vector<std::string> pageTexts;
};
Result<TypesetPdf> typesetPdf(BookData book, PdfExportOptions options = {});

/// The output check every PDF export makes before typesetting: an absolute path in an existing
/// folder (a mistyped path must not grow folders). Empty when it passes.
std::string checkPdfOutput(const std::filesystem::path& outputPath);

/// Typesets `book` and writes the PDF to `outputPath` (absolute; its folder must exist). The
/// file is replaced atomically, so a failed export leaves an earlier file as it was.
Result<WrittenPdf> exportPdf(BookData book, const std::filesystem::path& outputPath,
                             PdfExportOptions options = {});

/// The warning for characters no face sets, naming the units of `book` that hold them; empty
/// when `missingCharacters` is.
std::string missingCharactersWarning(const BookData& book, std::string_view missingCharacters);

} // namespace folio::exporting
