/*
 * Creates manuscript records and converts them to and from JSON. On reading, a FieldReader pulls
 * out one field after another, keeps the first error and notes which keys were asked for; finish
 * then turns this into either an error or the record. For parts, chapters, scenes and sections,
 * the keys nobody asked for are kept in `extra` and written back by toJson, so data this code does
 * not know survives a load and save. A new field therefore needs both a read and a write under the
 * same key.
 */
#include "model/records.h"

#include "model/ids.h"

#include <fmt/format.h>

#include <set>

namespace folio::model {
namespace {

/// Reads the fields of one record, remembering the first error and which keys it knew.
class FieldReader {
public:
  // Keeps a reference to the JSON, which must outlive the reader. A value that is not an object
  // sets the error at once, which turns all later reads into no-ops.
  FieldReader(const Json& json, std::string_view record) : json_(json), record_(record) {
    if (!json_.is_object())
      error_ = fmt::format("A {} must be a JSON object.", record_);
  }

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // The pattern of the readers below: a missing or null key leaves `out` as it was, so the
  // caller's initial value acts as the default, and a wrong type records an error.
  void string(const char* key, std::string& out) {
    if (const Json* v = find(key)) {
      if (v->is_string())
        out = v->get<std::string>();
      else
        fail(key, "a string");
    }
  }

  void optionalString(const char* key, std::optional<std::string>& out) {
    if (const Json* v = find(key)) {
      if (v->is_string())
        out = v->get<std::string>();
      else
        fail(key, "a string or null");
    }
  }

  void integer(const char* key, int& out) {
    if (const Json* v = find(key)) {
      // JSON may hold a whole number in floating form: 3.0 is accepted as 3, while 3.5 differs
      // from its truncated value and is refused.
      if (v->is_number_integer())
        out = v->get<int>();
      else if (v->is_number_float() && v->get<double>() == static_cast<int>(v->get<double>()))
        out = static_cast<int>(v->get<double>());
      else
        fail(key, "a whole number");
    }
  }

  void optionalInteger(const char* key, std::optional<long long>& out) {
    if (const Json* v = find(key)) {
      if (v->is_number_integer())
        out = v->get<long long>();
      else if (v->is_number_float())
        out = static_cast<long long>(v->get<double>());
      else
        fail(key, "a whole number or null");
    }
  }

  void optionalNumber(const char* key, std::optional<double>& out) {
    if (const Json* v = find(key)) {
      if (v->is_number())
        out = v->get<double>();
      else
        fail(key, "a number or null");
    }
  }

  void boolean(const char* key, bool& out) {
    if (const Json* v = find(key)) {
      if (v->is_boolean())
        out = v->get<bool>();
      else
        fail(key, "true or false");
    }
  }

  void stringList(const char* key, std::vector<std::string>& out) {
    if (const Json* v = find(key)) {
      if (!v->is_array())
        return fail(key, "a list of strings");
      // Cleared only once an array is found, so a stored empty list replaces the default while a
      // missing key keeps it.
      out.clear();
      for (const Json& item : *v) {
        if (!item.is_string())
          return fail(key, "a list of strings");
        out.push_back(item.get<std::string>());
      }
    }
  }

  void optionalStringList(const char* key, std::optional<std::vector<std::string>>& out) {
    // The presence test comes first so that a missing key leaves `out` unset, while a stored []
    // becomes a set but empty list. stringList then looks the key up again and reports errors.
    if (find(key)) {
      std::vector<std::string> list;
      stringList(key, list);
      out = std::move(list);
    }
  }

  void visibility(const char* key, std::optional<std::map<std::string, bool>>& out) {
    if (const Json* v = find(key)) {
      if (!v->is_object())
        return fail(key, "an object of true and false values");
      // Collected in a local map, so `out` changes only when every entry proved to be a boolean.
      std::map<std::string, bool> map;
      for (const auto& [field, value] : v->items()) {
        if (!value.is_boolean())
          return fail(key, "an object of true and false values");
        map[field] = value.get<bool>();
      }
      out = std::move(map);
    }
  }

  /// Any JSON value, checked only for its kind when `kind` is given.
  void value(const char* key, Json& out, Json::value_t kind = Json::value_t::discarded) {
    if (const Json* v = find(key)) {
      // `discarded` stands for "any kind", as a parsed value has a real type. The calls here ask
      // for arrays or objects only, the two kinds the error text can name.
      if (kind != Json::value_t::discarded && v->type() != kind) {
        return fail(key, kind == Json::value_t::array ? "a list" : "an object");
      }
      out = *v;
    }
  }

