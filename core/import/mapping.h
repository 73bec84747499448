#pragma once
// Turning one file's parsed structure into project records: content fragments, word counts,
// scene titles, dates and locations found in scene openings, and the author and subtitle of a
// title page.

#include "import/structure.h"
#include "storage/project_create.h"

#include <optional>
#include <string>
#include <string_view>

namespace folio::importing {

struct SceneMetadata {
  std::string title;
  std::optional<std::string> timelineDate;
  std::optional<std::string> locationName; // `_locationName`
  std::string cleanedContent;
};

/// Reads a title, a date, a location and a time note from the first lines of a scene and
/// removes those lines; the opening capitals of what remains become sentence case.
SceneMetadata detectSceneMetadata(std::string_view sceneText, Format format);

/// The line when it is a date ("January 15, 1952", "Spring 1944", "1983" …), else nothing.
std::optional<std::string> matchDateLine(std::string_view line);

struct LocationDate {
  std::string location;
  std::string date;
};

/// "GILMER, TEXAS - JANUARY 1983" (or the date first).
std::optional<LocationDate> matchLocationDateLine(std::string_view line);

/// Markdown through the Markdown reader, plain text as one paragraph per block; inline styles
/// removed.
std::string textToHtml(std::string_view text, Format format);

/// Author and subtitle from a title page's text.
struct TitlePageCredits {
  std::optional<std::string> author;
  std::optional<std::string> subtitle;
};
TitlePageCredits readTitlePageCredits(std::string_view text);

/// Front-matter types whose text is shown as laid out (no sentence-case conversion, no
/// flattening of headings and quotations).
bool isDisplayPage(std::string_view sectionType);

/// One file's records. Every record gets `timestamp`.
storage::ImportData mapToProjectData(const ParsedStructure& structure, Format format,
                                     const std::string& timestamp);

} // namespace folio::importing
