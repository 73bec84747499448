#pragma once
// The generated manuscript as a book record, with styles that turn on every treatment the Typst
// generator writes per chapter (drop cap, small capitals, scene headers, ornaments, running
// heads), for the generator and compile benchmarks.

#include "export/book_data.h"
#include "manuscript_generator.h"

#include <optional>

namespace folio::bench {

struct GeneratedBookOptions {
  /// The drop cap's height in lines; the style's default when empty.
  std::optional<int> dropCapLines;
  /// In every fifth chapter, the first scene becomes one paragraph and the second one quotation
  /// signed by its writer (a letter of several pages).
  bool letters = false;
};

exporting::BookData generatedBook(const GeneratedManuscript& manuscript,
                                  const GeneratedBookOptions& options = {});

} // namespace folio::bench
