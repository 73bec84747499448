#pragma once
// The steps every structured-response validator shares: extract the JSON, reject what is not an
// object, check it against the feature's schema, keep only the schema's fields. A feature's
// validator adds its own coercions on top (`normalize`).

#include "ai/analysis_log.h"
#include "platform/telemetry_sink.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace folio::ai {

struct ValidatorResult {
  bool ok = false;
  /// On success: the normalised object, holding only the fields of its schema.
  nlohmann::ordered_json data;
  /// On failure: one sentence naming the first problem.
  std::string error;
};

struct ValidatorConfig {
  /// "M2", "M3", "M4", "voice_engine", "continuity", "insights_summary", "blurb", "cover_brief".
  std::string tag;
  /// The log's source prefix: "M2" gives "M2Validator".
  std::string name;
  const nlohmann::ordered_json* schema = nullptr;
  /// Coerces older shapes after the schema's fields are kept; may reject with a sentence.
  std::function<std::optional<std::string>(nlohmann::ordered_json&)> normalize;
};

struct ValidatorContext {
  std::string model;
  std::string provider;
  AnalysisLog* log = nullptr;
  platform::TelemetrySink* telemetry = nullptr;
};

inline constexpr std::string_view kAnalysisAppVersion = "0.1.0";

ValidatorResult validateStructuredResponse(std::string_view raw, const ValidatorConfig& config,
                                           const ValidatorContext& context = {});

/// A parser's message reduced to where it failed ("parse_error.101 at line 1, column 5"), so
/// nothing of the answer leaves in a report.
std::string parserMessageWithoutText(std::string_view message);

} // namespace folio::ai
