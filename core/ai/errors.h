#pragma once
// What an analysis failure is called on screen, and the error record of the rule-based rewrite
// engines.

#include "base/result.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::ai {

/// The category of an analysis failure: "parse", "timeout", "rate_limit", "network",
/// "not_found", "content", "concurrent", "auth" or "default". A known `code` decides; without
/// one the message's text does.
std::string classifyAIError(const Error& error);
std::string classifyAIError(std::string_view message);

/// The sentence for the failure of an operation ("scene_analysis", "chapter_analysis" or
/// "character_analysis"; anything else reads as a scene). Also writes a console warning with
/// the category, code and message.
std::string friendlyError(const Error& error, std::string_view operationType = "scene_analysis");
std::string friendlyError(std::string_view message,
                          std::string_view operationType = "scene_analysis");

struct RewriteError {
  std::string errorType;
  std::string description;
  std::string cause;
  std::vector<std::string> requiredConditions;
  std::vector<std::string> safeNextSteps;

  nlohmann::ordered_json toJson() const;
};

struct RewriteErrorOptions {
  std::optional<std::string> description;
  std::optional<std::string> cause;
  std::vector<std::string> requiredConditions;
  std::vector<std::string> safeNextSteps;
};

/// The nine categories, in the order they are checked.
const std::vector<std::string>& rewriteErrorTypes();
/// The order the record's parts are shown in.
const std::vector<std::string>& rewriteErrorComponentOrder();

/// None for a category outside the nine. The record is returned by value, so nothing that
/// holds it can change what another holder sees.
std::optional<RewriteError> buildRewriteError(std::string_view category,
                                              const RewriteErrorOptions& options = {});

/// The category a violation record's flags point to; none for a non-object or no flag.
std::optional<std::string> classifyRewriteError(const nlohmann::json& violation);
std::optional<std::string> classifyRewriteError(const nlohmann::ordered_json& violation);

} // namespace folio::ai
