#pragma once
// The book as a Word document laid out for print: the trim size as the page, the print
// variant of every style target as named paragraph styles (so an author can restyle the
// document in a word processor and a re-import finds its structure), a title page, part and
// chapter openings with their ornaments, scene headers and breaks, the opening-paragraph
// treatment and running headers and footers.
//
// The same record always gives the same bytes: no dates are written and ZIP entry times are
// fixed.

#include "base/result.h"
#include "export/book_data.h"
#include "export/docx_media.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace folio::exporting {

struct DocxOptions {
  /// Draws SVG ornaments as PNG. Without one, SVG ornaments are drawn by their preview text.
  SvgRasterizer rasterizeSvg;
};

struct DocxDocument {
  std::string bytes;
  /// Pictures and ornaments that could not be drawn as pictures (their text stands in).
  std::vector<std::string> warnings;
};

/// The document, or one sentence for the author saying why there is none.
Result<DocxDocument> generateDocx(const BookData& book, const DocxOptions& options = {});

/// "My Book: Part 2" → "My-Book-Part-2.docx"; "Untitled.docx" when nothing usable is left.
std::string docxFileNameFor(std::string_view title);

/// The page of a trim size in twips: "6x9" (two decimals joined by x, any case, spaces
/// allowed), "a5", "us-letter"; anything else 5.5 × 8.5 in.
struct PageSize {
  int width = 0;
  int height = 0;
};
PageSize pageSizeForTrim(std::string_view trimSize);

} // namespace folio::exporting
