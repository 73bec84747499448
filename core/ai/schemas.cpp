/*
 * Holds the JSON schemas for the model's structured answers and a small interpreter that applies
 * them. The schema texts are assembled from raw strings, parsed on first use and handed out by
 * reference. firstSchemaProblem walks a value with checkObject and check, which call each other,
 * and returns the first mismatch as a sentence with its path; keepSchemaFields makes a copy
 * without the fields that a closed object does not list. The two belong together, because the
 * check lets unlisted fields pass. schemaKeywordProblem looks at a schema itself and holds it to
 * the keywords the interpreter understands.
 */
#include "ai/schemas.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace folio::ai {

namespace {

using OJson = nlohmann::ordered_json;

// A fact may be a bare string or an object with at least "detail". The text is spliced into the M2
// and M3 schemas, so a change here alters both.
const char* const kContinuityFacts = R"({"type": "array", "items": {"oneOf": [{"type": "string"},
      {"type": "object", "properties": {"detail": {"type": "string"},
        "category": {"type": "string"}, "evidence": {"type": "string"}},
       "required": ["detail"], "additionalProperties": false}]}})";

// Every listed field is required, so a value the model cannot give has to come as null or an empty
// list where the type allows it, not by leaving the field out. "tension_level" has no null form: a
// number from 1 to 10 must be there.
std::string schemaTextM2() {
  return std::string(R"({"type": "object", "properties": {
  "synopsis": {"type": "string"},
  "characters_present": {"type": "array", "items": {"type": "string"}},
  "pov_character": {"type": ["string", "null"]},
  "scene_purpose": {"type": "array", "items": {"type": "string"}},
  "tension_level": {"type": "integer", "minimum": 1, "maximum": 10},
  "narrative_beats": {"type": "array", "items": {"type": "string"}},
  "continuity_facts": )" +
                     std::string(kContinuityFacts) + R"(,
  "inferred_location": {"type": ["string", "null"]},
  "inferred_date": {"type": ["string", "null"]},
  "inferred_timeline_position": {"type": ["string", "null"]}},
 "required": ["synopsis", "characters_present", "pov_character", "scene_purpose",
   "tension_level", "narrative_beats", "continuity_facts", "inferred_location", "inferred_date",
   "inferred_timeline_position"],
 "additionalProperties": false})");
}

// null stands in both "type" and "enum" of the nullable choices, because conformsShallow applies
// the two tests one after the other and a null missing from either would fail.
// "character_tracking" is a map with free keys: its additionalProperties schema describes the
// value under each key.
std::string schemaTextM3() {
  return std::string(R"({"type": "object", "properties": {
  "synopsis": {"type": ["string", "null"]},
  "arc_summary": {"type": ["string", "null"]},
  "tension_curve": {"type": "array", "items": {"type": "integer", "minimum": 1, "maximum": 10}},
  "pacing": {"type": ["string", "null"], "enum": [null, "slow", "moderate", "fast", "variable"]},
  "continuity_facts": )" +
                     std::string(kContinuityFacts) + R"(,
  "character_tracking": {"type": "object", "additionalProperties": {"type": "object",
    "properties": {"role": {"type": "string"}, "arc_contribution": {"type": "string"}},
    "required": ["role", "arc_contribution"], "additionalProperties": false}},
  "narrative_voice": {"type": ["string", "null"]},
  "tone": {"type": "array", "items": {"type": "string"}},
  "pacing_classification": {"type": ["string", "null"],
    "enum": [null, "staccato", "flowing", "mixed", "varied"]},
  "style_consistency": {"type": ["boolean", "null"]},
  "anomalies": {"type": "array", "items": {"type": "string"}},
  "chapter_style_summary": {"type": ["string", "null"]}},
 "required": ["synopsis", "arc_summary", "tension_curve", "pacing", "continuity_facts",
   "character_tracking", "narrative_voice", "tone", "pacing_classification",
   "style_consistency", "anomalies", "chapter_style_summary"],
 "additionalProperties": false})");
}

std::string schemaTextVoice() {
  return std::string(R"({"type": "object", "properties": {
  "narrative_voice": {"type": ["string", "null"]},
  "tone_classification": {"type": "array", "items": {"type": "string"}},
  "style_consistency_flags": {"type": "array", "items": {"type": "string"}},
  "stylistic_anomalies": {"type": "array", "items": {"type": "string"}},
  "chapter_style_summary": {"type": ["string", "null"]}},
 "required": ["narrative_voice", "tone_classification", "style_consistency_flags",
   "stylistic_anomalies", "chapter_style_summary"],
 "additionalProperties": false})");
}

