#pragma once
// What a project's language-model use has cost: reference/ai-usage.json counts, per calendar
// month, requests, tokens in and out, the estimated cost and the answers served from the
// cache, in total and per provider, model and feature. It is also where the monthly budget
// reads how much has been spent.

#include "ai/budget.h"
#include "ai/cache.h"
#include "ai/router.h"
#include "base/result.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace folio::ai {

/// "reference/ai-usage.json" inside the project folder.
std::filesystem::path usageFilePath(const std::filesystem::path& projectDir);

/// "YYYY-MM" of `when` in UTC.
std::string monthKey(std::chrono::system_clock::time_point when);

class UsageLedger {
public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  UsageLedger(std::filesystem::path file, Clock clock);

  /// Reads the file; a file that cannot be read is moved aside (never overwritten) and the
  /// count starts again.
  Status load();
  void record(const ResolvedRequest& request, const AIResult& result, std::optional<double> costUsd,
              bool priced);
  MonthSpend month();
  std::string currentMonth();
  /// The whole record, as stored.
  Json snapshot();
  /// Writes the record now.
  Status save();
  /// Runs each write inside `guard` (the project's save queue), so it never overlaps a save.
  using WriteGuard = std::function<Status(const std::function<Status()>& write)>;
  void setWriteGuard(WriteGuard guard);
  /// Where an unreadable file was moved.
  std::optional<std::filesystem::path> setAside() const { return setAside_; }

private:
  std::filesystem::path file_;
  Clock clock_;
  std::mutex mutex_;
  std::mutex writeMutex_;
  Json data_;
  std::optional<std::filesystem::path> setAside_;
  WriteGuard guard_;
};

/// The accounting of one open project: budgets checked, usage recorded, identical requests
/// served from the cache.
class ProjectAccounting final : public RequestAccounting {
public:
  ProjectAccounting(std::filesystem::path projectDir, UsageLedger::Clock clock);

  void setLimits(BudgetLimits limits);
  BudgetLimits limits();
  /// The settings' price and context overrides ("provider:model" → fields).
  void setPriceOverrides(Json overrides);

  std::optional<AIResult> lookup(const ResolvedRequest& request) override;
  std::optional<AIError> admit(const ResolvedRequest& request) override;
  void record(const ResolvedRequest& request, const AIResult& result) override;

  /// The dry run: tokens, worst-case cost and what this month has spent.
  Json estimate(const ResolvedRequest& request);

  UsageLedger& ledger() { return ledger_; }
  ResponseCache& cache() { return cache_; }

private:
  UsageLedger ledger_;
  ResponseCache cache_;
  std::mutex mutex_;
  BudgetLimits limits_;
  Json overrides_ = Json::object();
};

/// The usage record as text for the command line: one line per month with its totals, then
/// one per provider, model and feature.
std::string formatUsageText(const Json& usage);

} // namespace folio::ai
