#include "export/docx_export.h"

#include "export/export_pipeline.h"

namespace folio::exporting {

DocxExportResult exportDocx(const BookData& book, std::string_view outputPath) {
  ExportRequest request{"docx", {}, std::filesystem::path(outputPath), false};
  ExportOutcome outcome = runExportOfBook(book, request);
  if (!outcome.ok())
    return {outcome.failure.message, std::move(outcome.failure.warnings)};
  return {{}, std::move(outcome.report->warnings)};
}

} // namespace folio::exporting
