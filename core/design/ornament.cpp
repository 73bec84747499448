/*
 * Converts ornament records between JSON and OrnamentDefinition, and holds the fixed tables of
 * categories, genres and presets. Reading is strict about a record's id, type and field types, and
 * a list reader built on top of it collects the rejected entries' messages instead of failing as a
 * whole. Unknown keys travel through `extra`, so a read followed by a write keeps them. The tables
 * are function-local statics, built on first use and then shared by reference, so pointers and
 * views into them stay valid while the program runs.
 */
#include "design/ornament.h"

#include <algorithm>
#include <cmath>

namespace folio::design {
namespace {

// Keys that ornamentFromJson handles itself; any other key is kept in `extra`. A new field must be
// added here as well, or its value would also be stored in `extra`. "category" is listed although
// ornamentToJson never writes it as a field: that is what drops it after it has been folded into
// the tags.
const char* const kKnownKeys[] = {"id",
                                  "name",
                                  "type",
                                  "value",
                                  "previewText",
                                  "tags",
                                  "genre",
                                  "defaultSize",
                                  "defaultSpacingAbove",
                                  "defaultSpacingBelow",
                                  "globalPath",
                                  "category"};

bool known(const std::string& key) {
  return std::find(std::begin(kKnownKeys), std::end(kKnownKeys), key) != std::end(kKnownKeys);
}

// A missing or null key is fine and leaves `out` as it was; false means the key holds something
// other than a list of strings. `out` may be partly filled by then, so the caller has to discard
// the record, as ornamentFromJson does.
bool stringList(const Json& json, const char* key, std::vector<std::string>& out) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null())
    return true;
  if (!it->is_array())
    return false;
  for (const Json& v : *it) {
    if (!v.is_string())
      return false;
    out.push_back(v.get<std::string>());
  }
  return true;
}

// Follows the same rule as stringList: missing and null both leave `out` unset, and only a value
// of another type is a failure.
bool optionalString(const Json& json, const char* key, std::optional<std::string>& out) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null())
    return true;
  if (!it->is_string())
    return false;
  out = it->get<std::string>();
  return true;
}

} // namespace

// The ranges are written out so that the answer does not depend on the locale. Dots and slashes
// fail, which matters because OrnamentLibrary builds a file name from the id: "min-rule" passes,
// "../rule" does not.
bool isValidOrnamentId(std::string_view id) {
  return !id.empty() && id.size() <= 100 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

// Checks run from the id onwards, because the later messages quote the id and it must be known to
// be well formed first. The record is returned only if every check passes, so a half-filled one
// never reaches the caller.
Result<OrnamentDefinition> ornamentFromJson(const Json& json) {
  using O = Result<OrnamentDefinition>;
  if (!json.is_object())
    return Error{"invalid_ornament", "An ornament must be a JSON object.", {}};
  OrnamentDefinition o;
  auto str = [&](const char* key, std::string& out) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_string())
      return false;
    out = it->get<std::string>();
    return true;
  };
  if (!str("id", o.id) || !isValidOrnamentId(o.id))
    return Error{"invalid_ornament", "An ornament has no valid id.", {}};
  if (!str("type", o.type) ||
      (o.type != "unicode" && o.type != "textPattern" && o.type != "svg" && o.type != "image"))
    return Error{"invalid_ornament", "The ornament \"" + o.id + "\" has an unknown type.", {}};
  // A missing name, or one that is not a string, falls back to the id rather than rejecting the
  // record.
  if (!str("name", o.name))
    o.name = o.id;
  if (auto it = json.find("previewText"); it != json.end() && !it->is_null()) {
    if (!it->is_string())
      return Error{
          "invalid_ornament", "The ornament \"" + o.id + "\" has a malformed preview text.", {}};
    o.previewText = it->get<std::string>();
  }
  if (!optionalString(json, "value", o.value) ||
      !optionalString(json, "defaultSpacingAbove", o.defaultSpacingAbove) ||
      !optionalString(json, "defaultSpacingBelow", o.defaultSpacingBelow) ||
      !optionalString(json, "globalPath", o.globalPath) || !stringList(json, "tags", o.tags) ||
      !stringList(json, "genre", o.genre))
    return Error{"invalid_ornament", "The ornament \"" + o.id + "\" has a malformed field.", {}};
  if (auto it = json.find("defaultSize"); it != json.end() && !it->is_null()) {
    double size = 0;
    if (it->is_number())
      size = it->get<double>();
    else if (it->is_string()) {
      // Numbers stored as text are read as numbers.
      try {
        // stod stops at the first character it cannot use, so `used` is compared with the full
        // length. "24" uses 2 of 2 characters and gives 24; "24px" uses 2 of 4 and is set to 0,
        // which the check below refuses. Text with no number, or one out of range, throws and ends
        // up as 0 too.
        std::size_t used = 0;
        size = std::stod(it->get<std::string>(), &used);
        if (used != it->get<std::string>().size())
          size = 0;
      } catch (...) {
        size = 0;
      }
    }
    // Written as !(size > 0) so that NaN is refused as well, since any comparison with NaN is
    // false. Infinity passes that test and needs isfinite. A value that is neither number nor
    // string still has size 0 and fails here.
    if (!(size > 0) || !std::isfinite(size))
      return Error{
          "invalid_ornament", "The ornament \"" + o.id + "\" has a malformed default size.", {}};
    o.defaultSize = size;
  }
  // Must come after the tags have been read, as it looks through them. Category "nature" with tags
  // ["leaf"] gives ["nature", "leaf"]; with tags ["leaf", "nature"] nothing changes. An empty or
  // non-string category is ignored, not an error.
  if (auto it = json.find("category");
      it != json.end() && it->is_string() && !it->get<std::string>().empty()) {
    std::string category = it->get<std::string>();
    if (std::find(o.tags.begin(), o.tags.end(), category) == o.tags.end())
      o.tags.insert(o.tags.begin(), category);
  }
  for (auto it = json.begin(); it != json.end(); ++it)
    if (!known(it.key()))
      o.extra[it.key()] = it.value();
  return O(std::move(o));
}

