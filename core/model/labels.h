#pragma once
// Structural labels: what this book calls its parts, chapters and scenes ("Act", "Room",
// "Panel"). Every visible chapter and part label is built from the resolved labels.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::model {

/// A stored labels object: each key may be missing.
struct StructuralLabels {
  std::optional<std::string> part;
  std::optional<std::string> chapter;
  std::optional<std::string> scene;

  bool operator==(const StructuralLabels&) const = default;
};

/// Labels after resolution: never empty.
struct ResolvedLabels {
  std::string part = "Part";
  std::string chapter = "Chapter";
  std::string scene = "Scene";

  bool operator==(const ResolvedLabels&) const = default;
};

enum class LabelKey { Part, Chapter, Scene };

/// The built-in label of a key: "Part", "Chapter", "Scene".
std::string_view defaultLabel(LabelKey key);

/// The project's label when it is a non-empty string, else the global label (application
/// settings) when it is, else the built-in default.
std::string resolveLabel(LabelKey key, const std::optional<StructuralLabels>& projectLabels,
                         const std::optional<StructuralLabels>& globalLabels);
ResolvedLabels resolveLabels(const std::optional<StructuralLabels>& projectLabels,
                             const std::optional<StructuralLabels>& globalLabels = std::nullopt);

/// Ordinary English plural of a label: "Scene" -> "Scenes", "Story" -> "Stories",
/// "Box" -> "Boxes"; an all-capitals label keeps capitals.
std::string pluralize(std::string_view label);

struct GenrePreset {
  std::string id;
  std::string name;
  ResolvedLabels labels;
};

/// The presets offered when a project is created, in display order.
const std::vector<GenrePreset>& genrePresets();

nlohmann::json toJson(const StructuralLabels& labels);
/// Reads a labels object; keys that are not strings are ignored.
StructuralLabels labelsFromJson(const nlohmann::json& json);

} // namespace folio::model
