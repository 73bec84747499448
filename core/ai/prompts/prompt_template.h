#pragma once
// The contract the rule-based rewrite and style engines declare their prompt templates with.
// A template is checked once, when its engine is set up, and then shared read-only.

#include "base/result.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace folio::ai {

/// The interaction surfaces a template must adapt to.
inline constexpr std::string_view kTemplateSurfaces[] = {"inline", "panel", "contextual"};

/// Checks `definition` (id, versions, the seven sections, every surface). A failure's message
/// is "Template validation failed — <field>: <reason>" for the first problem.
Status validateTemplate(const nlohmann::ordered_json& definition);

/// Validates, then hands back the definition as an immutable shared value.
Result<std::shared_ptr<const nlohmann::ordered_json>>
createTemplate(nlohmann::ordered_json definition);

/// The error payload of a template (`type` "error", the template's id and version, the error
/// type, message, details and the suggested action for that type).
nlohmann::ordered_json
buildErrorResponse(const nlohmann::ordered_json& tmpl, std::string_view errorType,
                   std::string_view message,
                   const nlohmann::ordered_json& details = nlohmann::ordered_json::object());

/// The prompt payload for `surface`, or an error payload for the first missing required input
/// or required permission not granted. An invalid template, an unknown surface or a missing
/// permissions record fail like `validateTemplate`.
Result<nlohmann::ordered_json> buildPrompt(const nlohmann::ordered_json& tmpl,
                                           const nlohmann::ordered_json& inputs,
                                           std::string_view surface,
                                           const nlohmann::ordered_json& permissions);

} // namespace folio::ai
