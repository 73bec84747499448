#pragma once
// The Word export of a built book record on its own, for callers that hold a record: the
// pictures come from the record (the builder read them), SVG ornaments are drawn by the
// typesetter's renderer, and the file is replaced atomically.

#include "base/result.h"
#include "export/book_data.h"

#include <string>
#include <string_view>
#include <vector>

namespace folio::exporting {

/// Generates the document and writes it to `outputPath`, an absolute path whose folder exists,
/// through the export pipeline (so under its one export slot); answers the export's warnings.
Result<std::vector<std::string>> exportDocx(const BookData& book, std::string_view outputPath);

} // namespace folio::exporting