// Absent optional fields are left out instead of being written as null, while previewText, tags
// and genre are written even when empty.
Json ornamentToJson(const OrnamentDefinition& o) {
  Json json = Json::object();
  json["id"] = o.id;
  json["name"] = o.name;
  json["type"] = o.type;
  if (o.value)
    json["value"] = *o.value;
  json["previewText"] = o.previewText;
  json["tags"] = o.tags;
  json["genre"] = o.genre;
  if (o.defaultSize)
    json["defaultSize"] = *o.defaultSize;
  if (o.defaultSpacingAbove)
    json["defaultSpacingAbove"] = *o.defaultSpacingAbove;
  if (o.defaultSpacingBelow)
    json["defaultSpacingBelow"] = *o.defaultSpacingBelow;
  if (o.globalPath)
    json["globalPath"] = *o.globalPath;
  // Fields written above win over a key of the same name in `extra`, so a stray entry there cannot
  // replace the id or the type.
  for (auto it = o.extra.begin(); it != o.extra.end(); ++it)
    if (!json.contains(it.key()))
      json[it.key()] = it.value();
  return json;
}

// One bad entry costs only itself: its message goes to `skipped` and reading goes on. A value that
// is not an array gives two empty lists with no message, so a caller that must tell this apart has
// to check first, as GlobalOrnaments::load does. Order and repeated ids are kept.
OrnamentList readOrnamentList(const Json& json) {
  OrnamentList out;
  if (!json.is_array())
    return out;
  for (const Json& entry : json) {
    auto parsed = ornamentFromJson(entry);
    if (parsed.ok())
      out.ornaments.push_back(std::move(parsed.value()));
    else
      out.skipped.push_back(parsed.error().message);
  }
  return out;
}

std::vector<OrnamentDefinition> ornamentListFromJson(const Json& json) {
  return readOrnamentList(json).ornaments;
}

Json ornamentListToJson(const std::vector<OrnamentDefinition>& list) {
  // Starting from an explicit array makes an empty list come out as [] and not as null, which
  // GlobalOrnaments::load would refuse as not a list.
  Json out = Json::array();
  for (const OrnamentDefinition& o : list)
    out.push_back(ornamentToJson(o));
  return out;
}

const std::vector<Labelled>& ornamentCategories() {
  static const std::vector<Labelled> list{{"classic", "Classic"},
                                          {"nature", "Nature"},
                                          {"botanical", "Botanical"},
                                          {"flourishes", "Flourishes"},
                                          {"geometric", "Geometric"},
                                          {"typographic", "Typographic"},
                                          {"dividers", "Dividers"},
                                          {"celestial", "Celestial"},
                                          {"frames", "Frames & Borders"},
                                          {"corners", "Corners"},
                                          {"animals", "Animals"},
                                          {"heraldic", "Heraldic"},
                                          {"art-deco", "Art Deco"},
                                          {"art-nouveau", "Art Nouveau"},
                                          {"celtic", "Celtic"},
                                          {"eastern", "Eastern"},
                                          {"religious", "Religious"},
                                          {"nautical", "Nautical"},
                                          {"seasonal", "Seasonal"},
                                          {"architecture", "Architecture"},
                                          {"travel", "Travel & Maps"},
                                          {"food-drink", "Food & Drink"},
                                          {"objects", "Objects"},
                                          {"miscellaneous", "Miscellaneous"},
                                          {"needs-triage", "Needs Triage"}};
  return list;
}

