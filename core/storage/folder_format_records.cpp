/*
 * Turns chapters, scenes and sections into ordered key/value mappings and back, carrying foreign
 * keys and unchanged values through as they were read. On reading, a FieldSource hands out fields
 * by key and notes which keys were asked for; the rest become the record's extra, so extras() has
 * to come after the other reads. On writing, a list of OwnedKey entries fixes key order and
 * omissions, unknownFromExtra() puts extra back in file order, and placeKeys() merges the two.
 * Scene and section bodies are converted from Markdown to HTML on reading and back on writing.
 */
#include "storage/folder_format_records.h"

#include "content/content.h"
#include "storage/folder_format.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace folio::storage {

// --------------------------------------------------------------------------------------------
// JSON helpers.

OrderedJson normalizeNumbers(OrderedJson value) {
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // The bound is 2^53: below it a double holds whole numbers exactly, so the cast loses nothing.
    // 5.0 becomes 5, while 5.5, infinities and larger values stay floating point.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9007199254740992.0) {
      return static_cast<std::int64_t>(d);
    }
    return value;
  }
  // Replaces the children in place, so object keys keep their order and nested numbers are reached
  // too: {"a": [5.0]} becomes {"a": [5]}.
  if (value.is_object() || value.is_array()) {
    for (auto& item : value)
      item = normalizeNumbers(std::move(item));
  }
  return value;
}

namespace {

// A template because the sorted and the ordered JSON flavour are distinct types. Numbers are
// handled before the type check, since 5 and 5.0 differ in type but must count as equal.
template <class A, class B> bool equalJson(const A& a, const B& b) {
  if (a.is_number() && b.is_number()) {
    if (a.is_number_float() || b.is_number_float())
      return a.template get<double>() == b.template get<double>();
    if (a.is_number_unsigned() || b.is_number_unsigned()) {
      // is_number_integer() is also true for unsigned values, hence the second test. A negative
      // number cannot equal an unsigned one, and without this exit -1 would be converted to
      // 18446744073709551615 and match that value.
      if (a.is_number_integer() && !a.is_number_unsigned() && a.template get<std::int64_t>() < 0)
        return false;
      if (b.is_number_integer() && !b.is_number_unsigned() && b.template get<std::int64_t>() < 0)
        return false;
      return a.template get<std::uint64_t>() == b.template get<std::uint64_t>();
    }
    return a.template get<std::int64_t>() == b.template get<std::int64_t>();
  }
  if (a.type() != b.type())
    return false;
  if (a.is_object()) {
    if (a.size() != b.size())
      return false;
    // Key order is ignored. With equal sizes and unique keys, finding every key of a in b is
    // enough; no second pass from b to a is needed.
    for (auto it = a.begin(); it != a.end(); ++it) {
      const auto found = b.find(it.key());
      if (found == b.end() || !equalJson(it.value(), *found))
        return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size())
      return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!equalJson(a[i], b[i]))
        return false;
    }
    return true;
  }
  if (a.is_string())
    return a.template get_ref<const std::string&>() == b.template get_ref<const std::string&>();
  if (a.is_boolean())
    return a.template get<bool>() == b.template get<bool>();
  // Both sides have the same type here, so two nulls are equal; the remaining kinds, such as
  // binary, compare as different.
  return a.is_null();
}

} // namespace

bool sameJson(const Json& a, const OrderedJson& b) { return equalJson(a, b); }
bool sameJson(const OrderedJson& a, const OrderedJson& b) { return equalJson(a, b); }

// The comparison ignores key order, so a value whose content is unchanged comes back in the order
// of the file. Converting current instead would give alphabetical keys, because Json sorts them. A
// null original means there is nothing to keep.
OrderedJson keepOriginal(const Json& current, const OrderedJson* original) {
  if (original && sameJson(current, *original))
    return *original;
  return normalizeNumbers(OrderedJson(current));
}

// Accepts null and non-objects so that callers can pass an absent original straight through. The
// result points into object and is valid only while that object lives and is not changed.
const OrderedJson* member(const OrderedJson* object, std::string_view key) {
  if (!object || !object->is_object())
    return nullptr;
  const auto it = object->find(key);
  return it == object->end() ? nullptr : &*it;
}