  /// Marks a key as known without reading it.
  void known(const char* key) { known_.insert(key); }

  // Call this after the last read: a key counts as extra simply because no reader has asked for it
  // yet. A known key holding null is not extra.
  Json extras() const {
    Json extra = Json::object();
    if (!json_.is_object())
      return extra;
    for (const auto& [key, value] : json_.items()) {
      if (!known_.count(key))
        extra[key] = value;
    }
    return extra;
  }

private:
  /// The value at `key`, or null when it is missing or null (the field keeps its default).
  const Json* find(const char* key) {
    // Registered before any early return, so a key counts as known even when it is absent, null or
    // skipped after an error. Once an error exists nothing more is found, which lets the fromJson
    // functions run straight through without checking each field.
    known_.insert(key);
    if (!ok())
      return nullptr;
    const auto it = json_.find(key);
    if (it == json_.end() || it->is_null())
      return nullptr;
    return &*it;
  }

  void fail(const char* key, const char* expected) {
    // Keeps the first error, so the message names the earliest field that failed in reading order.
    if (error_.empty()) {
      error_ = fmt::format("The {} field \"{}\" must be {}.", record_, key, expected);
    }
  }

  const Json& json_;
  std::string record_;
  std::string error_;
  std::set<std::string, std::less<>> known_;
};

/// Shared start of every record: the id is required, timestamps default to now.
template <typename T>
bool readIdentity(FieldReader& reader, std::string_view record, T& out, std::string& error) {
  // Returns false only for a missing, null or empty id, with the message in `error`. When the
  // reader has already failed, for instance because the JSON is not an object, it returns true:
  // the remaining reads then do nothing and finish reports the reader's own error. The id is
  // tested for emptiness only, not with isValidId.
  reader.string("id", out.id);
  if (reader.ok() && out.id.empty()) {
    error = fmt::format("A {} has no id.", record);
    return false;
  }
  // One clock reading serves both fields, so a record stored without timestamps gets two equal
  // ones. The reads below replace them when the keys exist.
  const std::string now = nowTimestamp();
  out.createdAt = now;
  out.modifiedAt = now;
  reader.string("createdAt", out.createdAt);
  reader.string("modifiedAt", out.modifiedAt);
  return true;
}

// Last step of reading a record. `error` carries problems found outside the reader, such as a
// missing id, and goes first; the reader's own error follows. A record is returned only when both
// are empty.
template <typename T> Result<T> finish(FieldReader& reader, T&& value, std::string error = {}) {
  if (!error.empty())
    return Error{codes::kInvalidRecord, std::move(error), {}};
  if (!reader.ok())
    return Error{codes::kInvalidRecord, reader.error(), {}};
  // Has to follow all field reads, or keys not yet asked for would land in `extra` as well.
  value.extra = reader.extras();
  return std::move(value);
}

void putOptional(Json& json, const char* key, const std::optional<std::string>& value) {
  // An unset value is written as null instead of being left out, so the key is always present;
  // find treats null like a missing key when it is read back.
  json[key] = value ? Json(*value) : Json(nullptr);
}

void mergeExtra(Json& json, const Json& extra) {
  if (!extra.is_object())
    return;
  for (const auto& [key, value] : extra.items()) {
    // Fields already written win: with an extra of {"title": "Old", "color": "red"}, a record that
    // has written its title gains only the color. Call this after all known keys are set.
    if (!json.contains(key))
      json[key] = value;
  }
}

Json visibilityJson(const std::optional<std::map<std::string, bool>>& map) {
  // Null for an unset map and {} for an empty one keep the two cases apart when read back.
  if (!map)
    return nullptr;
  Json json = Json::object();
  for (const auto& [key, value] : *map)
    json[key] = value;
  return json;
}

} // namespace

Part createPart(std::string title, int order) {
  Part part;
  part.id = newId();
  part.title = std::move(title);
  part.order = order;
  // A single timestamp for both fields makes a new record start with equal created and modified
  // times.
  part.createdAt = part.modifiedAt = nowTimestamp();
  return part;
}

// Takes no position, unlike createPart and createScene: the chapter's place comes from where the
// caller puts it in the list.
Chapter createChapter(std::string title, std::optional<std::string> partId) {
  Chapter chapter;
  chapter.id = newId();
  chapter.title = std::move(title);
  chapter.partId = std::move(partId);
  chapter.createdAt = chapter.modifiedAt = nowTimestamp();
  return chapter;
}

Scene createScene(std::optional<std::string> chapterId, int order) {
  Scene scene;
  scene.id = newId();
  scene.chapterId = std::move(chapterId);
  scene.order = order;
  scene.createdAt = scene.modifiedAt = nowTimestamp();
  return scene;
}

const char* sectionCategoryName(SectionCategory category) {
  return category == SectionCategory::Front ? "front" : "back";
}

// Matches the exact lower-case names that sectionCategoryName writes; anything else, the empty
// string included, gives nothing.
std::optional<SectionCategory> parseSectionCategory(std::string_view name) {
  if (name == "front")
    return SectionCategory::Front;
  if (name == "back")
    return SectionCategory::Back;
  return std::nullopt;
}

Json toJson(const Part& part) {
  // The JSON library turns a braced list into an object when each entry is a pair starting with a
  // string; an entry of another shape would make the whole list an array.
  Json json = {{"id", part.id},
               {"title", part.title},
               {"order", part.order},
               {"createdAt", part.createdAt},
               {"modifiedAt", part.modifiedAt}};
  mergeExtra(json, part.extra);
  return json;
}

// Each key here has its counterpart in chapterFromJson. A key written but not read there would
// come back in `extra`, and the field itself would keep its default.
Json toJson(const Chapter& c) {
  Json json = Json::object();
  json["id"] = c.id;
  putOptional(json, "partId", c.partId);
  json["title"] = c.title;
  json["chapterType"] = c.chapterType;
  json["synopsis"] = c.synopsis;
  json["status"] = c.status;
  putOptional(json, "pov", c.pov);
  putOptional(json, "timelineDate", c.timelineDate);
  json["ornamentOverrides"] = c.ornamentOverrides;
  json["arcSummary"] = c.arcSummary;
  json["pacing"] = c.pacing;
  json["narrativeVoice"] = c.narrativeVoice;
  json["pacingClassification"] = c.pacingClassification;
  json["chapterStyleSummary"] = c.chapterStyleSummary;
  json["tensionPlot"] = c.tensionPlot;
  json["continuityFlags"] = c.continuityFlags;
  json["continuityFacts"] = c.continuityFacts;
  json["tone"] = c.tone;
  json["anomalies"] = c.anomalies;
  json["characterTracking"] = c.characterTracking;
  json["styleConsistency"] = c.styleConsistency ? Json(*c.styleConsistency) : Json(nullptr);
  putOptional(json, "lastAnalyzedAt", c.lastAnalyzedAt);
  json["previousAnalysis"] = c.previousAnalysis;
  json["createdAt"] = c.createdAt;
  json["modifiedAt"] = c.modifiedAt;
  putOptional(json, "_dirname", c.dirname);
  mergeExtra(json, c.extra);
  return json;
}

// Mirrors sceneFromJson key by key; unset optional fields are written as null.
Json toJson(const Scene& s) {
  Json json = Json::object();
  json["id"] = s.id;
  putOptional(json, "chapterId", s.chapterId);
  json["title"] = s.title;
  json["content"] = s.content;
  json["synopsis"] = s.synopsis;
  json["wordCount"] = s.wordCount;
  json["status"] = s.status;
  putOptional(json, "pov", s.pov);
  putOptional(json, "locationId", s.locationId);
  putOptional(json, "timelineDate", s.timelineDate);
  putOptional(json, "timelineLabel", s.timelineLabel);
  json["characters"] = s.characters;
  json["purpose"] = s.purpose;
  putOptional(json, "timelineType", s.timelineType);
  putOptional(json, "chapterSubtitle", s.chapterSubtitle);
  json["headerVisibility"] = visibilityJson(s.headerVisibility);
  json["tensionLevel"] = s.tensionLevel ? Json(*s.tensionLevel) : Json(nullptr);
  json["narrativeBeats"] = s.narrativeBeats;
  json["continuityFlags"] = s.continuityFlags;
  json["continuityFacts"] = s.continuityFacts;
  putOptional(json, "inferredLocation", s.inferredLocation);
  putOptional(json, "inferredDate", s.inferredDate);
  putOptional(json, "inferredTimelinePosition", s.inferredTimelinePosition);
  putOptional(json, "lastAnalyzedAt", s.lastAnalyzedAt);
  putOptional(json, "lastAnalyzedContentHash", s.lastAnalyzedContentHash);
  json["lastCursorPos"] = s.lastCursorPos ? Json(*s.lastCursorPos) : Json(nullptr);
  json["order"] = s.order;
  json["createdAt"] = s.createdAt;
  json["modifiedAt"] = s.modifiedAt;
  putOptional(json, "_filename", s.filename);
  mergeExtra(json, s.extra);
  return json;
}

Json toJson(const Section& s) {
  Json json = {{"id", s.id},
               {"type", s.type},
               {"category", sectionCategoryName(s.category)},
               {"content", s.content},
               {"wordCount", s.wordCount},
               {"order", s.order},
               {"createdAt", s.createdAt},
               {"modifiedAt", s.modifiedAt}};
  putOptional(json, "_filename", s.filename);
  mergeExtra(json, s.extra);
  return json;
}

// No extras are merged here, so the output holds exactly the keys listed.
Json toJson(const ProjectInfo& p) {
  Json json = Json::object();
  putOptional(json, "projectId", p.projectId);
  json["projectTitle"] = p.projectTitle;
  putOptional(json, "projectSubtitle", p.projectSubtitle);
  putOptional(json, "projectAuthor", p.projectAuthor);
  putOptional(json, "projectGenre", p.projectGenre);
  json["trimSize"] = p.trimSize;
  json["facingPages"] = p.facingPages;
  // Null means the project has no labels object of its own. A set one passes through the labels
  // overload, which leaves out unset labels.
  json["projectLabels"] = p.projectLabels ? toJson(*p.projectLabels) : Json(nullptr);
  json["sceneHeaderOrder"] = p.sceneHeaderOrder ? Json(*p.sceneHeaderOrder) : Json(nullptr);
  json["sceneHeaderVisibility"] = visibilityJson(p.sceneHeaderVisibility);
  json["showSceneNumbers"] = p.showSceneNumbers;
  return json;
}

Result<Part> partFromJson(const Json& json) {
  FieldReader r(json, "part");
  Part part;
  std::string error;
  // With a missing id the other fields are not read, and finish returns that error.
  if (readIdentity(r, "part", part, error)) {
    r.string("title", part.title);
    r.integer("order", part.order);
  }
  return finish(r, std::move(part), error);
}

Result<Chapter> chapterFromJson(const Json& json) {
  FieldReader r(json, "chapter");
  Chapter c;
  std::string error;
  if (readIdentity(r, "chapter", c, error)) {
    r.optionalString("partId", c.partId);
    r.string("title", c.title);
    r.string("chapterType", c.chapterType);
    // A stored empty type becomes "chapter", so the record carries the explicit name of the
    // numbered kind and is saved with it.
    if (c.chapterType.empty())
      c.chapterType = "chapter";
    r.string("synopsis", c.synopsis);
    r.string("status", c.status);
    r.optionalString("pov", c.pov);
    r.optionalString("timelineDate", c.timelineDate);
    // These values are kept as whatever JSON they hold, without a check of their shape.
    r.value("ornamentOverrides", c.ornamentOverrides);
    r.value("arcSummary", c.arcSummary);
    r.value("pacing", c.pacing);
    r.value("narrativeVoice", c.narrativeVoice);
    r.value("pacingClassification", c.pacingClassification);
    r.value("chapterStyleSummary", c.chapterStyleSummary);
    // From here the container kind matters: an object stored under "tensionPlot" rejects the
    // chapter with "must be a list". The elements themselves are not checked.
    r.value("tensionPlot", c.tensionPlot, Json::value_t::array);
    r.value("continuityFlags", c.continuityFlags, Json::value_t::array);
    r.value("continuityFacts", c.continuityFacts, Json::value_t::array);
    r.value("tone", c.tone, Json::value_t::array);
    r.value("anomalies", c.anomalies, Json::value_t::array);
    r.value("characterTracking", c.characterTracking, Json::value_t::object);
    r.optionalNumber("styleConsistency", c.styleConsistency);
    r.optionalString("lastAnalyzedAt", c.lastAnalyzedAt);
    r.value("previousAnalysis", c.previousAnalysis);
    r.optionalString("_dirname", c.dirname);
  }
  return finish(r, std::move(c), error);
}

Result<Scene> sceneFromJson(const Json& json) {
  FieldReader r(json, "scene");
  Scene s;
  std::string error;
  if (readIdentity(r, "scene", s, error)) {
    r.optionalString("chapterId", s.chapterId);
    r.string("title", s.title);
    r.string("content", s.content);
    r.string("synopsis", s.synopsis);
    // Taken as stored, not counted again from the content.
    r.integer("wordCount", s.wordCount);
    r.string("status", s.status);
    r.optionalString("pov", s.pov);
    r.optionalString("locationId", s.locationId);
    r.optionalString("timelineDate", s.timelineDate);
    r.optionalString("timelineLabel", s.timelineLabel);
    r.stringList("characters", s.characters);
    r.stringList("purpose", s.purpose);
    r.optionalString("timelineType", s.timelineType);
    r.optionalString("chapterSubtitle", s.chapterSubtitle);
    r.visibility("headerVisibility", s.headerVisibility);
    r.optionalNumber("tensionLevel", s.tensionLevel);
    r.value("narrativeBeats", s.narrativeBeats, Json::value_t::array);
    r.value("continuityFlags", s.continuityFlags, Json::value_t::array);
    r.value("continuityFacts", s.continuityFacts, Json::value_t::array);
    r.optionalString("inferredLocation", s.inferredLocation);
    r.optionalString("inferredDate", s.inferredDate);
    r.optionalString("inferredTimelinePosition", s.inferredTimelinePosition);
    r.optionalString("lastAnalyzedAt", s.lastAnalyzedAt);
    r.optionalString("lastAnalyzedContentHash", s.lastAnalyzedContentHash);
    r.optionalInteger("lastCursorPos", s.lastCursorPos);
    r.integer("order", s.order);
    r.optionalString("_filename", s.filename);
  }
  return finish(r, std::move(s), error);
}

Result<Section> sectionFromJson(const Json& json) {
  FieldReader r(json, "section");
  Section s;
  std::string error;
  if (readIdentity(r, "section", s, error)) {
    r.string("type", s.type);
    // Preset to "front", so a section stored without a category becomes front matter.
    std::string category = "front";
    r.string("category", category);
    // Only a string that names no category reaches the else branch with a healthy reader: "middle"
    // sets this error. A value of the wrong type leaves "front" in place, and the reader's own
    // error is reported.
    if (auto parsed = parseSectionCategory(category)) {
      s.category = *parsed;
    } else if (r.ok()) {
      error = "The section field \"category\" must be \"front\" or \"back\".";
    }
    r.string("content", s.content);
    r.integer("wordCount", s.wordCount);
    r.integer("order", s.order);
    r.optionalString("_filename", s.filename);
  }
  return finish(r, std::move(s), error);
}

// Follows its own path without readIdentity or finish: neither an id nor timestamps are required,
// so an empty object gives a project with default values, and unknown keys are not collected.
Result<ProjectInfo> projectInfoFromJson(const Json& json) {
  FieldReader r(json, "project");
  ProjectInfo p;
  r.optionalString("projectId", p.projectId);
  r.string("projectTitle", p.projectTitle);
  r.optionalString("projectSubtitle", p.projectSubtitle);
  r.optionalString("projectAuthor", p.projectAuthor);
  r.optionalString("projectGenre", p.projectGenre);
  r.string("trimSize", p.trimSize);
  r.boolean("facingPages", p.facingPages);
  // Read without a kind so that labels stay lenient: a string or list stored here is ignored and
  // the labels stay unset, instead of failing the whole project. Inside an object, labelsFromJson
  // skips single labels that are not strings.
  Json labels = nullptr;
  r.value("projectLabels", labels);
  if (labels.is_object())
    p.projectLabels = labelsFromJson(labels);
  r.optionalStringList("sceneHeaderOrder", p.sceneHeaderOrder);
  r.visibility("sceneHeaderVisibility", p.sceneHeaderVisibility);
  r.boolean("showSceneNumbers", p.showSceneNumbers);
  // One check after all reads is enough, since the reader has kept its first error.
  if (!r.ok())
    return Error{codes::kInvalidRecord, r.error(), {}};
  return p;
}

} // namespace folio::model