// A conflict needs two chapter indices and one piece of evidence. With "chapterIndices": [3] in
// the first conflict the check answers: "conflicts[0].chapterIndices" must have at least 2 items.
// An empty "conflicts" list passes, as it has no minItems.
std::string schemaTextContinuity() {
  return std::string(R"({"type": "object", "properties": {
  "conflicts": {"type": "array", "items": {"type": "object", "properties": {
    "description": {"type": "string", "minLength": 1},
    "category": {"type": "string",
      "enum": ["character", "location", "timeline", "object", "plot"]},
    "chapterIndices": {"type": "array", "items": {"type": "integer", "minimum": 1},
      "minItems": 2},
    "evidence": {"type": "array", "items": {"type": "string"}, "minItems": 1},
    "confidence": {"type": "string", "enum": ["high", "medium", "low"]}},
   "required": ["description", "category", "chapterIndices", "evidence", "confidence"],
   "additionalProperties": false}}},
 "required": ["conflicts"],
 "additionalProperties": false})");
}

const char* const kInsightDomain =
    R"({"oneOf": [{"type": "string"}, {"type": "object", "properties": {
      "description": {"type": "string"}, "guidance": {"type": ["string", "null"]}},
     "required": ["description"], "additionalProperties": false}]})";
// A card's "title" must be present but may be empty, while "description" needs at least one
// character; severity and chapter index may be left out.
const char* const kInsightCards = R"({"type": "array", "items": {"type": "object", "properties": {
      "title": {"type": "string"}, "description": {"type": "string", "minLength": 1},
      "severity": {"type": "string", "enum": ["high", "medium", "low", "strength"]},
      "chapterIndex": {"type": "integer", "minimum": 1}},
     "required": ["title", "description"], "additionalProperties": false}})";

// The same nine names appear under "domains" and "guidance", and a tenth for both has to be added
// twice. Neither object has a "required" list, so {"domains": {}} passes. A name outside the nine
// is not reported, and keepSchemaFields drops it.
std::string schemaTextInsights() {
  return std::string(
      R"({"type": "object", "properties": {
  "domains": {"type": "object", "properties": {
    "dashboard": )" +
      std::string(kInsightDomain) + R"(, "structureOverview": )" + std::string(kInsightDomain) +
      R"(,
    "storyline": )" +
      std::string(kInsightDomain) + R"(, "tensionPlot": )" + std::string(kInsightDomain) + R"(,
    "pacingHeatmap": )" +
      std::string(kInsightDomain) + R"(, "characterTracking": )" + std::string(kInsightDomain) +
      R"(,
    "continuity": )" +
      std::string(kInsightDomain) + R"(, "themesMotifs": )" + std::string(kInsightDomain) + R"(,
    "voiceDashboard": )" +
      std::string(kInsightDomain) + R"(},
   "additionalProperties": false},
  "guidance": {"type": "object", "properties": {
    "dashboard": )" +
      std::string(kInsightCards) + R"(, "structureOverview": )" + std::string(kInsightCards) + R"(,
    "storyline": )" +
      std::string(kInsightCards) + R"(, "tensionPlot": )" + std::string(kInsightCards) + R"(,
    "pacingHeatmap": )" +
      std::string(kInsightCards) + R"(, "characterTracking": )" + std::string(kInsightCards) + R"(,
    "continuity": )" +
      std::string(kInsightCards) + R"(, "themesMotifs": )" + std::string(kInsightCards) + R"(,
    "voiceDashboard": )" +
      std::string(kInsightCards) + R"(},
   "additionalProperties": false}},
 "required": ["domains"],
 "additionalProperties": false})");
}