// owned is taken by value so its values can be moved into the result. Its order decides the order
// of the owned keys, even when original had them in another one; original only steers where the
// unknown keys go.
OrderedJson placeKeys(std::vector<OwnedKey> owned, const OrderedJson* original,
                      const OrderedJson& unknown) {
  OrderedJson out = OrderedJson::object();
  // With no unknown keys there is nothing to position, so original is not consulted.
  if (!unknown.is_object() || unknown.empty()) {
    for (OwnedKey& k : owned) {
      if (k.value)
        out[k.key] = std::move(*k.value);
    }
    return out;
  }
  // Finds entries without a value too. An omitted key therefore still counts as owned and is not
  // mistaken for an unknown one.
  auto ownedAt = [&](std::string_view key) -> const OwnedKey* {
    for (const OwnedKey& k : owned) {
      if (k.key == key)
        return &k;
    }
    return nullptr;
  };
  // Unknown keys attached to the owned key they followed in the original ("" = the front).
  std::vector<std::pair<std::string, std::string>> after; // anchor, unknown key
  if (original && original->is_object()) {
    std::string anchor;
    for (const auto& [key, value] : original->items()) {
      // An owned key that is omitted this time does not become an anchor, because it will not
      // appear in the output. With the original order id, pov, x and pov omitted, x is attached to
      // id and lands right behind it.
      const OwnedKey* k = ownedAt(key);
      if (k && k->value)
        anchor = key;
      else if (!k && unknown.contains(key))
        after.emplace_back(anchor, key);
    }
  }
  auto putUnknownAfter = [&](std::string_view anchor) {
    // The pairs were collected in original order, so several unknown keys behind the same anchor
    // keep their sequence.
    for (const auto& [a, key] : after) {
      if (a == anchor)
        out[key] = unknown[key];
    }
  };
  // Must run before the owned keys are written: the empty anchor marks unknown keys that stood
  // ahead of the first written owned key.
  putUnknownAfter("");
  for (OwnedKey& k : owned) {
    if (!k.value)
      continue;
    out[k.key] = std::move(*k.value);
    putUnknownAfter(k.key);
  }
  // Picks up the unknown keys that original did not hold. One that shares its name with an owned
  // key is skipped, so it can neither overwrite the owned value nor revive an omitted key.
  for (const auto& [key, value] : unknown.items()) {
    const bool placed =
        std::any_of(after.begin(), after.end(), [&](const auto& p) { return p.second == key; });
    if (!placed && !ownedAt(key))
      out[key] = value;
  }
  return out;
}

// extra is sorted JSON and has lost the file's key order, so the first pass walks original to
// restore it. A key that was removed from extra is not found there and disappears from the output.
OrderedJson unknownFromExtra(const Json& extra, const OrderedJson* original) {
  OrderedJson out = OrderedJson::object();
  if (!extra.is_object() || extra.empty())
    return out;
  if (original && original->is_object()) {
    for (const auto& [key, value] : original->items()) {
      const auto it = extra.find(key);
      if (it != extra.end())
        out[key] = keepOriginal(*it, &value);
    }
  }
  // Keys added since the file was read follow in the alphabetical order of extra.
  for (const auto& [key, value] : extra.items()) {
    if (!out.contains(key))
      out[key] = normalizeNumbers(OrderedJson(value));
  }
  return out;
}

// --------------------------------------------------------------------------------------------
// Reading fields.

namespace {

/// The fields of one mapping, read by meaning, remembering which keys were consumed so the
/// rest become the record's `extra`.
class FieldSource {
public:
  // Keeps a reference, so the mapping must outlive this object.
  explicit FieldSource(const YamlMapping& mapping) : m_(mapping) {}

  // Marks the key as used whether or not it is present or of the expected type, which keeps it out
  // of extras().
  const OrderedJson* get(std::string_view key) {
    used_.insert(std::string(key));
    return member(&m_.value, key);
  }

  /// A string by meaning: quoted or plain text, numbers and booleans as they were written.
  std::optional<std::string> text(std::string_view key) {
    const OrderedJson* v = get(key);
    if (!v || v->is_null())
      return std::nullopt;
    if (v->is_string())
      return v->get<std::string>();
    if (v->is_number() || v->is_boolean()) {
      // Goes back to the source text because the parsed number has lost its spelling: an id
      // written as 007 is the number 7 in the value but "007" here. dump() serves when no source
      // text was recorded.
      const auto it = m_.scalarText.find(key);
      return it != m_.scalarText.end() ? it->second : v->dump();
    }
    return std::nullopt;
  }

