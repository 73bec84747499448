#pragma once
// Style values of the book record read as Word units: fonts, half-points, twips and text
// transforms. Kept apart from the document builder so the conversions can be checked alone.

#include "export/book_data.h"

#include <optional>
#include <string>
#include <string_view>

namespace folio::exporting::docx {

/// The first family of a font list without quotes; the generic families become Georgia, Arial
/// and Courier New. Empty for no list.
std::string firstFontFamily(std::string_view fontList);

/// "bold" or a numeric weight of at least `threshold`.
bool isBoldWeight(std::string_view weight, int threshold = 700);

/// A stored length in twips: points × 20, em × `emPoints` × 20, inches × 1440, pixels × 15,
/// a bare number as points. Nothing for text that is no length.
std::optional<int> lengthTwips(std::string_view value, double emPoints);

/// A font size in points: "14pt", or em relative to `emPoints`.
std::optional<double> fontSizePoints(std::string_view value, double emPoints);

/// Letter spacing in twips: em × the target's size in points × 20, else points × 20.
int letterSpacingTwips(std::string_view value, double targetPoints);

/// "uppercase", "lowercase" and "capitalize" (the first letter of every word) applied to the
/// text; any other transform leaves it unchanged.
std::string applyTextTransform(std::string_view text, std::string_view transform);

/// Text safe for an XML document: ill-formed UTF-8 replaced, characters XML 1.0 forbids
/// (control characters other than tab, line feed and carriage return; U+FFFE, U+FFFF) removed.
std::string xmlSafe(std::string_view text);

/// Bytes of `text` (without leading white space) that the opening capitals cover: "firstWord"
/// the characters before the first white space; "firstNWords" through the N-th word;
/// "firstPhrase" (any other scope) the text before the first comma, semicolon, colon or em
/// dash, or through the first full stop, exclamation or question mark followed by white space
/// or the end, whichever comes first; the whole text when there is neither.
std::size_t capitalsLength(std::string_view text, std::string_view scope, int wordCount);

/// Reads a style: nullopt for a missing target, group or property.
struct StyleReader {
  const ResolvedStyle* style = nullptr;

  std::optional<std::string> str(std::string_view group, std::string_view property) const;
  std::optional<double> num(std::string_view group, std::string_view property) const;
  std::optional<bool> flag(std::string_view group, std::string_view property) const;

private:
  const Json* value(std::string_view group, std::string_view property) const;
};
StyleReader styleOf(const BookData& book, std::string_view target);

} // namespace folio::exporting::docx
