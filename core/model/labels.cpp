/*
 * Decides the words a book uses for its structure and builds their plurals. Each label is looked
 * up on its own through the project layer, the global layer and the built-in defaults, so one
 * layer may supply the chapter word while another supplies the scene word. The JSON functions keep
 * a missing key missing, which is what lets the lookup fall through to the next layer.
 */
#include "model/labels.h"

namespace folio::model {
namespace {

// Returns a reference into `labels`, so the result must not outlive that object.
const std::optional<std::string>& field(const StructuralLabels& labels, LabelKey key) {
  switch (key) {
  case LabelKey::Part:
    return labels.part;
  case LabelKey::Chapter:
    return labels.chapter;
  case LabelKey::Scene:
    return labels.scene;
  }
  return labels.part;
}

bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || isAsciiUpper(c); }
// Setting bit 0x20 folds ASCII capitals to lower case. The result has meaning for letters only, so
// pluralize tests isAsciiLetter first.
bool isVowel(char c) {
  switch (c | 0x20) {
  case 'a':
  case 'e':
  case 'i':
  case 'o':
  case 'u':
    return true;
  default:
    return false;
  }
}

} // namespace

std::string_view defaultLabel(LabelKey key) {
  switch (key) {
  case LabelKey::Part:
    return "Part";
  case LabelKey::Chapter:
    return "Chapter";
  case LabelKey::Scene:
    return "Scene";
  }
  return "Part";
}

std::string resolveLabel(LabelKey key, const std::optional<StructuralLabels>& projectLabels,
                         const std::optional<StructuralLabels>& globalLabels) {
  // An empty string falls through like a missing one: with a project chapter label of "" and a
  // global one of "Sequence", the result is "Sequence".
  for (const auto* layer : {&projectLabels, &globalLabels}) {
    if (!layer->has_value())
      continue;
    const auto& value = field(**layer, key);
    if (value && !value->empty())
      return *value;
  }
  return std::string(defaultLabel(key));
}

ResolvedLabels resolveLabels(const std::optional<StructuralLabels>& projectLabels,
                             const std::optional<StructuralLabels>& globalLabels) {
  return ResolvedLabels{resolveLabel(LabelKey::Part, projectLabels, globalLabels),
                        resolveLabel(LabelKey::Chapter, projectLabels, globalLabels),
                        resolveLabel(LabelKey::Scene, projectLabels, globalLabels)};
}

std::string pluralize(std::string_view label) {
  if (label.empty())
    return {};
  const char last = label.back();
  // Capitals stay capitals: "ACT" -> "ACTS".
  bool allUpper = isAsciiUpper(last);
  // Characters that are not letters are skipped here, but the last one must be a capital: "CO-OP"
  // becomes "CO-OPS", while "ACT 2" becomes "ACT 2s".
  for (char c : label) {
    if (isAsciiLetter(c) && !isAsciiUpper(c))
      allUpper = false;
  }
  auto suffix = [&](std::string_view lower) {
    std::string s(lower);
    if (allUpper) {
      for (char& c : s)
        c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
  };
  std::string out(label);
  const char lastLower = static_cast<char>(last | 0x20);
  // Only a consonant before the y changes the ending: "Story" loses its y and gains "ies", while
  // "Day" has a vowel there and becomes "Days". A lone "y" has no letter before it and just takes
  // "s".
  if (lastLower == 'y' && isAsciiLetter(last) && label.size() >= 2 &&
      isAsciiLetter(label[label.size() - 2]) && !isVowel(label[label.size() - 2])) {
    out.pop_back();
    return out + suffix("ies");
  }
  // An h counts only after c or s: "Match" gives "Matches", but "Month" gives "Months". A label
  // ending in a digit or a non-ASCII byte takes a plain "s".
  const bool sibilant =
      isAsciiLetter(last) &&
      (lastLower == 's' || lastLower == 'x' || lastLower == 'z' ||
       ((lastLower == 'h') && label.size() >= 2 &&
        ((label[label.size() - 2] | 0x20) == 'c' || (label[label.size() - 2] | 0x20) == 's')));
  return out + suffix(sibilant ? "es" : "s");
}

const std::vector<GenrePreset>& genrePresets() {
  // The three words fill ResolvedLabels in its declared order: part, chapter, scene.
  static const std::vector<GenrePreset> presets = {
      {"fiction", "Fiction", {"Part", "Chapter", "Scene"}},
      {"screenplay", "Screenplay", {"Act", "Sequence", "Beat"}},
      {"comics", "Comics", {"Issue", "Page", "Panel"}},
      {"nonfiction", "Non-Fiction", {"Section", "Chapter", "Subsection"}},
      {"rpg", "RPG Module", {"Section", "Room", "Encounter"}},
  };
  return presets;
}

// Unset labels are left out rather than written as null; a label set to an empty string is still
// written.
nlohmann::json toJson(const StructuralLabels& labels) {
  nlohmann::json json = nlohmann::json::object();
  if (labels.part)
    json["part"] = *labels.part;
  if (labels.chapter)
    json["chapter"] = *labels.chapter;
  if (labels.scene)
    json["scene"] = *labels.scene;
  return json;
}

StructuralLabels labelsFromJson(const nlohmann::json& json) {
  StructuralLabels labels;
  if (!json.is_object())
    return labels;
  auto read = [&](const char* key, std::optional<std::string>& out) {
    const auto it = json.find(key);
    if (it != json.end() && it->is_string())
      out = it->get<std::string>();
  };
  read("part", labels.part);
  read("chapter", labels.chapter);
  read("scene", labels.scene);
  return labels;
}

} // namespace folio::model