  // The fallback covers a missing, null or non-scalar value. An empty string in the file is a
  // value and is returned as it is.
  std::string string(std::string_view key, std::string fallback = {}) {
    auto t = text(key);
    return t ? *t : fallback;
  }

  /// Any value; null when missing.
  Json value(std::string_view key) {
    const OrderedJson* v = get(key);
    return v ? Json(*v) : Json(nullptr);
  }

  // A value that is missing or not a list reads as an empty list, so callers can rely on getting
  // an array.
  Json list(std::string_view key) {
    const OrderedJson* v = get(key);
    return v && v->is_array() ? Json(*v) : Json::array();
  }

  // Only looks, without marking the key as used. A key present with a null value counts as there.
  bool has(std::string_view key) const { return member(&m_.value, key) != nullptr; }

  // Numbers and booleans become text through dump(), since source text is recorded only for values
  // directly under top-level keys. Nulls, lists and mappings inside the list are skipped.
  std::vector<std::string> stringList(std::string_view key) {
    std::vector<std::string> out;
    const OrderedJson* v = get(key);
    if (!v || !v->is_array())
      return out;
    for (const OrderedJson& item : *v) {
      if (item.is_string())
        out.push_back(item.get<std::string>());
      else if (item.is_number() || item.is_boolean())
        out.push_back(item.dump());
    }
    return out;
  }

  // Quoted digits are a string and give no number; integers are widened to double.
  std::optional<double> number(std::string_view key) {
    const OrderedJson* v = get(key);
    if (v && v->is_number())
      return v->get<double>();
    return std::nullopt;
  }

  void ignore(std::string_view key) { used_.insert(std::string(key)); }

  // Depends on used_, so calling it before a field has been read or ignored would place that field
  // in extra as well.
  Json extras() const {
    Json out = Json::object();
    for (const auto& [key, value] : m_.value.items()) {
      if (!used_.count(key))
        out[key] = Json(value);
    }
    return out;
  }

private:
  const YamlMapping& m_;
  std::set<std::string, std::less<>> used_;
};

// Zero, false, null, empty text and an empty list count as falsy. An object does not, even an
// empty one, so callers that want {} left out have to test for it themselves.
bool isFalsy(const Json& v) {
  if (v.is_null())
    return true;
  if (v.is_boolean())
    return !v.get<bool>();
  if (v.is_number())
    return v.get<double>() == 0;
  if (v.is_string())
    return v.get_ref<const std::string&>().empty();
  if (v.is_array())
    return v.empty();
  return false;
}

/// The rule of most keys: written unless empty, null, false-y or an empty list.
std::optional<OrderedJson> unlessFalsy(const Json& value, const OrderedJson* original) {
  if (isFalsy(value))
    return std::nullopt;
  return keepOriginal(value, original);
}

std::optional<OrderedJson> unlessEmpty(const std::string& value) {
  if (value.empty())
    return std::nullopt;
  return OrderedJson(value);
}

// An absent string and an empty one are both omitted, so an empty string comes back as absent on
// the next read.
std::optional<OrderedJson> unlessEmpty(const std::optional<std::string>& value) {
  if (!value || value->empty())
    return std::nullopt;
  return OrderedJson(*value);
}

std::optional<OrderedJson> stringList(const std::vector<std::string>& list) {
  if (list.empty())
    return std::nullopt;
  return OrderedJson(list);
}

// Only absence omits the key; a measured 0 is written, unlike under unlessFalsy().
std::optional<OrderedJson> number(const std::optional<double>& value) {
  if (!value)
    return std::nullopt;
  return normalizeNumbers(OrderedJson(*value));
}

// Produces Json so that keepOriginal() can compare it with the mapping in the file and keep that
// key order.
Json visibilityJson(const std::map<std::string, bool>& map) {
  Json out = Json::object();
  for (const auto& [k, v] : map)
    out[k] = v;
  return out;
}

} // namespace

// --------------------------------------------------------------------------------------------
// Chapters.

