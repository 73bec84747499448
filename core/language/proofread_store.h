#pragma once
// The proofreading panel's state for the open scene: the findings of the spelling, grammar and
// style layers, normalised and merged into the ranked, capped list the panel and the editor's
// markers show, with the author's dismissals, ignored rules and applied fixes.

#include "language/grammar.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace folio::language {

/// What the spell checker hands over for one scene: each misspelt word where it stands, as a
/// block and UTF-16 offsets in it (the editor's positions).
struct SpellingMark {
  int block = 0;
  std::size_t offset = 0;
  std::size_t length = 0;
  std::string word;
};

struct BlockRange {
  int block = 0;
  std::size_t start = 0;
  std::size_t end = 0;
};

struct Finding {
  std::string id;
  std::string layer; // spelling, grammar, style
  std::string category;
  std::string severity; // error, warning, suggestion
  std::string message;
  std::optional<std::string> details;
  std::string span;
  std::optional<std::int64_t> rangeStart; // plain-text offsets (grammar and style)
  std::optional<std::int64_t> rangeEnd;
  std::optional<BlockRange> blockRange; // where the editor holds it, when known
  std::optional<std::string> replacement;
  std::vector<std::string> replacements;
  std::string rule;
  double confidence = 0.5;
};

nlohmann::json toJson(const Finding& finding);

/// "pr-" and the 32-bit h × 31 + code unit hash, in base 36, of layer "::" rule "::" the first
/// 80 UTF-16 units of the span (and "::" index when given).
std::string findingId(const std::string& layer, const std::string& rule, const std::string& span,
                      std::optional<int> index);

/// A raw finding checked and completed, or nothing when it cannot be used: the layer must be
/// known and category, message and span non-empty.
std::optional<Finding> normaliseFinding(const nlohmann::json& raw, std::optional<int> index);

/// The selection rule: by severity, each group by confidence (highest first), at most 10
/// errors, 10 warnings and 5 suggestions, in that order, at most 25 in all.
std::vector<Finding> selectFindings(std::vector<Finding> findings);

/// Known categories: key, label and layer.
struct CategoryInfo {
  const char* key;
  const char* label;
  const char* layer;
};
const std::vector<CategoryInfo>& proofreadCategories();

class ProofreadStore {
public:
  /// Another scene opened (or none): every finding, dismissal and applied fix goes, and the
  /// panel closes.
  void openScene(std::optional<std::string> sceneId);
  /// Closing the panel clears the findings.
  void setPanelOpen(bool open);
  /// The open scene was edited for the first time since a save: dismissals and applied fixes
  /// are forgotten.
  void sceneBecameDirty();

  /// Runs the grammar layer over the open scene's blocks. Nothing when the panel is closed or
  /// `sceneId` is not the open scene. `now` is the time in milliseconds. A fixed finding that
  /// the rules find again (the fix was undone) is no longer hidden.
  bool runGrammar(const std::string& sceneId, const std::vector<std::u16string>& blocks,
                  std::size_t contentLength, std::int64_t now,
                  const ReadabilityData& data = ReadabilityData::shared());
  bool setSpelling(const std::string& sceneId, const std::vector<SpellingMark>& marks);
  /// The style layer's raw findings (an object with "issues" or a list), for `sceneId`.
  bool setStyleIssues(const std::string& sceneId, const nlohmann::json& issues, std::int64_t now);

  void dismiss(const std::string& id);
  void ignoreRule(const std::string& rule);
  void markApplied(const std::vector<std::string>& ids);
  void setDisabledCategories(std::vector<std::string> categories);

  const std::vector<Finding>& allIssues() const { return all_; }
  nlohmann::json toJson() const;

private:
  void merge();

  std::optional<std::string> sceneId_;
  bool panelOpen_ = false;
  std::vector<Finding> spelling_;
  std::vector<Finding> grammar_;
  std::vector<Finding> style_;
  bool styleHasResult_ = false;
  std::optional<std::int64_t> grammarLastAnalyzedAt_;
  std::optional<std::int64_t> styleLastAnalyzedAt_;
  std::optional<std::string> styleError_;
  std::set<std::string> dismissed_;
  std::set<std::string> ignoredRules_; // kept for the whole run of the application
  std::set<std::string> applied_;
  std::vector<std::string> disabled_;
  std::vector<Finding> all_;
};

} // namespace folio::language
