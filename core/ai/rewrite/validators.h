#pragma once
// The checks on the four rewrite answers. Line-edit and dialogue answers are read as strict
// JSON: an edit built from a repaired guess could replace the wrong sentence.

#include "base/result.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace folio::ai::rewrite {

struct MicroEdit {
  std::string type;
  std::string originalSentence;
  std::string editedSentence;
  std::string rationale;

  nlohmann::ordered_json toJson() const;
  static MicroEdit fromJson(const nlohmann::ordered_json& j);
};

/// The trimmed answer; "Empty rewrite response" when blank.
Result<std::string> validateRewriteResponse(std::string_view answer);
/// The trimmed answer; "Empty expansion response" when blank.
Result<std::string> validateExpansionResponse(std::string_view answer);
/// The edits whose sentences really differ (white-space runs as one blank).
Result<std::vector<MicroEdit>> validateLineEditResponse(std::string_view answer);
/// The issues as the model gave them.
Result<std::vector<nlohmann::ordered_json>> validateDialogueResponse(std::string_view answer);

} // namespace folio::ai::rewrite