model::Chapter chapterFromMeta(const YamlMapping& meta) {
  FieldSource f(meta);
  model::Chapter c;
  c.id = f.string("id");
  c.title = f.string("title");
  c.chapterType = f.string("chapterType");
  // chapterMetaJson() leaves out the type "chapter", and this default restores it on reading.
  if (c.chapterType.empty())
    c.chapterType = "chapter";
  c.synopsis = f.string("synopsis");
  c.status = f.string("status");
  if (c.status.empty())
    c.status = "draft";
  c.pov = f.text("pov");
  c.timelineDate = f.text("timelineDate");
  c.arcSummary = f.value("arcSummary");
  // The newer key wins when both are present. tensionCurve is then not consumed and goes to extra,
  // a case chapterMetaJson() handles on writing.
  if (f.has("tensionPlot")) {
    c.tensionPlot = f.list("tensionPlot");
  } else if (f.has("tensionCurve")) {
    c.tensionPlot = f.list("tensionCurve");
  }
  f.ignore("tensionPlot");
  c.pacing = f.value("pacing");
  c.continuityFlags = f.list("continuityFlags");
  c.continuityFacts = f.list("continuityFacts");
  {
    // Anything but an object becomes {}, so later code can treat the tracking data as a mapping.
    Json tracking = f.value("characterTracking");
    c.characterTracking = tracking.is_object() ? tracking : Json::object();
  }
  c.narrativeVoice = f.value("narrativeVoice");
  c.tone = f.list("tone");
  c.pacingClassification = f.value("pacingClassification");
  c.styleConsistency = f.number("styleConsistency");
  c.anomalies = f.list("anomalies");
  c.chapterStyleSummary = f.value("chapterStyleSummary");
  c.lastAnalyzedAt = f.text("lastAnalyzedAt");
  {
    Json previous = f.value("previousAnalysis");
    c.previousAnalysis = previous.is_object() ? previous : Json(nullptr);
    Json overrides = f.value("ornamentOverrides");
    c.ornamentOverrides = overrides.is_object() ? overrides : Json(nullptr);
  }
  c.createdAt = f.string("created");
  c.modifiedAt = f.string("modified");
  // Derived from project.json, never from the file.
  f.ignore("partId");
  f.ignore("_dirname");
  // Has to stay behind all the reads and ignores above, which decide what is left over.
  c.extra = f.extras();
  return c;
}

// The list below is the key order of a written chapter file. id, title and status are written in
// all cases; the other entries may be omitted by the rules of their helpers.
OrderedJson chapterMetaJson(const model::Chapter& c, const OrderedJson* original) {
  // Gives the value as it stood in the file, or null without an original, in which case
  // keepOriginal() just converts the current value.
  auto orig = [&](const char* key) { return member(original, key); };
  std::vector<OwnedKey> owned = {
      {"id", OrderedJson(c.id)},
      {"title", OrderedJson(c.title)},
      {"chapterType", c.chapterType.empty() || c.chapterType == "chapter"
                          ? std::nullopt
                          : std::optional<OrderedJson>(c.chapterType)},
      {"synopsis", unlessEmpty(c.synopsis)},
      {"status", OrderedJson(c.status.empty() ? std::string("draft") : c.status)},
      {"pov", unlessEmpty(c.pov)},
      {"timelineDate", unlessEmpty(c.timelineDate)},
      {"arcSummary", unlessFalsy(c.arcSummary, orig("arcSummary"))},
      {"tensionPlot", unlessFalsy(c.tensionPlot, orig("tensionPlot"))},
      {"pacing", unlessFalsy(c.pacing, orig("pacing"))},
      {"continuityFlags", unlessFalsy(c.continuityFlags, orig("continuityFlags"))},
      {"continuityFacts", unlessFalsy(c.continuityFacts, orig("continuityFacts"))},
      {"characterTracking", c.characterTracking.is_object() && !c.characterTracking.empty()
                                ? std::optional<OrderedJson>(
                                      keepOriginal(c.characterTracking, orig("characterTracking")))
                                : std::nullopt},
      {"narrativeVoice", unlessFalsy(c.narrativeVoice, orig("narrativeVoice"))},
      {"tone", unlessFalsy(c.tone, orig("tone"))},
      {"pacingClassification", unlessFalsy(c.pacingClassification, orig("pacingClassification"))},
      {"styleConsistency", number(c.styleConsistency)},
      {"anomalies", unlessFalsy(c.anomalies, orig("anomalies"))},
      {"chapterStyleSummary", unlessFalsy(c.chapterStyleSummary, orig("chapterStyleSummary"))},
      {"lastAnalyzedAt", unlessEmpty(c.lastAnalyzedAt)},
      {"previousAnalysis", unlessFalsy(c.previousAnalysis, orig("previousAnalysis"))},
      {"ornamentOverrides", unlessFalsy(c.ornamentOverrides, orig("ornamentOverrides"))},
      {"created", unlessEmpty(c.createdAt)},
      {"modified", unlessEmpty(c.modifiedAt)},
  };
  // The older name of tensionPlot is read once and then written under the new name.
  owned.push_back({"tensionCurve", std::nullopt});
  // An extra tensionCurve means the file had both names. Taking the entry off the owned list makes
  // it an ordinary unknown key, which placeKeys() would otherwise refuse to write.
  if (c.extra.contains("tensionCurve"))
    owned.pop_back();
  return placeKeys(std::move(owned), original, unknownFromExtra(c.extra, original));
}

