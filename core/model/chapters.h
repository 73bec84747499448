#pragma once
// Chapter types, chapter numbering and every visible chapter and part label. These are the
// one source of "Chapter 3", "Prologue", "Part Two" across views and exports.

#include "model/labels.h"
#include "model/records.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::model {

/// "chapter" (the numbered kind) and the named kinds, in menu order.
const std::vector<std::string>& chapterTypes();

/// True for a missing (empty) type and for "chapter".
bool isNumberedType(std::string_view chapterType);

/// The label of a named type ("Prologue"), or nothing for "chapter" and unknown types.
std::optional<std::string> chapterTypeLabel(std::string_view chapterType);
/// The short label of a named type ("Pro."), or nothing.
std::optional<std::string> chapterTypeShortLabel(std::string_view chapterType);

/// 1-based position of the chapter among the numbered chapters of the ordered list, across
/// parts; -1 when it is of another type or not in the list.
int getNumberedIndex(const std::vector<Chapter>& chapters, std::string_view chapterId);

/// "Chapter 3" for a numbered chapter; otherwise the type's label, or the chapter label when
/// the type has none.
std::string getChapterLabel(const Chapter& chapter, int numberedIndex,
                            const ResolvedLabels& labels);
/// "Chapter 3" (the label, or "Chapter" when empty) for a numbered chapter; otherwise the
/// type's short label, or the raw type.
std::string getChapterShortLabel(const Chapter& chapter, int numberedIndex,
                                 const ResolvedLabels& labels);
/// The label, then ": " and the title when there is one ("Chapter 3: The Dark Forest").
std::string getChapterHeading(const Chapter& chapter, int numberedIndex,
                              const ResolvedLabels& labels);

/// Styles: "arabic" (also any unknown style), "romanUpper", "romanLower", "spelledOut",
/// "ordinal", "none".
std::string formatChapterNumber(int index, std::string_view style);

/// How a chapter or part heading is composed (a style setting of the book design).
struct HeadingConfig {
  std::string numberingStyle = "arabic";
  bool showLabel = true;
  bool showNumber = true;
  bool showTitle = true;
  std::string separator = ":";
  std::string layout = "inline";
  std::string numberPrefix;
  std::string numberSuffix;
  std::string titlePage = "off";

  /// The defaults of part headings: spelled-out numbers, no separator, stacked.
  static HeadingConfig forParts();
};

/// Reads a stored configuration object over `defaults`; keys of the wrong type are ignored.
HeadingConfig headingConfigFromJson(const nlohmann::json& json, HeadingConfig defaults = {});

struct StructuredHeading {
  std::string label;
  std::string title;
  std::string layout;
  std::string separator;
  std::optional<std::string> titlePage; // chapters only

  bool operator==(const StructuredHeading&) const = default;
};

StructuredHeading getStructuredHeading(const Chapter& chapter, int numberedIndex,
                                       const ResolvedLabels& labels,
                                       const HeadingConfig& config = {});
StructuredHeading getStructuredPartHeading(const Part& part, int partIndex,
                                           const ResolvedLabels& labels,
                                           const HeadingConfig& config = HeadingConfig::forParts());

/// Label and title on one line: "Chapter One: The Storm"; either alone when the other is
/// empty; a single space joins them when the separator is empty.
std::string composeInlineHeading(std::string_view label, std::string_view title,
                                 std::string_view separator);

} // namespace folio::model
