#pragma once
// The words of a book as every export must print them: what the author wrote and the headings
// the book builder composed, in reading order, grouped by the chapter (or section, or part page)
// they belong to so a loss can be named where it happened.
//
// Words that only some formats add (running heads, page numbers, section labels, "Scene N",
// list numbers, the book's own title page) are left out: the comparison allows added words, so
// leaving them out keeps one list of book words right for every format.

#include "export/book_data.h"

#include <string>
#include <vector>

namespace folio::exporting {

struct WordUnit {
  /// How the author knows it: the chapter's composed title, the section's label, the part's title.
  std::string name;
  /// Each paragraph's plain text (headings and header lines are paragraphs too).
  std::vector<std::string> paragraphs;
};

/// Front matter, then the chapters with each part's heading before its first chapter, then back
/// matter: the order in which every exporter lays the book out.
std::vector<WordUnit> bookWords(const BookData& book);

/// The names of the units whose text holds `character` (one UTF-8 character), in book order.
std::vector<std::string> unitsContaining(const std::vector<WordUnit>& units,
                                         std::string_view character);

} // namespace folio::exporting
