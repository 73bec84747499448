#pragma once
// Ornament definitions: the record behind every ornament id, with the fixed lists of
// categories, genres and one-click presets.

#include "base/result.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::design {

using Json = nlohmann::json;

struct OrnamentDefinition {
  std::string id;
  std::string name;
  /// "unicode", "textPattern", "svg" or "image".
  std::string type;
  /// The text, the SVG markup, or the image's project-relative path. Absent for generated
  /// library ornaments, whose markup is loaded on demand.
  std::optional<std::string> value;
  std::string previewText;
  std::vector<std::string> tags;
  std::vector<std::string> genre;
  std::optional<double> defaultSize;
  std::optional<std::string> defaultSpacingAbove;
  std::optional<std::string> defaultSpacingBelow;
  /// Global image ornaments only: where the copy lives in the application data folder.
  std::optional<std::string> globalPath;
  /// Keys this version does not know, written back unchanged.
  Json extra = Json::object();

  bool operator==(const OrnamentDefinition&) const = default;
};

inline bool isImageOrnament(const OrnamentDefinition& o) { return o.type == "image"; }
/// An svg definition without markup: a generated-library entry, read from its file on demand.
inline bool isLazyLoadOrnament(const OrnamentDefinition& o) { return o.type == "svg" && !o.value; }

/// Reads one definition. A legacy `category` is folded into the tags (first, unless present)
/// and dropped.
Result<OrnamentDefinition> ornamentFromJson(const Json& json);
Json ornamentToJson(const OrnamentDefinition& ornament);

struct OrnamentList {
  std::vector<OrnamentDefinition> ornaments;
  /// Why each entry that is not an ornament record was left out, one sentence each.
  std::vector<std::string> skipped;
};

/// Reads a stored list (`customOrnaments`, `globalOrnaments`), leaving out entries that are not
/// ornament records.
OrnamentList readOrnamentList(const Json& json);
/// The ornaments of `readOrnamentList`, for callers that need not say what was left out.
std::vector<OrnamentDefinition> ornamentListFromJson(const Json& json);
Json ornamentListToJson(const std::vector<OrnamentDefinition>& list);

/// True for an id that may name an ornament and a file: 1 to 100 characters of A-Z, a-z, 0-9,
/// "_" and "-".
bool isValidOrnamentId(std::string_view id);

struct Labelled {
  std::string_view id;
  std::string_view label;
};

/// The categories, in display order.
const std::vector<Labelled>& ornamentCategories();
bool isOrnamentCategory(std::string_view id);
/// The genres, in display order.
const std::vector<Labelled>& ornamentGenres();

/// One assignment of a preset: a style target, an ornamentation property and its value
/// (nullopt is an explicit "none").
struct PresetAssignment {
  std::string_view target;
  std::string_view property;
  std::optional<std::string_view> ornamentId;
};
struct OrnamentPreset {
  std::string_view id;
  std::string_view label;
  std::vector<PresetAssignment> assignments;
};
const std::vector<OrnamentPreset>& ornamentPresets();
const OrnamentPreset* findOrnamentPreset(std::string_view id);
/// The overrides a preset writes for one target's ornamentation group: property -> id or null.
/// Empty when the preset assigns nothing to that target.
Json presetOverridesForTarget(const OrnamentPreset& preset, std::string_view target);

} // namespace folio::design
