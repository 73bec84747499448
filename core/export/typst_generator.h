#pragma once
// The book record as Typst 0.13 source: a pure function, no file access. Ornament images are
// referred to as "ornament-{id}.{imageExt}"; the caller places those files (from
// `OrnamentData::imageData`) beside the document before compiling.

#include "export/book_data.h"

#include <string>

namespace folio::exporting {

std::string generateTypstDocument(const BookData& book);

} // namespace folio::exporting
