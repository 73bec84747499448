#include "export/docx_export.h"

#include "export/export_pipeline.h"

namespace folio::exporting {

Result<std::vector<std::string>> exportDocx(const BookData& book, std::string_view outputPath) {
  ExportRequest request{"docx", {}, std::filesystem::path(outputPath), false};
  ExportOutcome outcome = runExportOfBook(book, request);
  if (!outcome.ok())
    return Error{outcome.failure.code, outcome.failure.message, {}};
  return std::move(outcome.report->warnings);
}

} // namespace folio::exporting
