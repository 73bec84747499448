#include "ai/prompts/prompt_template.h"

#include <algorithm>
#include <array>

namespace folio::ai {

namespace {

using OJson = nlohmann::ordered_json;

constexpr std::array<const char*, 7> kSections = {"systemConstraints", "userIntentInterpretation",
                                                  "inputPayload",      "outputRequirements",
                                                  "safetyRules",       "errorHandling",
                                                  "surfaceAdaptation"};

Error invalid(std::string_view field, std::string_view reason) {
  return Error{"invalid_template",
               "Template validation failed \u2014 " + std::string(field) + ": " +
                   std::string(reason),
               {}};
}

bool nonEmptyString(const OJson& t, const char* key) {
  const auto it = t.find(key);
  return it != t.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

bool present(const OJson& record, std::string_view key) {
  const auto it = record.find(std::string(key));
  return it != record.end() && !it->is_null();
}

/// A list of strings under `key` of `record`; anything else reads as none.
std::vector<std::string> stringList(const OJson& record, const char* key) {
  std::vector<std::string> out;
  if (!record.is_object())
    return out;
  const auto it = record.find(key);
  if (it == record.end() || !it->is_array())
    return out;
  for (const OJson& v : *it)
    if (v.is_string())
      out.push_back(v.get<std::string>());
  return out;
}

bool granted(const OJson& permissions, const std::string& name) {
  const auto it = permissions.find(name);
  return it != permissions.end() && it->is_boolean() && it->get<bool>();
}

std::string suggestedAction(std::string_view type) {
  if (type == "missing_input")
    return "Provide the required input and retry";
  if (type == "insufficient_permission")
    return "Enable the required permission in settings and retry";
  if (type == "ambiguous_request")
    return "Clarify the request and retry";
  if (type == "constraint_violation")
    return "Modify the request to comply with system constraints";
  return "Review the error details and retry";
}

OJson valueOr(const OJson& record, const char* key, OJson fallback) {
  const auto it = record.find(key);
  return it == record.end() ? std::move(fallback) : *it;
}

} // namespace

Status validateTemplate(const OJson& t) {
  if (!t.is_object())
    return invalid("template", "must be a non-null object");
  if (!nonEmptyString(t, "id"))
    return invalid("id", "must be a non-empty string");
  for (const char* key : {"version", "minEngineVersion"})
    if (!nonEmptyString(t, key))
      return invalid(key, "must be a non-empty semver string");
  for (const char* section : kSections)
    if (!present(t, section))
      return invalid(section, "section is required");
  const OJson& surfaces = t["surfaceAdaptation"];
  if (!surfaces.is_object())
    return invalid("surfaceAdaptation", "must be a non-null object");
  for (std::string_view surface : kTemplateSurfaces)
    if (!present(surfaces, surface))
      return invalid("surfaceAdaptation." + std::string(surface),
                     "each interaction surface must be defined");
  return {};
}

Result<std::shared_ptr<const OJson>> createTemplate(OJson definition) {
  if (auto s = validateTemplate(definition); !s)
    return s.error();
  return std::shared_ptr<const OJson>(std::make_shared<const OJson>(std::move(definition)));
}

OJson buildErrorResponse(const OJson& tmpl, std::string_view errorType, std::string_view message,
                         const OJson& details) {
  return OJson{{"type", "error"},
               {"templateId", valueOr(tmpl, "id", nullptr)},
               {"templateVersion", valueOr(tmpl, "version", nullptr)},
               {"errorType", errorType},
               {"message", message},
               {"details", details},
               {"suggestedAction", suggestedAction(errorType)}};
}

Result<OJson> buildPrompt(const OJson& tmpl, const OJson& inputs, std::string_view surface,
                          const OJson& permissions) {
  if (auto s = validateTemplate(tmpl); !s)
    return s.error();
  if (std::find(std::begin(kTemplateSurfaces), std::end(kTemplateSurfaces), surface) ==
      std::end(kTemplateSurfaces))
    return invalid("surface", "must be one of inline, panel, contextual");
  if (!permissions.is_object())
    return invalid("permissions", "must be a non-null object");
  const OJson given = inputs.is_object() ? inputs : OJson::object();

  const OJson& payload = tmpl["inputPayload"];
  for (const std::string& key : stringList(payload, "required"))
    if (!present(given, key))
      return buildErrorResponse(tmpl, "missing_input", "Required input \"" + key + "\" is missing",
                                OJson{{"input", key}});
  for (const std::string& perm : stringList(payload, "requiredPermissions"))
    if (!granted(permissions, perm))
      return buildErrorResponse(tmpl, "insufficient_permission",
                                "Permission \"" + perm + "\" is required but not granted",
                                OJson{{"permission", perm}});

  const OJson& surfaceConfig = tmpl["surfaceAdaptation"][std::string(surface)];
  OJson shownInputs = given;
  if (surfaceConfig.is_object() && surfaceConfig.contains("allowedInputs") &&
      surfaceConfig["allowedInputs"].is_array()) {
    shownInputs = OJson::object();
    for (const std::string& key : stringList(surfaceConfig, "allowedInputs"))
      if (given.contains(key))
        shownInputs[key] = given[key];
  }

  OJson active = OJson::array();
  const auto modules = tmpl.find("optionalModules");
  if (modules != tmpl.end() && modules->is_array()) {
    for (const OJson& m : *modules) {
      if (!m.is_object())
        continue;
      if (m.contains("requiredPermission") && m["requiredPermission"].is_string() &&
          !granted(permissions, m["requiredPermission"].get<std::string>()))
        continue;
      const auto needs = stringList(m, "requiredInputs");
      if (!std::all_of(needs.begin(), needs.end(),
                       [&](const std::string& k) { return present(given, k); }))
        continue;
      if (m.contains("allowedSurfaces")) {
        const auto allowed = stringList(m, "allowedSurfaces");
        if (std::find(allowed.begin(), allowed.end(), surface) == allowed.end())
          continue;
      }
      active.push_back(m);
    }
  }

  return OJson{{"type", "prompt"},
               {"templateId", tmpl["id"]},
               {"templateVersion", tmpl["version"]},
               {"surface", surface},
               {"system", tmpl["systemConstraints"]},
               {"intent", tmpl["userIntentInterpretation"]},
               {"inputs", std::move(shownInputs)},
               {"outputRequirements", tmpl["outputRequirements"]},
               {"safetyRules", tmpl["safetyRules"]},
               {"errorHandling", tmpl["errorHandling"]},
               {"surfaceConfig", surfaceConfig},
               {"activeModules", std::move(active)},
               {"permissions", permissions}};
}

} // namespace folio::ai