// The three lists must be present but may be empty. Within an entry the names are what is
// required; a role or relationship type may be missing, yet one that is given must come from its
// enum.
std::string schemaTextStoryBible() {
  return std::string(R"({"type": "object", "properties": {
  "characters": {"type": "array", "items": {"type": "object", "properties": {
    "name": {"type": "string", "minLength": 1},
    "aliases": {"type": "array", "items": {"type": "string"}},
    "description": {"type": "string"},
    "role": {"type": "string",
      "enum": ["protagonist", "antagonist", "supporting", "minor", "mentioned"]},
    "evidence": {"type": "string"}},
   "required": ["name"], "additionalProperties": false}},
  "locations": {"type": "array", "items": {"type": "object", "properties": {
    "name": {"type": "string", "minLength": 1},
    "description": {"type": "string"},
    "evidence": {"type": "string"}},
   "required": ["name"], "additionalProperties": false}},
  "relationships": {"type": "array", "items": {"type": "object", "properties": {
    "characterA": {"type": "string", "minLength": 1},
    "characterB": {"type": "string", "minLength": 1},
    "type": {"type": "string", "enum": ["family", "romantic", "friendship", "rivalry",
      "professional", "adversarial", "mentor", "other"]},
    "description": {"type": "string"},
    "evidence": {"type": "string"}},
   "required": ["characterA", "characterB"], "additionalProperties": false}}},
 "required": ["characters", "locations", "relationships"],
 "additionalProperties": false})");
}

// Looser than the M2 schema: "tensionLevel" is a number from 0 to 10, so 6.5 passes here and fails
// there, and nine of the fifteen fields are optional. "characterAliases" maps free keys to lists
// of strings.
std::string schemaTextPassive() {
  return std::string(R"({"type": "object", "properties": {
  "charactersPresent": {"type": "array", "items": {"type": "string"}},
  "povCharacter": {"type": ["string", "null"]},
  "scenePurpose": {"type": "array", "items": {"type": "string"}},
  "tensionLevel": {"type": "number", "minimum": 0, "maximum": 10},
  "sceneType": {"type": "string"},
  "narrativeBeats": {"type": "array", "items": {"type": "string"}},
  "characterAliases": {"type": "object",
    "additionalProperties": {"type": "array", "items": {"type": "string"}}},
  "plotThreads": {"type": "array", "items": {"type": "string"}},
  "continuityFlags": {"type": "array", "items": {"type": "string"}},
  "worldSettingFacts": {"type": "array", "items": {"type": "string"}},
  "contradictions": {"type": "array", "items": {"type": "string"}},
  "inferredLocation": {"type": ["string", "null"]},
  "inferredDate": {"type": ["string", "null"]},
  "dialogueNarrationRatio": {"type": "number", "minimum": 0, "maximum": 1},
  "emotionalTone": {"type": "string"}},
 "required": ["charactersPresent", "povCharacter", "scenePurpose", "tensionLevel", "sceneType",
   "narrativeBeats"],
 "additionalProperties": false})");
}

// minLength 1 rejects an empty text but not one made of blanks, because the check compares the
// size and does not trim.
std::string schemaTextBlurbGeneration() {
  return std::string(R"({"type": "object", "properties": {
  "back_cover": {"type": "string", "minLength": 1},
  "retailer_description": {"type": "string", "minLength": 1},
  "tagline": {"type": "string", "minLength": 1}},
 "required": ["back_cover", "retailer_description", "tagline"],
 "additionalProperties": false})");
}

const char* const kBlurbScore = R"({"type": "object", "properties": {
      "score": {"type": "integer", "minimum": 1, "maximum": 10},
      "strengths": {"type": "array", "items": {"type": "string"}},
      "suggestions": {"type": "array", "items": {"type": "string"}}},
     "required": ["score", "strengths", "suggestions"], "additionalProperties": false})";

// Without a "required" list a text that was not scored may be left out, and even {} passes; a
// score block that is present must be complete.
std::string schemaTextBlurbAnalysis() {
  return std::string(R"({"type": "object", "properties": {
  "back_cover": )" + std::string(kBlurbScore) +
                     R"(,
  "retailer_description": )" +
                     std::string(kBlurbScore) + R"(,
  "tagline": )" + std::string(kBlurbScore) +
                     R"(},
 "additionalProperties": false})");
}

// "avoidElements" alone is optional. The palette needs at least one entry, and "hex" is held to
// being non-empty, not to a colour format.
std::string schemaTextCoverBrief() {
  return std::string(R"({"type": "object", "properties": {
  "mood": {"type": "string", "minLength": 1},
  "imagery": {"type": "string", "minLength": 1},
  "composition": {"type": "string", "minLength": 1},
  "genreConventions": {"type": "string", "minLength": 1},
  "typographyDirection": {"type": "string", "minLength": 1},
  "colorPalette": {"type": "array", "minItems": 1, "items": {"type": "object", "properties": {
    "hex": {"type": "string", "minLength": 1}, "role": {"type": "string", "minLength": 1}},
   "required": ["hex", "role"], "additionalProperties": false}},
  "avoidElements": {"type": "string"}},
 "required": ["mood", "imagery", "composition", "genreConventions", "typographyDirection",
   "colorPalette"],
 "additionalProperties": false})");
}

