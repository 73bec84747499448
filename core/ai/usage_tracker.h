#pragma once
// The token counter of one whole-manuscript run: each labelled call's tokens and time, summed
// per label and over all. The run empties it at its start and writes its report at the end.

#include "ai/providers/provider.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace folio::ai {

class UsageTracker {
public:
  void resetUsage();
  /// A call without usage is not counted.
  void recordUsage(const std::string& label, const std::optional<Usage>& usage,
                   std::optional<long long> elapsedMs);
  /// {"byLabel": {label: {calls, inputTokens, outputTokens, elapsedMs}}, "totals": {…}}.
  Json getUsageSummary() const;

private:
  struct Entry {
    std::string label;
    long long inputTokens = 0;
    long long outputTokens = 0;
    long long elapsedMs = 0;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

} // namespace folio::ai
