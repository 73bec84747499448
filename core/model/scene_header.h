#pragma once
// The header lines shown above a scene in previews and exports: title, location and in-story
// time, in the project's order and visibility.

#include "model/records.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::model {

enum class HeaderField { Title, Location, Timeline, Date };

/// "title", "location", "timeline", "date".
const char* headerFieldName(HeaderField field);
std::optional<HeaderField> parseHeaderField(std::string_view name);

/// Title, location, date, timeline.
const std::vector<HeaderField>& defaultHeaderOrder();

using HeaderVisibility = std::map<HeaderField, bool>;

/// The project's order (unknown names skipped, repeats dropped), else the default.
std::vector<HeaderField>
getEffectiveHeaderOrder(const std::optional<std::vector<std::string>>& projectOrder);
/// The project's visibility (fields it does not mention stay visible), else all visible.
HeaderVisibility
getEffectiveHeaderVisibility(const std::optional<std::map<std::string, bool>>& projectVisibility);

struct HeaderLine {
  HeaderField field;
  std::string value;

  bool operator==(const HeaderLine&) const = default;
};

/// Looks up a location's name by id.
using LocationNames = std::function<std::optional<std::string>(std::string_view locationId)>;

/// The visible lines of a scene in effective order: its own title; its location's name, else
/// the inherited location's; its timeline label and date, else the inherited ones. Empty
/// values are skipped; each value passes through toTitleCase.
std::vector<HeaderLine> resolveSceneHeaderLines(const Scene& scene,
                                                const std::vector<Scene>& scenes,
                                                const LocationNames& locationNames,
                                                const std::vector<HeaderField>& order,
                                                const HeaderVisibility& visibility);

/// The lines without those the scene's own `headerVisibility` hides.
std::vector<HeaderLine> dropHiddenHeaderLines(std::vector<HeaderLine> lines, const Scene& scene);

/// For every scene but the first of a chapter (`previous` holds the previous scene's lines):
/// location, timeline and date lines equal to the previous scene's are dropped. Title lines
/// stay.
std::vector<HeaderLine> deduplicateHeaderLines(const std::vector<HeaderLine>& current,
                                               const std::vector<HeaderLine>* previous);

/// A value written all in capitals or all in lower case becomes title case (a capital at the
/// start and after white space, "-", en dash, em dash or "/"); mixed case stays as written.
std::string toTitleCase(std::string_view value);

} // namespace folio::model