// The range bounds are tested one by one against 0. That rangeEnd follows rangeStart, or that
// "span" matches the text between them, is beyond what these keywords can express.
std::string schemaTextProofread() {
  return std::string(R"({"type": "object", "properties": {
  "issues": {"type": "array", "items": {"type": "object", "properties": {
    "category": {"type": "string", "enum": ["show-dont-tell", "cliche", "purple-prose",
      "filter-words", "adverb-overuse", "dialogue-tags", "sentence-variety", "head-hopping",
      "punctuation", "homophone", "capitalization"]},
    "severity": {"type": "string", "enum": ["error", "warning", "suggestion"]},
    "confidence": {"type": "number", "minimum": 0, "maximum": 1},
    "message": {"type": "string"},
    "details": {"type": ["string", "null"]},
    "span": {"type": "string"},
    "rangeStart": {"type": "integer", "minimum": 0},
    "rangeEnd": {"type": "integer", "minimum": 0},
    "replacement": {"type": "string"}},
   "required": ["category", "severity", "confidence", "message", "details", "span",
     "rangeStart", "rangeEnd", "replacement"],
   "additionalProperties": false}}},
 "required": ["issues"],
 "additionalProperties": false})");
}

// Gives a single type name and a list of names the same form. An empty result means that the
// schema sets no type, which conformsShallow reads as no restriction.
std::vector<std::string> typesOf(const OJson& schema) {
  std::vector<std::string> out;
  const auto it = schema.find("type");
  if (it == schema.end())
    return out;
  if (it->is_string())
    out.push_back(it->get<std::string>());
  else if (it->is_array())
    for (const OJson& t : *it)
      if (t.is_string())
        out.push_back(t.get<std::string>());
  return out;
}

// A whole number written as 7.0 is parsed as a float and still passes; 7.5 does not.
bool isInteger(const OJson& v) {
  if (v.is_number_integer())
    return true;
  if (!v.is_number_float())
    return false;
  const double d = v.get<double>();
  return std::isfinite(d) && std::floor(d) == d;
}

// A type name outside these seven matches nothing, so a misspelt one makes values fail instead of
// letting them through.
bool hasType(const OJson& v, const std::string& t) {
  if (t == "string")
    return v.is_string();
  if (t == "integer")
    return isInteger(v);
  if (t == "number")
    return v.is_number() && std::isfinite(v.get<double>());
  if (t == "boolean")
    return v.is_boolean();
  if (t == "null")
    return v.is_null();
  if (t == "array")
    return v.is_array();
  if (t == "object")
    return v.is_object();
  return false;
}

std::string numberText(const OJson& n) {
  if (isInteger(n))
    return std::to_string(static_cast<long long>(n.get<double>()));
  return n.dump();
}

/// "an integer between 1 and 10", "a string or null", "one of "slow", "fast" or null", …
std::string expectation(const OJson& schema) {
  // The enum comes before the type, because the choices already say more. For "pacing" the result
  // is: one of "slow", "moderate", "fast", "variable" or null.
  if (auto e = schema.find("enum"); e != schema.end() && e->is_array()) {
    std::string out = "one of ";
    bool withNull = false;
    std::vector<std::string> names;
    for (const OJson& v : *e) {
      if (v.is_null())
        withNull = true;
      else
        names.push_back(v.dump());
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i)
        out += (i + 1 == names.size() && !withNull) ? " or " : ", ";
      out += names[i];
    }
    if (withNull)
      out += " or null";
    return out;
  }
  const auto types = typesOf(schema);
  std::string out;
  for (std::size_t i = 0; i < types.size(); ++i) {
    const std::string& t = types[i];
    std::string noun;
    if (t == "integer" || t == "number") {
      noun = t == "integer" ? "an integer" : "a number";
      const auto lo = schema.find("minimum");
      const auto hi = schema.find("maximum");
      if (lo != schema.end() && hi != schema.end())
        noun += " between " + numberText(*lo) + " and " + numberText(*hi);
      else if (lo != schema.end())
        noun += " of at least " + numberText(*lo);
      else if (hi != schema.end())
        noun += " of at most " + numberText(*hi);
    } else if (t == "string") {
      noun = schema.contains("minLength") ? "a non-empty string" : "a string";
    } else if (t == "array") {
      noun = "a list";
    } else if (t == "object") {
      noun = "an object";
    } else if (t == "boolean") {
      noun = "a boolean";
    } else {
      noun = t;
    }
    if (i)
      out += i + 1 == types.size() ? " or " : ", ";
    out += noun;
  }
  return out.empty() ? "valid" : out;
}

