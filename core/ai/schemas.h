#pragma once
// The response schemas of every structured request, and the checks shared by their validators.
// A schema guides providers that support constrained output and is copied into prompts for
// those that do not; the validator, not the schema, decides what is accepted.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::ai {

const nlohmann::ordered_json& M2_SCENE_ANALYSIS_SCHEMA();
const nlohmann::ordered_json& M3_CHAPTER_ANALYSIS_SCHEMA();
const nlohmann::ordered_json& VOICE_ENGINE_SCHEMA();
const nlohmann::ordered_json& CONTINUITY_VERIFICATION_SCHEMA();
const nlohmann::ordered_json& INSIGHTS_SUMMARY_SCHEMA();
const nlohmann::ordered_json& STORY_BIBLE_SCHEMA();
const nlohmann::ordered_json& PASSIVE_MODE_SCHEMA();
const nlohmann::ordered_json& BLURB_GENERATION_SCHEMA();
const nlohmann::ordered_json& BLURB_ANALYSIS_SCHEMA();
const nlohmann::ordered_json& COVER_BRIEF_SCHEMA();
const nlohmann::ordered_json& PROOFREAD_STYLE_SCHEMA();

struct NamedSchema {
  std::string_view name;
  const nlohmann::ordered_json& schema;
};
/// Every schema above with its constant's name.
std::vector<NamedSchema> allResponseSchemas();

/// The keywords a response schema may use.
const std::vector<std::string>& allowedSchemaKeywords();

/// The first place where `schema` uses a keyword outside the allowed set, or describes an
/// object without `additionalProperties`, as "<path>: <problem>"; none when it is sound.
std::optional<std::string> schemaKeywordProblem(const nlohmann::ordered_json& schema);

/// The first problem of `value` against `schema`, as one sentence: required top-level fields
/// by presence in schema order, then each field's type in the same order, then (recursively)
/// what is inside. None when the value conforms.
std::optional<std::string> firstSchemaProblem(const nlohmann::ordered_json& value,
                                              const nlohmann::ordered_json& schema);

/// `value` with only the fields its schema names, at every level whose object is closed
/// (`additionalProperties` false); open maps keep their keys.
nlohmann::ordered_json keepSchemaFields(const nlohmann::ordered_json& value,
                                        const nlohmann::ordered_json& schema);

} // namespace folio::ai
