/*
 * Keeps one entry for each call that reported usage and adds them up only when a summary is asked
 * for, so recording is just an append under the mutex.
 */
#include "ai/usage_tracker.h"

namespace folio::ai {

void UsageTracker::resetUsage() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

void UsageTracker::recordUsage(const std::string& label, const std::optional<Usage>& usage,
                               std::optional<long long> elapsedMs) {
  if (!usage)
    return;
  std::lock_guard lock(mutex_);
  // A call without a measured time adds 0 ms but still counts as a call.
  entries_.push_back({label, usage->inputTokens, usage->outputTokens, elapsedMs.value_or(0)});
}

Json UsageTracker::getUsageSummary() const {
  std::lock_guard lock(mutex_);
  auto zero = [] {
    return Json{{"calls", 0}, {"inputTokens", 0}, {"outputTokens", 0}, {"elapsedMs", 0}};
  };
  Json byLabel = Json::object();
  Json totals = zero();
  for (const Entry& e : entries_) {
    if (!byLabel.contains(e.label))
      byLabel[e.label] = zero();
    // Each entry goes into its label's sum and into the totals, so the label sums add up to the
    // totals.
    for (Json* sum : {&byLabel[e.label], &totals}) {
      (*sum)["calls"] = (*sum)["calls"].get<long long>() + 1;
      (*sum)["inputTokens"] = (*sum)["inputTokens"].get<long long>() + e.inputTokens;
      (*sum)["outputTokens"] = (*sum)["outputTokens"].get<long long>() + e.outputTokens;
      (*sum)["elapsedMs"] = (*sum)["elapsedMs"].get<long long>() + e.elapsedMs;
    }
  }
  return {{"byLabel", byLabel}, {"totals", totals}};
}

} // namespace folio::ai