std::optional<std::string> check(const OJson& v, const OJson& schema, const std::string& path);

/// The value itself, without what is inside it.
bool conformsShallow(const OJson& v, const OJson& schema) {
  const auto types = typesOf(schema);
  if (!types.empty()) {
    bool any = false;
    for (const auto& t : types)
      any = any || hasType(v, t);
    if (!any)
      return false;
  }
  // Compared as JSON values, case included: "High" does not match "high", and null passes only if
  // the enum lists it.
  if (auto e = schema.find("enum"); e != schema.end() && e->is_array()) {
    bool found = false;
    for (const OJson& option : *e)
      found = found || option == v;
    if (!found)
      return false;
  }
  // Tested on numbers alone, so a null that the type allows is not held to the limits. Both limits
  // are inclusive.
  if (v.is_number()) {
    const double d = v.get<double>();
    if (auto lo = schema.find("minimum"); lo != schema.end() && d < lo->get<double>())
      return false;
    if (auto hi = schema.find("maximum"); hi != schema.end() && d > hi->get<double>())
      return false;
  }
  if (v.is_string()) {
    // The size is in bytes of UTF-8, not characters: "é" has 2. At a minimum of 1 both ways of
    // counting agree on what is empty.
    if (auto n = schema.find("minLength");
        n != schema.end() && v.get_ref<const std::string&>().size() < n->get<std::size_t>())
      return false;
  }
  return true;
}

// Reports in a fixed order: missing required fields first, then bad declared fields in the order
// of the schema, then bad entries under free keys. `prefix` is empty at the top and otherwise ends
// in a dot, as in "conflicts[0].", so that key names can be appended directly.
std::optional<std::string> checkObject(const OJson& v, const OJson& schema,
                                       const std::string& prefix) {
  const auto props = schema.find("properties");
  const auto req = schema.find("required");
  if (req != schema.end() && req->is_array()) {
    for (const OJson& key : *req) {
      if (key.is_string() && !v.contains(key.get<std::string>()))
        return "Missing required field: \"" + prefix + key.get<std::string>() + "\".";
    }
  }
  if (props != schema.end() && props->is_object()) {
    for (const auto& [key, sub] : props->items()) {
      const auto it = v.find(key);
      if (it == v.end())
        continue;
      if (auto problem = check(*it, sub, prefix + key))
        return problem;
    }
  }
  // An object here is the schema for keys that "properties" does not name, as in
  // "character_tracking". With false nothing is reported: extra fields do not spoil an answer, and
  // keepSchemaFields removes them.
  const auto extra = schema.find("additionalProperties");
  if (extra != schema.end() && extra->is_object()) {
    for (const auto& [key, item] : v.items()) {
      if (props != schema.end() && props->contains(key))
        continue;
      if (auto problem = check(item, *extra, prefix + key))
        return problem;
    }
  }
  return std::nullopt;
}

// Goes from the value itself to its contents, so the deeper steps can rely on its kind. `path`
// names the value in the message and grows by ".key" or "[index]", counted from 0.
std::optional<std::string> check(const OJson& v, const OJson& schema, const std::string& path) {
  // The first alternative that fits settles it, and other keywords next to "oneOf" are not read.
  // When none fits the message stays general, since the complaint of a single alternative would
  // hide the others.
  if (auto one = schema.find("oneOf"); one != schema.end() && one->is_array()) {
    for (const OJson& option : *one)
      if (!check(v, option, path))
        return std::nullopt;
    return "\"" + path + "\" has an unexpected shape.";
  }
  if (!conformsShallow(v, schema))
    return "\"" + path + "\" must be " + expectation(schema) + ".";
  if (v.is_array()) {
    if (auto n = schema.find("minItems"); n != schema.end() && v.size() < n->get<std::size_t>())
      return "\"" + path + "\" must have at least " + std::to_string(n->get<std::size_t>()) +
             (n->get<std::size_t>() == 1 ? " item." : " items.");
    if (auto items = schema.find("items"); items != schema.end()) {
      for (std::size_t i = 0; i < v.size(); ++i)
        if (auto problem = check(v[i], *items, path + "[" + std::to_string(i) + "]"))
          return problem;
    }
  }
  if (v.is_object())
    return checkObject(v, schema, path + ".");
  return std::nullopt;
}

