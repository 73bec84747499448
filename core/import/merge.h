#pragma once
// Joining the per-file import data into one book: sections in reading order, numbered
// chapters in number order, location-and-date headings folded into scenes, chapter and part
// titles without their numbers, special chapters at the ends, and a suggested title.

#include "storage/project_create.h"

#include <vector>

namespace folio::importing {

storage::ImportData mergeImportData(std::vector<storage::ImportData> files);

} // namespace folio::importing