// Uses the same type and status defaults as chapterFromMeta(), one timestamp for both dates, and
// sets dirname itself. The caller supplies the id.
model::Chapter synthesizedChapter(std::string id, std::string_view dirname,
                                  const std::string& now) {
  model::Chapter c;
  c.id = std::move(id);
  c.title = titleFromDirname(dirname);
  c.chapterType = "chapter";
  c.status = "draft";
  c.createdAt = now;
  c.modifiedAt = now;
  c.dirname = std::string(dirname);
  return c;
}

// --------------------------------------------------------------------------------------------
// Scenes.

model::Scene sceneFromFile(const YamlMapping& fm, std::string_view body) {
  FieldSource f(fm);
  model::Scene s;
  s.id = f.string("id");
  s.title = f.string("title");
  s.synopsis = f.string("synopsis");
  s.status = f.string("status");
  if (s.status.empty())
    s.status = "draft";
  s.pov = f.text("pov");
  s.locationId = f.text("locationId");
  s.timelineDate = f.text("timelineDate");
  s.timelineLabel = f.text("timelineLabel");
  s.characters = f.stringList("characters");
  s.purpose = f.stringList("purpose");
  s.timelineType = f.text("timelineType");
  s.chapterSubtitle = f.text("chapterSubtitle");
  // Stays unset unless the file holds a mapping. An empty mapping gives an empty but present map,
  // which is written back as {}; entries that are not booleans are left out.
  if (const OrderedJson* v = f.get("headerVisibility"); v && v->is_object()) {
    std::map<std::string, bool> map;
    for (const auto& [key, value] : v->items()) {
      if (value.is_boolean())
        map[key] = value.get<bool>();
    }
    s.headerVisibility = std::move(map);
  }
  s.tensionLevel = f.number("tensionLevel");
  s.narrativeBeats = f.list("narrativeBeats");
  s.continuityFlags = f.list("continuityFlags");
  s.continuityFacts = f.list("continuityFacts");
  s.inferredLocation = f.text("inferredLocation");
  s.inferredDate = f.text("inferredDate");
  s.inferredTimelinePosition = f.text("inferredTimelinePosition");
  s.lastAnalyzedAt = f.text("lastAnalyzedAt");
  s.lastAnalyzedContentHash = f.text("lastAnalyzedContentHash");
  // The position is stored as a whole number, so a fraction in the file is cut off: 12.7 becomes
  // 12.
  if (auto pos = f.number("lastCursorPos"); pos && std::isfinite(*pos)) {
    s.lastCursorPos = static_cast<long long>(*pos);
  }
  // Read here, before extras(), so the key counts as used; it is applied further down, once the
  // content needed for a recount exists.
  const std::optional<double> words = f.number("wordCount");
  s.createdAt = f.string("created");
  s.modifiedAt = f.string("modified");
  // Where the scene stands comes from project.json; the text is the body.
  for (const char* derived : {"chapterId", "order", "content", "_filename"})
    f.ignore(derived);
  s.extra = f.extras();

  s.content = content::markdownToHtml(body);
  // The stored count is trusted only from 1 up to below the int limit, which keeps the cast in
  // range. A missing, zero, negative or huge count is replaced by counting the words of the
  // converted text.
  if (words && std::isfinite(*words) && *words >= 1 && *words < 2147483647.0) {
    s.wordCount = static_cast<int>(*words);
  } else {
    s.wordCount = content::countWordsInHtml(s.content);
  }
  return s;
}