// Leaves at once when a problem is already noted, so recursive calls made after a find do nothing.
// Recurses into the places where a schema can stand: properties, items, additionalProperties and
// oneOf.
void keywordProblem(const OJson& schema, const std::string& path,
                    std::optional<std::string>& problem) {
  if (problem)
    return;
  if (!schema.is_object()) {
    problem = path + ": not a schema";
    return;
  }
  const auto& allowed = allowedSchemaKeywords();
  for (const auto& [key, value] : schema.items()) {
    // Names under "properties" are field names and not keywords; they are not tested here, as the
    // recursion goes to their values.
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      problem = path + ": keyword \"" + key + "\" is not allowed";
      return;
    }
  }
  const auto types = typesOf(schema);
  // Asks for an explicit decision on extra fields, also where "object" is one type among several;
  // without it keepSchemaFields would keep them.
  if (std::find(types.begin(), types.end(), "object") != types.end() &&
      !schema.contains("additionalProperties")) {
    problem = path + ": an object without additionalProperties";
    return;
  }
  if (auto props = schema.find("properties"); props != schema.end())
    for (const auto& [key, sub] : props->items())
      keywordProblem(sub, path + ".properties." + key, problem);
  if (auto items = schema.find("items"); items != schema.end())
    keywordProblem(*items, path + ".items", problem);
  // false and a schema are the two accepted forms; true is refused, as is a number or a string.
  if (auto extra = schema.find("additionalProperties"); extra != schema.end() && extra->is_object())
    keywordProblem(*extra, path + ".additionalProperties", problem);
  else if (extra != schema.end() && !(extra->is_boolean() && !extra->get<bool>()))
    problem = path + ": additionalProperties must be false or a schema";
  if (auto one = schema.find("oneOf"); one != schema.end()) {
    if (!one->is_array()) {
      problem = path + ": oneOf must be a list";
      return;
    }
    for (std::size_t i = 0; i < one->size(); ++i)
      keywordProblem((*one)[i], path + ".oneOf[" + std::to_string(i) + "]", problem);
  }
}

} // namespace

// Parsed once, on the first call; the language makes that initialisation thread-safe, and the
// reference stays good until the program's statics are destroyed. A syntax slip in the text shows
// as a parse exception at that call, not at compile time. The accessors below work the same way.
const OJson& M2_SCENE_ANALYSIS_SCHEMA() {
  static const OJson s = OJson::parse(schemaTextM2());
  return s;
}
const OJson& M3_CHAPTER_ANALYSIS_SCHEMA() {
  static const OJson s = OJson::parse(schemaTextM3());
  return s;
}
const OJson& VOICE_ENGINE_SCHEMA() {
  static const OJson s = OJson::parse(schemaTextVoice());
  return s;
}
const OJson& CONTINUITY_VERIFICATION_SCHEMA() {
  static const OJson s = OJson::parse(schemaTextContinuity());
  return s;
}
const OJson& INSIGHTS_SUMMARY_SCHEMA() {
  static const OJson s = OJson::parse(schemaTextInsights());
  return s;
}
const OJson& STORY_BIBLE_SCHEMA() {
  static const OJson s = OJson::parse(schemaTextStoryBible());
  return s;
}
const OJson& PASSIVE_MODE_SCHEMA() {
  static const OJson s = OJson::parse(schemaTextPassive());
  return s;
}
const OJson& BLURB_GENERATION_SCHEMA() {
  static const OJson s = OJson::parse(schemaTextBlurbGeneration());
  return s;
}
const OJson& BLURB_ANALYSIS_SCHEMA() {
  static const OJson s = OJson::parse(schemaTextBlurbAnalysis());
  return s;
}
const OJson& COVER_BRIEF_SCHEMA() {
  static const OJson s = OJson::parse(schemaTextCoverBrief());
  return s;
}
const OJson& PROOFREAD_STYLE_SCHEMA() {
  static const OJson s = OJson::parse(schemaTextProofread());
  return s;
}

