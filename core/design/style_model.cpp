/*
 * Reads five JSON tables into one shared, read-only model and uses it to complete, merge and
 * resolve style records. Stored records may be incomplete or hold values of the wrong type, so
 * values of known properties are read through normalizeStyleValue, where null means unset and lets
 * the next source answer. Definitions are built or completed first, templates collect them, and
 * resolveStyleValue picks the winning value for one export target. The functions take their
 * records by const reference and answer a separate JSON value, so a caller must keep the result.
 */
#include "design/style_model.h"

#include "design/ornament.h"
#include "design/resources.h"
#include "design/style_values.h"
#include "model/ids.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

namespace folio::design {
namespace {

// Parsing runs with exceptions turned off, so malformed text comes back as a discarded value and
// is reported as an error. A table whose top level is not an object is refused too, because load()
// looks up keys on the result.
Result<Json> readJson(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return Error{
        "not_found", "The style table " + path.filename().string() + " cannot be read.", {}};
  std::ostringstream s;
  s << in.rdbuf();
  Json json = Json::parse(s.str(), nullptr, false);
  if (json.is_discarded() || !json.is_object())
    return Error{
        "invalid_json", "The style table " + path.filename().string() + " is damaged.", {}};
  return Result<Json>(std::move(json));
}

// An unknown kind name makes load() refuse the tables. A new ValueKind needs a line here and a
// case in normalizeStyleValue.
std::optional<ValueKind> kindFromText(const std::string& s) {
  if (s == "string")
    return ValueKind::String;
  if (s == "length")
    return ValueKind::Length;
  if (s == "number")
    return ValueKind::Number;
  if (s == "integer")
    return ValueKind::Integer;
  if (s == "boolean")
    return ValueKind::Boolean;
  if (s == "ornamentId")
    return ValueKind::OrnamentId;
  if (s == "titlePage")
    return ValueKind::TitlePage;
  return std::nullopt;
}

const StyleModel& model() { return StyleModel::shared(); }

// A text field, or the fallback when it is missing or not text (stored files may hold anything).
std::string textOr(const Json& json, const char* key, std::string fallback) {
  if (!json.is_object())
    return fallback;
  auto it = json.find(key);
  return it != json.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// The pointer leads into `definition` itself, so it holds only while that record lives and the
// group is not replaced. A group that is not an object counts as absent.
const Json* groupOf(const Json& definition, std::string_view group) {
  if (!definition.is_object())
    return nullptr;
  auto it = definition.find(std::string(group));
  return it != definition.end() && it->is_object() ? &*it : nullptr;
}

// A missing group, a missing property and a stored null all answer null, so the resolving
// functions need no separate test for absence.
Json valueIn(const Json& definition, std::string_view group, std::string_view property) {
  const Json* g = groupOf(definition, group);
  if (!g)
    return nullptr;
  auto it = g->find(std::string(property));
  return it == g->end() ? Json(nullptr) : *it;
}

Json overrideValue(const Json& definition, const char* overridesKey, std::string_view group,
                   std::string_view property) {
  if (!definition.is_object())
    return nullptr;
  auto it = definition.find(overridesKey);
  if (it == definition.end() || !it->is_object())
    return nullptr;
  return valueIn(*it, group, property);
}

// "about__author_" gives "About Author": the first "_" adds a space, the second finds one already
// there, and the last loop removes the trailing one. A leading "_" adds nothing because `out` is
// still empty.
std::string capitalisedWords(std::string_view key) {
  std::string out;
  bool start = true;
  for (char c : key) {
    if (c == '_') {
      if (!out.empty() && out.back() != ' ')
        out += ' ';
      start = true;
      continue;
    }
    // toupper is undefined for negative values other than EOF, and char may be signed, so the byte
    // is cast first.
    out += start ? char(std::toupper(static_cast<unsigned char>(c))) : c;
    start = false;
  }
  while (!out.empty() && out.back() == ' ')
    out.pop_back();
  return out;
}

} // namespace

// All five files must be readable before any is interpreted; the first failure in the order of the
// list is returned. The model is filled privately and handed out as a pointer to const, so a
// failure halfway exposes no partial model.
Result<std::shared_ptr<const StyleModel>> StyleModel::load(const std::filesystem::path& resources) {
  using O = Result<std::shared_ptr<const StyleModel>>;
  std::filesystem::path dir = resources / "design";
  auto targets = readJson(dir / "style_targets.json");
  auto properties = readJson(dir / "style_properties.json");
  auto classic = readJson(dir / "classic_template.json");
  auto defaults = readJson(dir / "export_defaults.json");
  auto fonts = readJson(dir / "font_catalogue.json");
  for (auto* r : {&targets, &properties, &classic, &defaults, &fonts})
    if (!r->ok())
      return r->error();

  auto m = std::make_shared<StyleModel>();
  // at() and get() throw when a required key is missing or has the wrong type, and the catch below
  // turns that into one error. A target without a text `group` is accepted and keeps an empty
  // optional.
  try {
    for (const Json& t : targets.value().at("targets")) {
      StyleTarget st;
      st.key = t.at("key").get<std::string>();
      if (t.contains("group") && t["group"].is_string())
        st.group = t["group"].get<std::string>();
      st.label = t.at("label").get<std::string>();
      st.description = t.value("description", "");
      m->targets_.push_back(std::move(st));
    }
    for (const Json& g : properties.value().at("groups")) {
      GroupInfo gs;
      gs.name = g.at("name").get<std::string>();
      for (const Json& p : g.at("properties")) {
        auto kind = kindFromText(p.at("kind").get<std::string>());
        if (!kind)
          return Error{"invalid_json", "The style table style_properties.json is damaged.", {}};
        gs.properties.push_back({p.at("key").get<std::string>(), *kind});
      }
      m->groups_.push_back(std::move(gs));
    }
    for (const Json& f : fonts.value().at("fonts"))
      m->fonts_.push_back({f.at("id").get<std::string>(), f.at("label").get<std::string>(),
                           f.at("category").get<std::string>(),
                           f.at("fallbackChain").get<std::string>()});
  } catch (const Json::exception&) {
    return Error{"invalid_json", "The style tables are damaged.", {}};
  }
  // These reads can stand outside the try block: value() supplies a default for an absent key, and
  // at("groups") has already succeeded above.
  m->sectionTargets_ = targets.value().value("sectionTargets", Json::object());
  m->exportDefaults_ = defaults.value();
  m->classic_ = classic.value();
  // The raw tables are kept beside the typed vectors that serve the lookups. A key absent from
  // style_targets.json appears here as null.
  m->tables_ = Json::object();
  for (const char* key :
       {"targets", "navigationGroups", "sectionTargets", "editorGroups", "runningContentTokens"})
    m->tables_[key] = targets.value().value(key, Json());
  m->tables_["propertyGroups"] = properties.value().at("groups");
  m->tables_["classicTemplate"] = classic.value();
  m->tables_["exportDefaults"] = defaults.value();
  m->tables_["fontCatalogue"] = fonts.value();
  return O(std::move(m));
}

// The language guarantees that the lambda runs once, even when several threads call first. A
// failed load is kept as well: later calls get the same empty model and do not read the files
// again. With no groups known, normalizeStyleValue then passes values through unread.
const StyleModel& StyleModel::shared() {
  static const std::shared_ptr<const StyleModel> instance = [] {
    auto loaded = load(resourceDirectory());
    if (loaded.ok())
      return loaded.value();
    auto empty = std::make_shared<StyleModel>();
    empty->loadError_ = loaded.error().message;
    std::cerr << "[styleModel] " << loaded.error().message << "\n";
    return std::shared_ptr<const StyleModel>(std::move(empty));
  }();
  return *instance;
}

const GroupInfo* StyleModel::group(std::string_view name) const {
  for (const GroupInfo& g : groups_)
    if (g.name == name)
      return &g;
  return nullptr;
}

// The kind belongs to group and key together, so the same key can have a different kind in another
// group.
const PropertyInfo* StyleModel::property(std::string_view group, std::string_view key) const {
  const GroupInfo* g = this->group(group);
  if (!g)
    return nullptr;
  for (const PropertyInfo& p : g->properties)
    if (p.key == key)
      return &p;
  return nullptr;
}

const StyleTarget* StyleModel::target(std::string_view key) const {
  for (const StyleTarget& t : targets_)
    if (t.key == key)
      return &t;
  return nullptr;
}

bool isValidStyleTarget(std::string_view key) { return model().target(key) != nullptr; }

std::string getStyleTargetLabel(std::string_view key) {
  if (const StyleTarget* t = model().target(key))
    return t->label;
  return capitalisedWords(key);
}

// A map entry has one of two forms: text names one target whatever the category, an object holds
// separate targets under "front" and "back". A category other than "back" reads "front".
std::optional<std::string> getStyleTargetForSection(std::string_view sectionType,
                                                    std::string_view category) {
  const Json& map = model().sectionTargets();
  auto it = map.find(std::string(sectionType));
  if (it == map.end())
    return std::nullopt;
  if (it->is_string())
    return it->get<std::string>();
  if (it->is_object())
    return it->value(category == "back" ? "back" : "front", "");
  return std::nullopt;
}

// Null goes straight through because it means unset and must not turn into false or 0. A value
// that does not fit its kind also ends as null, which makes resolveStyleValue ask the next source.
Json normalizeStyleValue(std::string_view group, std::string_view property, const Json& value) {
  const PropertyInfo* info = model().property(group, property);
  if (!info || value.is_null())
    return value;
  switch (info->kind) {
  case ValueKind::Boolean: {
    auto b = booleanValue(value);
    return b ? Json(*b) : Json(nullptr);
  }
  case ValueKind::Number: {
    auto n = numberValue(value);
    return n ? Json(*n) : Json(nullptr);
  }
  // Takes whole numbers from 0 to 1000000000: 3.0 becomes 3, while 2.5, -1 and 2e9 become null.
  // NaN fails the floor comparison. The limit is tested before the cast, since converting a double
  // outside the range of long long is undefined.
  case ValueKind::Integer: {
    auto n = numberValue(value);
    if (!n || *n < 0 || std::floor(*n) != *n || *n > 1e9)
      return nullptr;
    return Json(static_cast<long long>(*n));
  }
  // The boolean reading comes first, so the older form ends as text and consumers meet only the
  // three words or null. The words are compared exactly, letter case included.
  case ValueKind::TitlePage: {
    if (auto b = booleanValue(value))
      return *b ? "verso" : "off";
    if (value.is_string()) {
      const std::string& s = value.get_ref<const std::string&>();
      if (s == "off" || s == "verso" || s == "recto")
        return s;
    }
    return nullptr;
  }
  case ValueKind::OrnamentId:
    if (value.is_string() && isValidOrnamentId(value.get<std::string>()))
      return value;
    return nullptr;
  // A number stored where text is expected is formatted, so readers of these two kinds get a
  // string or null.
  case ValueKind::String:
  case ValueKind::Length:
    if (value.is_string())
      return value;
    if (value.is_number())
      return formatStyleNumber(value.get<double>());
    return nullptr;
  }
  return value;
}

// An unknown group gives an empty object, not null, so callers can go on writing keys into the
// result.
Json nullGroup(std::string_view group) {
  Json out = Json::object();
  if (const GroupInfo* g = model().group(group))
    for (const PropertyInfo& p : g->properties)
      out[p.key] = nullptr;
  return out;
}

namespace {

// The group completed with null for every missing property and every value read as its kind;
// keys the model does not know are kept as they are.
Json completeGroup(std::string_view group, const Json* stored) {
  // The nulls are laid down first and the stored entries written over them. With number properties
  // a and b and stored {a: 1}, the result is {a: 1, b: null}.
  Json out = nullGroup(group);
  if (stored)
    for (auto it = stored->begin(); it != stored->end(); ++it)
      out[it.key()] = normalizeStyleValue(group, it.key(), it.value());
  return out;
}

// Sparse override groups (print / e-book): only what is set, read as its kind.
Json normalizeOverrides(const Json& overrides) {
  if (!overrides.is_object())
    return nullptr;
  // A group enters `out` only when one of its properties is written, so a group stored as {}
  // disappears. A value that cannot be read stays as a null entry, which resolveStyleValue skips.
  Json out = Json::object();
  for (auto g = overrides.begin(); g != overrides.end(); ++g) {
    if (!g->is_object())
      continue;
    for (auto p = g->begin(); p != g->end(); ++p)
      out[g.key()][p.key()] = normalizeStyleValue(g.key(), p.key(), p.value());
  }
  return out;
}

} // namespace

Json normalizeStyleDefinition(const Json& definition) {
  // Starting from a full copy keeps fields outside the groups, such as id and target. The groups
  // are read from `definition`, not `out`, so groupOf's pointer is unaffected by the writes.
  Json out = definition.is_object() ? definition : Json::object();
  for (const GroupInfo& g : model().groups())
    out[g.name] = completeGroup(g.name, groupOf(definition, g.name));
  for (const char* key : {"printOverrides", "ebookOverrides"})
    out[key] = out.contains(key) ? normalizeOverrides(out[key]) : Json(nullptr);
  if (!out.contains("name") || !out["name"].is_string() || out["name"].get<std::string>().empty()) {
    std::string target = textOr(out, "target", "");
    out["name"] = target.empty() ? "" : getStyleTargetLabel(target);
  }
  return out;
}

// From `overrides` only the known groups and the two override records are taken. An id or name in
// it is ignored; a caller that wants its own name must pass `name`.
Json createStyleDefinition(std::string_view target, std::optional<std::string> name,
                           const Json& overrides) {
  Json def = Json::object();
  def["id"] = model::newId();
  def["target"] = std::string(target);
  def["name"] = name && !name->empty() ? *name : getStyleTargetLabel(target);
  for (const GroupInfo& g : model().groups()) {
    def[g.name] = nullGroup(g.name);
    if (const Json* o = groupOf(overrides, g.name))
      for (auto it = o->begin(); it != o->end(); ++it)
        def[g.name][it.key()] = normalizeStyleValue(g.name, it.key(), it.value());
  }
  for (const char* key : {"printOverrides", "ebookOverrides"})
    def[key] = overrides.is_object() && overrides.contains(key) ? normalizeOverrides(overrides[key])
                                                                : Json(nullptr);
  return def;
}

// The base is normalised first so that each group is complete before keys are written. A patch
// value that is null, or reads as null, leaves the base value: 12 patched with null stays 12.
// Clearing a property is the work of updateTemplateDefinition.
Json mergeStyleDefinition(const Json& base, const Json& patch) {
  Json out = normalizeStyleDefinition(base);
  if (!patch.is_object())
    return out;
  if (auto it = patch.find("name");
      it != patch.end() && it->is_string() && !it->get<std::string>().empty())
    out["name"] = *it;
  for (const GroupInfo& g : model().groups()) {
    const Json* p = groupOf(patch, g.name);
    if (!p)
      continue;
    for (auto it = p->begin(); it != p->end(); ++it) {
      Json v = normalizeStyleValue(g.name, it.key(), it.value());
      if (!v.is_null())
        out[g.name][it.key()] = v;
    }
  }
  // Override records are replaced whole, so a patch with one print property drops the base's other
  // print properties. A patch value that is not an object clears them.
  for (const char* key : {"printOverrides", "ebookOverrides"})
    if (patch.contains(key))
      out[key] = normalizeOverrides(patch[key]);
  return out;
}

// Both definitions' overrides come before either plain value, so a template's override beats the
// user's plain value. For a number property with user value 1.6 and template print override 1.4,
// "print" gives 1.4, and "ebook" without overrides gives 1.6.
Json resolveStyleValue(const Json& user, const Json& templateDefinition, std::string_view group,
                       std::string_view property, std::string_view exportTarget) {
  // For another export target, the empty default included, the key stays null and the override
  // step is skipped.
  const char* overridesKey = exportTarget == "print"   ? "printOverrides"
                             : exportTarget == "ebook" ? "ebookOverrides"
                                                       : nullptr;
  if (overridesKey) {
    for (const Json* def : {&user, &templateDefinition}) {
      Json v =
          normalizeStyleValue(group, property, overrideValue(*def, overridesKey, group, property));
      if (!v.is_null())
        return v;
    }
  }
  // The value is normalised before the null test, so a user value that cannot be read does not
  // hide the template's.
  Json mine = normalizeStyleValue(group, property, valueIn(user, group, property));
  if (!mine.is_null())
    return mine;
  return normalizeStyleValue(group, property, valueIn(templateDefinition, group, property));
}

// Walks the model's properties, not the keys of the records, so keys unknown to the tables are
// left out here although normalizeStyleDefinition keeps them.
Json resolveStyleTarget(const Json& templateDefinition, const Json& user,
                        std::string_view exportTarget) {
  Json out = Json::object();
  for (const GroupInfo& g : model().groups()) {
    Json group = Json::object();
    for (const PropertyInfo& p : g.properties)
      group[p.key] = resolveStyleValue(user, templateDefinition, g.name, p.key, exportTarget);
    out[g.name] = std::move(group);
  }
  return out;
}

// The position is appended as given: "Before" looks for "ornamentSizeBefore". An entry that is not
// readable as a number is passed over, so {ornamentSizeBefore: null, ornamentSize: 2} answers 2.
std::optional<double> resolvePositionSize(const Json& ornamentation, std::string_view position) {
  if (!ornamentation.is_object())
    return std::nullopt;
  for (std::string key : {"ornamentSize" + std::string(position), std::string("ornamentSize")}) {
    auto it = ornamentation.find(key);
    if (it != ornamentation.end())
      if (auto n = numberValue(*it))
        return n;
  }
  return std::nullopt;
}

// Only the two known words are accepted from the record; the fallback is returned without that
// check.
std::string headingLayout(const Json& chapterHeading, std::string_view fallback) {
  if (chapterHeading.is_object())
    if (auto it = chapterHeading.find("layout"); it != chapterHeading.end() && it->is_string()) {
      const std::string& s = it->get_ref<const std::string&>();
      if (s == "inline" || s == "stacked")
        return s;
    }
  return std::string(fallback);
}

std::string headingSeparator(const Json& chapterHeading, std::string_view fallback) {
  if (chapterHeading.is_object())
    if (auto it = chapterHeading.find("separator"); it != chapterHeading.end() && it->is_string())
      return it->get<std::string>();
  return std::string(fallback);
}

std::string headingTitlePage(const Json& chapterHeading) {
  if (!chapterHeading.is_object() || !chapterHeading.contains("titlePage"))
    return "off";
  // Reading through the property's kind handles the older boolean form and the text form in one
  // place.
  Json v = normalizeStyleValue("chapterHeading", "titlePage", chapterHeading["titlePage"]);
  return v.is_string() ? v.get<std::string>() : "off";
}

Json createStyleTemplate(std::string_view name, std::string_view description,
                         TemplateOptions options) {
  // The clock is read once so that createdAt and modifiedAt of a new template are equal.
  std::string now = model::nowTimestamp();
  Json t = Json::object();
  t["id"] = options.id ? *options.id : model::newId();
  t["name"] = std::string(name);
  t["description"] = std::string(description);
  t["version"] = 1;
  t["parentId"] = options.parentId ? Json(*options.parentId) : Json(nullptr);
  t["builtIn"] = options.builtIn;
  // A given array decides the definitions even when it is empty. Without an array, the template
  // gets one blank definition for each target of the model.
  if (options.definitions && options.definitions->is_array()) {
    t["definitions"] = Json::array();
    for (const Json& d : *options.definitions)
      t["definitions"].push_back(normalizeStyleDefinition(d));
  } else {
    t["definitions"] = Json::array();
    for (const StyleTarget& target : model().targets())
      t["definitions"].push_back(createStyleDefinition(target.key));
  }
  t["createdAt"] = now;
  t["modifiedAt"] = now;
  return t;
}

// Each sparse entry is expanded with nulls and named by its target's label. The record is built
// anew on each call, so definition ids and timestamps are not stable between calls; the template
// id and the targets are.
Json classicTemplate() {
  const Json& data = model().classicData();
  Json definitions = Json::array();
  for (const Json& d : data.value("definitions", Json::array())) {
    Json overrides = d;
    overrides.erase("target");
    definitions.push_back(createStyleDefinition(textOr(d, "target", ""), std::nullopt, overrides));
  }
  return createStyleTemplate(
      textOr(data, "name", "Classic"), textOr(data, "description", ""),
      TemplateOptions{std::string(kClassicTemplateId), std::nullopt, true, definitions});
}

Json cloneStyleTemplate(const Json& source, std::optional<std::string> newName) {
  std::string name =
      newName && !newName->empty() ? *newName : textOr(source, "name", "") + " (Copy)";
  Json definitions = Json::array();
  // A missing or damaged list becomes an empty array and is passed on as one, so the clone has no
  // definitions instead of a blank one for each target.
  Json stored = source.is_object() ? source.value("definitions", Json::array()) : Json::array();
  if (!stored.is_array())
    stored = Json::array();
  for (const Json& d : stored) {
    Json copy = normalizeStyleDefinition(d);
    // normalizeStyleDefinition keeps the stored id, so it is replaced afterwards; otherwise the
    // copy would share definition ids with its source. createStyleTemplate normalises once more
    // and keeps the new ids.
    copy["id"] = model::newId();
    definitions.push_back(std::move(copy));
  }
  return createStyleTemplate(
      name, textOr(source, "description", ""),
      TemplateOptions{std::nullopt, textOr(source, "id", ""), false, definitions});
}

// Answers a copy as stored, without completing it; changing that copy does not change the
// template.
Json getDefinitionByTarget(const Json& styleTemplate, std::string_view target) {
  if (!styleTemplate.is_object())
    return nullptr;
  auto it = styleTemplate.find("definitions");
  if (it == styleTemplate.end() || !it->is_array())
    return nullptr;
  for (const Json& d : *it)
    if (textOr(d, "target", "") == target)
      return d;
  return nullptr;
}

Json updateTemplateDefinition(const Json& styleTemplate, std::string_view definitionId,
                              const Json& updates) {
  Json out = styleTemplate;
  // modifiedAt and version are set before the definition is searched for, so they change even when
  // no definition has the id.
  out["modifiedAt"] = model::nowTimestamp();
  auto version = numberValue(out.value("version", Json(1)));
  // A missing, unreadable or smaller version counts as 1, and a fraction is dropped before adding:
  // absent gives 2, 0 gives 2, 2.7 gives 3.
  out["version"] = static_cast<long long>(version && *version >= 1 ? *version : 1) + 1;
  if (!out.contains("definitions") || !out["definitions"].is_array() || !updates.is_object())
    return out;
  for (Json& d : out["definitions"]) {
    if (textOr(d, "id", "") != definitionId)
      continue;
    for (auto it = updates.begin(); it != updates.end(); ++it) {
      const std::string& key = it.key();
      // Skipping these two lets a caller pass a whole edited definition as `updates` without
      // changing how it is found.
      if (key == "id" || key == "target")
        continue;
      if (model().group(key)) {
        // An absent old group counts as the group's null defaults.
        Json merged = completeGroup(key, groupOf(d, key));
        // Unlike in mergeStyleDefinition, null is written and clears the old value: {a: 1, b: 2}
        // updated with {a: null} gives {a: null, b: 2}. An update that is not an object leaves the
        // old group, completed.
        if (it->is_object())
          for (auto p = it->begin(); p != it->end(); ++p)
            merged[p.key()] = normalizeStyleValue(key, p.key(), p.value());
        d[key] = std::move(merged);
      } else if (key == "printOverrides" || key == "ebookOverrides") {
        d[key] = normalizeOverrides(it.value());
      } else {
        d[key] = it.value();
      }
    }
    // The search ends at the first match, so a later definition with the same id stays as it was.
    break;
  }
  return out;
}

// Only a record that is not an object or has an unusable id is refused; other damaged fields get
// defaults, so the rest of the template survives.
Result<Json> styleTemplateFromJson(const Json& json) {
  using O = Result<Json>;
  if (!json.is_object())
    return Error{"invalid_template", "A style template must be a JSON object.", {}};
  auto id = json.find("id");
  if (id == json.end() || !id->is_string() || !isValidOrnamentId(id->get<std::string>()))
    return Error{"invalid_template", "The style template has no valid id.", {}};
  // classicTemplate() owns this id and styleTemplatePath refuses it, so a project template bearing
  // it would have no path to be stored under.
  if (id->get<std::string>() == kClassicTemplateId)
    return Error{
        "invalid_template", "A project template cannot take the built-in template's id.", {}};
  Json out = json;
  if (!out.contains("name") || !out["name"].is_string())
    out["name"] = "Untitled Template";
  if (!out.contains("description") || !out["description"].is_string())
    out["description"] = "";
  if (auto v = numberValue(out.value("version", Json(1))); v && *v >= 1)
    out["version"] = static_cast<long long>(*v);
  else
    out["version"] = 1;
  if (!out.contains("parentId") || !(out["parentId"].is_string() || out["parentId"].is_null()))
    out["parentId"] = nullptr;
  // Set whatever the file says, so a stored template cannot present itself as built in.
  out["builtIn"] = false;
  // Entries without a text target are dropped, as no target lookup could match them meaningfully.
  // The order of the rest is kept, which matters because getDefinitionByTarget answers the first
  // match.
  Json definitions = Json::array();
  if (auto it = json.find("definitions"); it != json.end() && it->is_array())
    for (const Json& d : *it)
      if (d.is_object() && d.contains("target") && d["target"].is_string()) {
        Json nd = normalizeStyleDefinition(d);
        if (!nd.contains("id") || !nd["id"].is_string())
          nd["id"] = model::newId();
        definitions.push_back(std::move(nd));
      }
  out["definitions"] = std::move(definitions);
  return O(std::move(out));
}

// The id is joined into the path as it is, so the check must come first.
Result<std::string> styleTemplatePath(std::string_view templateId) {
  if (!isValidOrnamentId(templateId) || templateId == kClassicTemplateId)
    return Error{"invalid_path", "The style template id cannot name a file.", {}};
  return Result<std::string>("styles/" + std::string(templateId) + ".json");
}

// The pointer leads into the shared model and must not be freed by the caller.
const FontEntry* getFontById(std::string_view id) {
  for (const FontEntry& f : model().fonts())
    if (f.id == id)
      return &f;
  return nullptr;
}

// The catalogue is asked first, so a listed id gives its chain and not its own text.
std::optional<std::string> getFontFallbackChain(std::optional<std::string_view> id) {
  if (!id || id->empty())
    return std::nullopt;
  if (const FontEntry* f = getFontById(*id))
    return f->fallbackChain;
  return std::string(*id);
}

} // namespace folio::design
