/*
 * Exports an already built book by running the export pipeline with the "docx" format, handing
 * back its warnings or its error.
 */
#include "export/docx_export.h"

#include "export/export_pipeline.h"

namespace folio::exporting {

Result<std::vector<std::string>> exportDocx(const BookData& book, std::string_view outputPath) {
  ExportRequest request{"docx", {}, std::filesystem::path(outputPath), false};
  Result<ExportReport> outcome = runExportOfBook(book, request);
  if (!outcome)
    return outcome.error();
  return std::move(outcome.value().warnings);
}

} // namespace folio::exporting
