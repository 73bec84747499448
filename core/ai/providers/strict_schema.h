#pragma once
// OpenAI's strict structured output accepts only a subset of JSON Schema: every property
// listed in required, additionalProperties false on every object, anyOf but no oneOf, and few
// of the validation keywords. Our schemas use optional fields, oneOf and minLength freely, so
// the json_schema rung sends a strict copy; the answer is still checked against the original.

#include <nlohmann/json.hpp>

namespace folio::ai {

/// The strict copy: optional properties become required but nullable, oneOf becomes anyOf,
/// and keywords strict mode refuses are dropped.
nlohmann::json strictSchemaCopy(const nlohmann::json& schema);

} // namespace folio::ai