// Names and accessors are paired by hand: a new schema is missing from the list until it gets a
// line here. The call also parses whatever schema has not been used yet.
std::vector<NamedSchema> allResponseSchemas() {
  return {{"M2_SCENE_ANALYSIS_SCHEMA", M2_SCENE_ANALYSIS_SCHEMA()},
          {"M3_CHAPTER_ANALYSIS_SCHEMA", M3_CHAPTER_ANALYSIS_SCHEMA()},
          {"VOICE_ENGINE_SCHEMA", VOICE_ENGINE_SCHEMA()},
          {"CONTINUITY_VERIFICATION_SCHEMA", CONTINUITY_VERIFICATION_SCHEMA()},
          {"INSIGHTS_SUMMARY_SCHEMA", INSIGHTS_SUMMARY_SCHEMA()},
          {"STORY_BIBLE_SCHEMA", STORY_BIBLE_SCHEMA()},
          {"PASSIVE_MODE_SCHEMA", PASSIVE_MODE_SCHEMA()},
          {"BLURB_GENERATION_SCHEMA", BLURB_GENERATION_SCHEMA()},
          {"BLURB_ANALYSIS_SCHEMA", BLURB_ANALYSIS_SCHEMA()},
          {"COVER_BRIEF_SCHEMA", COVER_BRIEF_SCHEMA()},
          {"PROOFREAD_STYLE_SCHEMA", PROOFREAD_STYLE_SCHEMA()}};
}

// Must match what typesOf, conformsShallow, check and checkObject read. A keyword added here
// without code there would be allowed in schemas and then have no effect.
const std::vector<std::string>& allowedSchemaKeywords() {
  static const std::vector<std::string> k{
      "type",     "properties", "required", "additionalProperties",
      "enum",     "minimum",    "maximum",  "minLength",
      "minItems", "items",      "oneOf"};
  return k;
}

// Paths begin with "schema". A "pattern" inside the items of "tone" would give:
// schema.properties.tone.items: keyword "pattern" is not allowed.
std::optional<std::string> schemaKeywordProblem(const OJson& schema) {
  std::optional<std::string> problem;
  keywordProblem(schema, "schema", problem);
  return problem;
}

// Starts at checkObject with an empty prefix, so a top-level field appears as "synopsis" without a
// leading dot. The schema's own type is not consulted; that the value is an object is tested here.
std::optional<std::string> firstSchemaProblem(const OJson& value, const OJson& schema) {
  if (!value.is_object())
    return "Response is not a JSON object.";
  return checkObject(value, schema, "");
}

// Prunes without judging: a value of the wrong type is passed on as it is, so this does not
// replace firstSchemaProblem.
OJson keepSchemaFields(const OJson& value, const OJson& schema) {
  if (value.is_array()) {
    const auto items = schema.find("items");
    if (items == schema.end())
      return value;
    OJson out = OJson::array();
    for (const OJson& v : value)
      out.push_back(keepSchemaFields(v, *items));
    return out;
  }
  if (!value.is_object())
    return value;
  // The alternative is chosen with the same check as in validation. For the fact {"detail": "x",
  // "note": "y"} the string form fails, the object form fits because extra fields are tolerated,
  // and {"detail": "x"} remains. A value that fits no alternative is returned whole.
  if (auto one = schema.find("oneOf"); one != schema.end() && one->is_array()) {
    for (const OJson& option : *one)
      if (!check(value, option, ""))
        return keepSchemaFields(value, option);
    return value;
  }
  const auto props = schema.find("properties");
  const auto extra = schema.find("additionalProperties");
  // Dropping needs an explicit false; where the keyword is absent, unknown fields are kept.
  const bool closed = extra != schema.end() && extra->is_boolean() && !extra->get<bool>();
  OJson out = OJson::object();
  for (const auto& [key, v] : value.items()) {
    // A listed property is pruned by its own schema before the one for free keys is considered,
    // the same precedence as in checkObject. Fields keep the order they had in the input.
    if (props != schema.end() && props->contains(key))
      out[key] = keepSchemaFields(v, (*props)[key]);
    else if (extra != schema.end() && extra->is_object())
      out[key] = keepSchemaFields(v, *extra);
    else if (!closed)
      out[key] = v;
  }
  return out;
}

} // namespace folio::ai
