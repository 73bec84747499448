/*
 * Rewrites a JSON schema recursively into a new tree and leaves the input untouched. strict()
 * walks the keywords of one object, recursing into branches, items, definitions and properties,
 * and then builds the object keywords anew. nullable() is applied to properties that were not
 * required, so that null can stand where the field could have been left out.
 */
#include "ai/providers/strict_schema.h"

#include <algorithm>
#include <set>
#include <string>

namespace folio::ai {

namespace {

using Json = nlohmann::json;

// What strict mode takes; everything else (minLength, pattern, format, minimum, minItems,
// default, examples, …) is left to our own validator.
const std::set<std::string>& keptKeywords() {
  // A keyword missing here is dropped, unless strict() handles it by name as it does oneOf.
  static const std::set<std::string> kept = {"type",
                                             "properties",
                                             "required",
                                             "items",
                                             "enum",
                                             "const",
                                             "anyOf",
                                             "description",
                                             "title",
                                             "$ref",
                                             "$defs",
                                             "definitions",
                                             "additionalProperties"};
  return kept;
}

// Adds null to what a schema accepts, by the first form that fits. The type "string" becomes
// ["string", "null"], a type list or an anyOf gains an entry, and a schema with neither, such as a
// bare $ref, is wrapped in an anyOf beside a null branch. One that already lists null comes back
// unchanged.
Json nullable(Json schema) {
  if (schema.is_object() && schema.contains("type")) {
    Json& type = schema["type"];
    if (type.is_string()) {
      if (type != "null")
        type = Json::array({type, "null"});
      return schema;
    }
    if (type.is_array()) {
      for (const Json& t : type) {
        if (t == "null")
          return schema;
      }
      type.push_back("null");
      return schema;
    }
  }
  if (schema.is_object() && schema.contains("anyOf") && schema["anyOf"].is_array()) {
    for (const Json& branch : schema["anyOf"]) {
      if (branch.is_object() && branch.value("type", Json()) == "null")
        return schema;
    }
    schema["anyOf"].push_back({{"type", "null"}});
    return schema;
  }
  return {{"anyOf", Json::array({schema, {{"type", "null"}}})}};
}

Json strict(const Json& schema) {
  // A schema may also be a plain boolean; anything that is no object passes through as it is.
  if (!schema.is_object())
    return schema;
  Json out = Json::object();
  for (auto it = schema.begin(); it != schema.end(); ++it) {
    const std::string& key = it.key();
    if (key == "oneOf") {
      Json branches = Json::array();
      if (it->is_array()) {
        for (const Json& b : *it)
          branches.push_back(strict(b));
      }
      out["anyOf"] = std::move(branches);
    } else if (key == "anyOf" && it->is_array()) {
      Json branches = Json::array();
      for (const Json& b : *it)
        branches.push_back(strict(b));
      out["anyOf"] = std::move(branches);
    } else if (key == "items") {
      out["items"] = strict(*it);
    } else if ((key == "$defs" || key == "definitions") && it->is_object()) {
      Json defs = Json::object();
      for (auto d = it->begin(); d != it->end(); ++d)
        defs[d.key()] = strict(*d);
      out[key] = std::move(defs);
    } else if (key == "properties" || key == "required" || key == "additionalProperties") {
      // Rebuilt below.
    } else if (keptKeywords().count(key)) {
      out[key] = *it;
    }
  }
  // A type list such as ["object", "null"] counts as an object too, and so does a schema that has
  // properties but no type.
  const bool isObject =
      (schema.contains("type") &&
       (schema["type"] == "object" ||
        (schema["type"].is_array() && std::find(schema["type"].begin(), schema["type"].end(),
                                                "object") != schema["type"].end()))) ||
      schema.contains("properties");
  if (isObject) {
    std::set<std::string> required;
    if (schema.contains("required") && schema["required"].is_array()) {
      for (const Json& r : schema["required"]) {
        if (r.is_string())
          required.insert(r.get<std::string>());
      }
    }
    Json properties = Json::object();
    Json names = Json::array();
    if (schema.contains("properties") && schema["properties"].is_object()) {
      for (auto p = schema["properties"].begin(); p != schema["properties"].end(); ++p) {
        // Made strict first: a oneOf is an anyOf by then, so nullable() can add a null branch to
        // it instead of wrapping the whole schema.
        Json property = strict(*p);
        if (!required.count(p.key()))
          property = nullable(std::move(property));
        properties[p.key()] = std::move(property);
        names.push_back(p.key());
      }
    }
    out["properties"] = std::move(properties);
    // Names each property, whether it was required before or not. An object without properties
    // gets an empty list and, with additionalProperties false, accepts only {}.
    out["required"] = std::move(names);
    out["additionalProperties"] = false;
  }
  return out;
}

} // namespace

nlohmann::json strictSchemaCopy(const nlohmann::json& schema) { return strict(schema); }

} // namespace folio::ai
