#pragma once
// Whether an exported file still holds every word of the book, in order.
//
// Both sides are cut into words the same way: ICU word boundaries, one form for apostrophes and
// quotation marks, NFKC with case folding. The export's words are then aligned with the book's
// by the O(ND) diff, so words the format adds (running heads, page numbers, labels, list
// numbers) cost nothing and a lost word is found where it was lost. Two quirks of print are
// mended before a word counts as lost: a word broken at a line end, or a drop-cap letter set
// apart from the rest of its word, joins up again. Right-to-left text compares as a multiset per
// paragraph, because text extracted from a page may give its words in visual order (and each
// word by its letters, since a ligature's letters may come back in either order).

#include "export/book_words.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace folio::exporting {

/// One run of consecutive lost words.
struct WordLoss {
  /// The unit (chapter, section, part) the words belong to.
  std::string unit;
  std::size_t count = 0;
  /// The first lost words as the author wrote them, then the words after them, ten in all.
  std::string words;
  /// Up to ten words before the loss and ten after, with the lost ones in [brackets].
  std::string context;
};

struct WordCheck {
  std::size_t bookWords = 0;
  std::size_t missing = 0;
  /// In book order.
  std::vector<WordLoss> losses;

  bool complete() const { return missing == 0; }
};

/// Compares the words of `units` with the words of `exported` (the text read back from the
/// file; line breaks matter only for rejoining broken words).
WordCheck checkWords(const std::vector<WordUnit>& units, std::string_view exported);

/// The comparable forms of the words of `text`, in order.
std::vector<std::string> comparableWords(std::string_view text);

/// "Every one of the book's {n} words is in the {format}." or "The {format} is missing {m} of the
/// book's {n} words. First missing, in "{unit}": "{words}". The file was written."
std::string describeWordCheck(const WordCheck& check, std::string_view format);

} // namespace folio::exporting