// Follows the pattern of chapterMetaJson(). id, title, status and wordCount are written in all
// cases, so a word count obtained by recounting is stored with the next save.
OrderedJson sceneFrontMatterJson(const model::Scene& s, const OrderedJson* original) {
  auto orig = [&](const char* key) { return member(original, key); };
  std::optional<OrderedJson> visibility;
  if (s.headerVisibility) {
    visibility = keepOriginal(visibilityJson(*s.headerVisibility), orig("headerVisibility"));
  }
  // Tests for presence, not for truth, so a cursor at position 0 is written.
  std::optional<OrderedJson> cursor;
  if (s.lastCursorPos)
    cursor = OrderedJson(*s.lastCursorPos);
  std::vector<OwnedKey> owned = {
      {"id", OrderedJson(s.id)},
      {"title", OrderedJson(s.title)},
      {"synopsis", unlessEmpty(s.synopsis)},
      {"status", OrderedJson(s.status.empty() ? std::string("draft") : s.status)},
      {"pov", unlessEmpty(s.pov)},
      {"locationId", unlessEmpty(s.locationId)},
      {"timelineDate", unlessEmpty(s.timelineDate)},
      {"timelineLabel", unlessEmpty(s.timelineLabel)},
      {"characters", stringList(s.characters)},
      {"purpose", stringList(s.purpose)},
      {"timelineType", unlessEmpty(s.timelineType)},
      {"chapterSubtitle", unlessEmpty(s.chapterSubtitle)},
      {"headerVisibility", visibility},
      {"tensionLevel", number(s.tensionLevel)},
      {"narrativeBeats", unlessFalsy(s.narrativeBeats, orig("narrativeBeats"))},
      {"continuityFlags", unlessFalsy(s.continuityFlags, orig("continuityFlags"))},
      {"continuityFacts", unlessFalsy(s.continuityFacts, orig("continuityFacts"))},
      {"inferredLocation", unlessEmpty(s.inferredLocation)},
      {"inferredDate", unlessEmpty(s.inferredDate)},
      {"inferredTimelinePosition", unlessEmpty(s.inferredTimelinePosition)},
      {"lastAnalyzedAt", unlessEmpty(s.lastAnalyzedAt)},
      {"lastAnalyzedContentHash", unlessEmpty(s.lastAnalyzedContentHash)},
      {"lastCursorPos", cursor},
      {"wordCount", OrderedJson(s.wordCount)},
      {"created", unlessEmpty(s.createdAt)},
      {"modified", unlessEmpty(s.modifiedAt)},
  };
  return placeKeys(std::move(owned), original, unknownFromExtra(s.extra, original));
}

std::string sceneFileText(const model::Scene& scene, const OrderedJson* original) {
  return joinFrontMatter(writeYamlMapping(sceneFrontMatterJson(scene, original)),
                         content::htmlToMarkdown(scene.content));
}

// --------------------------------------------------------------------------------------------
// Sections.

model::Section sectionFromFile(const YamlMapping& fm, std::string_view body) {
  FieldSource f(fm);
  model::Section s;
  s.id = f.string("id");
  s.type = f.string("type");
  f.ignore("category"); // the list the section stands in decides
  const std::optional<double> words = f.number("wordCount");
  s.createdAt = f.string("created");
  s.modifiedAt = f.string("modified");
  for (const char* derived : {"order", "content", "_filename"})
    f.ignore(derived);
  s.extra = f.extras();
  s.content = content::markdownToHtml(body);
  // The same range rule as for scenes: a stored count outside it is replaced by a recount.
  if (words && std::isfinite(*words) && *words >= 1 && *words < 2147483647.0) {
    s.wordCount = static_cast<int>(*words);
  } else {
    s.wordCount = content::countWordsInHtml(s.content);
  }
  return s;
}

// category is written from the record although sectionFromFile() ignores it, so changing the word
// in the file does not move the section to another list.
OrderedJson sectionFrontMatterJson(const model::Section& s, const OrderedJson* original) {
  const std::vector<OwnedKey> owned = {
      {"id", OrderedJson(s.id)},
      {"type", OrderedJson(s.type)},
      {"category", OrderedJson(model::sectionCategoryName(s.category))},
      {"wordCount", OrderedJson(s.wordCount)},
      {"created", unlessEmpty(s.createdAt)},
      {"modified", unlessEmpty(s.modifiedAt)},
  };
  return placeKeys(std::move(owned), original, unknownFromExtra(s.extra, original));
}

std::string sectionFileText(const model::Section& section, const OrderedJson* original) {
  return joinFrontMatter(writeYamlMapping(sectionFrontMatterJson(section, original)),
                         content::htmlToMarkdown(section.content));
}

} // namespace folio::storage
