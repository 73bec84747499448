#pragma once
// Whole-word replacement inside a content fragment. Matching runs over the text of the content
// tree, never over markup, so tags and attributes cannot be hit and the replacement is always
// inserted as text.

#include "editing/text_runs.h"

#include <string>
#include <string_view>

namespace folio::editing {

struct WordReplacement {
  std::string html; // the fragment after replacement; the input unchanged when count is 0
  int count = 0;
};

/// Replaces every case-sensitive, literal occurrence of `needle` that stands as a whole word
/// in the text of `html` by `replacement`. A word edge of the needle may not touch a word
/// character of the text (letters and digits of any script, combining marks, "_"); edges
/// that are not word characters themselves ("Mr." ending in a dot) need no boundary.
/// Occurrences may run across formatting ("c<b>at</b>"); the replacement then carries every
/// mark the occurrence carried, so no link or comment anchor is lost. Line breaks, images and
/// ornaments separate text. Both sides are compared in NFC, and an occurrence starts and ends
/// between grapheme clusters. An empty needle replaces nothing. Both strings must be valid
/// UTF-8 (checked by the caller).
WordReplacement replaceWholeWordInHtml(std::string_view html, std::string_view needle,
                                       std::string_view replacement);

} // namespace folio::editing
