#pragma once
// The prompts of the four rewrite operations. Every user prompt starts with the author's style
// profile block (empty without a profile, so the prompt then starts with a line break).

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::ai::rewrite {

struct RewritePrompt {
  std::string system;
  std::string user;
};

/// The profile as JSON with two-space indentation between its heading and the calibration
/// lines; empty without a profile.
std::string styleProfileBlock(const nlohmann::ordered_json* profile);

class RewritePromptLoader {
public:
  /// `mode` as stored ("meaning_preserving", …); `dimensions` the active ones in their order.
  static RewritePrompt rewrite(std::string_view mode, const std::vector<std::string>& dimensions,
                               std::string_view text, const nlohmann::ordered_json* profile);
  static RewritePrompt lineEdit(std::string_view text, bool isSelection,
                                const nlohmann::ordered_json* profile);
  static RewritePrompt expansion(std::string_view text, const nlohmann::ordered_json* profile);
  static RewritePrompt dialogue(std::string_view chapterText,
                                const nlohmann::ordered_json* profile);
};

} // namespace folio::ai::rewrite
