#pragma once
// The Word export of a built book record: the pictures its scenes place read from the project
// folder, SVG ornaments drawn by the typesetter's renderer, and an atomic write of the file.

#include "export/book_data.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace folio::exporting {
/// The bytes of every picture the book's scenes and sections place, by the project path their
/// nodes carry. Paths that leave the project, addresses on the network and files that cannot
/// be read are left out with a warning each (the document then shows the alternative text).
std::map<std::string, std::string, std::less<>> readBookImages(const BookData& book,
                                                               const std::filesystem::path& projectDir,
                                                               std::vector<std::string>& warnings);

struct DocxExportResult {
  /// Empty on success; otherwise the sentence for the author.
  std::string error;
  std::vector<std::string> warnings;

  bool ok() const { return error.empty(); }
};

/// Generates the document (SVG ornaments drawn by the typesetter's renderer) and writes it to
/// `outputPath`, an absolute path whose folder exists. The file is replaced atomically.
DocxExportResult exportDocx(const BookData& book, const std::filesystem::path& projectDir,
                            std::string_view outputPath);

} // namespace folio::exporting