// Matches the id exactly, not the label: "art-deco" is a category, "Art Deco" is not.
bool isOrnamentCategory(std::string_view id) {
  const auto& list = ornamentCategories();
  return std::any_of(list.begin(), list.end(), [&](const Labelled& c) { return c.id == id; });
}

const std::vector<Labelled>& ornamentGenres() {
  static const std::vector<Labelled> list{
      {"fantasy", "Fantasy"},        {"romance", "Romance"},
      {"scifi", "Sci-Fi"},           {"thriller", "Thriller"},
      {"horror", "Horror"},          {"mystery", "Mystery"},
      {"historical", "Historical"},  {"literary", "Literary Fiction"},
      {"childrens", "Children's"},   {"ya", "Young Adult"},
      {"nonfiction", "Non-Fiction"}, {"poetry", "Poetry"},
      {"western", "Western"},        {"steampunk", "Steampunk"},
      {"gothic", "Gothic"}};
  return list;
}

namespace {
// Spreads nine values over the slots a preset covers: above, below, left and right for part
// titles, the same four for chapter titles, then the scene break. Empty slots are kept as nullopt
// entries, because presetOverridesForTarget turns them into explicit nulls. The arguments are
// positional and share one type, so a swapped pair would still compile.
std::vector<PresetAssignment>
headingsAndBreak(std::optional<std::string_view> pa, std::optional<std::string_view> pb,
                 std::optional<std::string_view> pl, std::optional<std::string_view> pr,
                 std::optional<std::string_view> ca, std::optional<std::string_view> cb,
                 std::optional<std::string_view> cl, std::optional<std::string_view> cr,
                 std::optional<std::string_view> sb) {
  return {{"part_title", "ornamentAbove", pa},    {"part_title", "ornamentBelow", pb},
          {"part_title", "ornamentLeft", pl},     {"part_title", "ornamentRight", pr},
          {"chapter_title", "ornamentAbove", ca}, {"chapter_title", "ornamentBelow", cb},
          {"chapter_title", "ornamentLeft", cl},  {"chapter_title", "ornamentRight", cr},
          {"scene_break", "ornament", sb}};
}
} // namespace

const std::vector<OrnamentPreset>& ornamentPresets() {
  constexpr std::nullopt_t none = std::nullopt;
  static const std::vector<OrnamentPreset> list{
      {"minimal", "Minimal",
       headingsAndBreak(none, "min-rule", none, none, none, "min-rule", none, none,
                        "min-triple-asterisk")},
      {"classic", "Classic",
       headingsAndBreak("classic-double-rule", none, "classic-fleuron", "classic-fleuron",
                        "classic-fleuron", none, none, none, "classic-dinkus")},
      {"fantasy", "Fantasy",
       headingsAndBreak("fantasy-sigil", none, none, none, "fantasy-moon", none, none, none,
                        "fantasy-starburst")},
      {"romance", "Romance",
       headingsAndBreak("romance-rule", none, "romance-heart", "romance-heart", "romance-flourish",
                        none, none, none, "romance-heart")},
      {"scifi", "Sci-Fi",
       headingsAndBreak("scifi-grid", none, none, none, "scifi-delta", none, none, none,
                        "scifi-dots")},
      {"generic", "Generic",
       headingsAndBreak(none, "util-centered-rule", none, none, none, "util-centered-rule", none,
                        none, "util-diamond")},
  };
  return list;
}

// The pointer leads into the static preset list, so it stays valid and must not be freed; an
// unknown id gives nullptr.
const OrnamentPreset* findOrnamentPreset(std::string_view id) {
  for (const OrnamentPreset& p : ornamentPresets())
    if (p.id == id)
      return &p;
  return nullptr;
}

// For "classic" and "chapter_title" this gives ornamentAbove "classic-fleuron" and null for
// ornamentBelow, ornamentLeft and ornamentRight. The nulls are deliberate values that differ from
// a missing property. For "scene_break" the result has the single property "ornament".
Json presetOverridesForTarget(const OrnamentPreset& preset, std::string_view target) {
  Json out = Json::object();
  for (const PresetAssignment& a : preset.assignments)
    if (a.target == target)
      out[std::string(a.property)] =
          a.ornamentId ? Json(std::string(*a.ornamentId)) : Json(nullptr);
  return out;
}

} // namespace folio::design
