/*
 * Keeps a project's AI usage by month in a JSON file and uses it, with prices and limits, to
 * decide whether a request may run. A request passes through ProjectAccounting: lookup tries the
 * cache, admit compares an estimate with the month's spend, and record books the result and caches
 * it if it succeeded. UsageLedger holds the counts and saves them after every record.
 * ProjectAccounting takes its own mutex before the ledger's, and a save takes writeMutex_ before
 * mutex_; new code must keep that order or two threads can block each other.
 */
#include "ai/usage_ledger.h"

#include "ai/provider_models.h"
#include "base/ascii.h"
#include "storage/file_io.h"

#include <fmt/format.h>

#include <ctime>
#include <system_error>

namespace folio::ai {

namespace {

// Also the template from which add fills in missing counters, so a counter added here appears in
// existing records at their next update.
Json emptyCounts() {
  return {{"requests", 0},           {"inputTokens", 0}, {"outputTokens", 0},
          {"estimatedCostUsd", 0.0}, {"cacheHits", 0},   {"unpricedTokens", 0}};
}

Json emptyRecord() { return {{"version", 1}, {"months", Json::object()}}; }

void add(Json& counts, const AIResult& result, std::optional<double> cost, bool priced) {
  const Json zero = emptyCounts();
  // A new group arrives as null and gets all its counters here; in an existing one, a missing or
  // non-numeric counter is reset to zero, so the reads below find numbers.
  for (auto it = zero.begin(); it != zero.end(); ++it) {
    if (!counts.contains(it.key()) || !counts[it.key()].is_number())
      counts[it.key()] = *it;
  }
  auto bump = [&](const char* key, long long by) {
    counts[key] = counts[key].get<long long>() + by;
  };
  // A cached answer used no tokens this time, so it counts as a hit and leaves requests, tokens
  // and cost alone.
  if (result.cached) {
    bump("cacheHits", 1);
    return;
  }
  bump("requests", result.requests);
  bump("inputTokens", result.usage.inputTokens);
  bump("outputTokens", result.usage.outputTokens);
  if (cost)
    counts["estimatedCostUsd"] = counts["estimatedCostUsd"].get<double>() + *cost;
  // Tokens without a price are counted apart, since the cost cannot show them: 1200 in and 300 out
  // add 1500.
  if (!priced)
    bump("unpricedTokens", result.usage.inputTokens + result.usage.outputTokens);
}

} // namespace

std::filesystem::path usageFilePath(const std::filesystem::path& projectDir) {
  return projectDir / "reference" / "ai-usage.json";
}

// The month is taken in UTC, so it can change some hours before or after local midnight. tm_year
// counts from 1900 and tm_mon from 0: 100 and 0 give "2000-01".
std::string monthKey(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  return fmt::format("{:04}-{:02}", tm.tm_year + 1900, tm.tm_mon + 1);
}

UsageLedger::UsageLedger(std::filesystem::path file, Clock clock)
    : file_(std::move(file)), clock_(std::move(clock)), data_(emptyRecord()) {}

// A missing file is a normal first run and succeeds with an empty record. A file that cannot be
// read, is not JSON or has no `months` object gives an error, yet the ledger stays usable with an
// empty record.
Status UsageLedger::load() {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) {
    data_ = emptyRecord();
    return {};
  }
  Result<std::string> text = storage::readTextFile(file_, "reference/ai-usage.json");
  if (text) {
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next check
    // catches.
    Json parsed = Json::parse(text.value(), nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object() && parsed.contains("months") &&
        parsed["months"].is_object()) {
      data_ = std::move(parsed);
      return {};
    }
  }
  // Kept for the author to look at; the count starts again beside it.
  std::filesystem::path aside = file_;
  aside.replace_filename("ai-usage.unreadable.json");
  std::filesystem::rename(file_, aside, ec);
  if (!ec)
    setAside_ = aside;
  data_ = emptyRecord();
  return Error{"usage_unreadable", "The AI usage record could not be read; it was set aside.",
               file_.string()};
}

std::string UsageLedger::currentMonth() { return monthKey(clock_()); }

void UsageLedger::record(const ResolvedRequest& request, const AIResult& result,
                         std::optional<double> costUsd, bool priced) {
  {
    // The four groups change under one lock, so a snapshot cannot show a result in the totals but
    // not in its provider. The block ends before save, which takes the same mutex itself.
    std::lock_guard lock(mutex_);
    Json& month = data_["months"][monthKey(clock_())];
    if (!month.is_object())
      month = Json::object();
    add(month["totals"], result, costUsd, priced);
    add(month["byProvider"][request.provider], result, costUsd, priced);
    // The provider is part of the key, so the same model name under two providers is counted
    // separately.
    add(month["byModel"][request.provider + ":" + request.model], result, costUsd, priced);
    add(month["byFeature"][request.feature], result, costUsd, priced);
  }
  (void)save();
}

MonthSpend UsageLedger::month() {
  std::lock_guard lock(mutex_);
  MonthSpend spend;
  const std::string key = monthKey(clock_());
  // Checked first because operator[] would insert an empty month into the record merely by being
  // asked.
  if (!data_["months"].contains(key))
    return spend;
  const Json& totals = data_["months"][key].value("totals", Json::object());
  spend.costUsd = totals.value("estimatedCostUsd", 0.0);
  spend.unpricedTokens = totals.value("unpricedTokens", 0LL);
  return spend;
}

Json UsageLedger::snapshot() {
  std::lock_guard lock(mutex_);
  return data_;
}

Status UsageLedger::save() {
  WriteGuard guard;
  {
    // The guard is copied out and called after the lock is released, because the write it runs
    // needs mutex_ too.
    std::lock_guard lock(mutex_);
    guard = guard_;
  }
  // The record is read inside the write, so of two writes racing the later holds both records.
  auto write = [this]() -> Status {
    // Held through the file write, so older bytes cannot land on top of newer ones. mutex_ is held
    // just for the dump, which lets record and month go on while the disk is busy.
    std::lock_guard lock(writeMutex_);
    std::string bytes;
    {
      std::lock_guard data(mutex_);
      bytes = data_.dump(2) + "\n";
    }
    return storage::atomicWriteFile(file_, bytes, "reference/ai-usage.json");
  };
  return guard ? guard(write) : write();
}

void UsageLedger::setWriteGuard(WriteGuard guard) {
  // A save that has already copied the old guard finishes with it; later saves use the new one.
  std::lock_guard lock(mutex_);
  guard_ = std::move(guard);
}

ProjectAccounting::ProjectAccounting(std::filesystem::path projectDir, UsageLedger::Clock clock)
    : ledger_(usageFilePath(projectDir), std::move(clock)) {
  (void)ledger_.load();
}

void ProjectAccounting::setLimits(BudgetLimits limits) {
  std::lock_guard lock(mutex_);
  limits_ = limits;
}

BudgetLimits ProjectAccounting::limits() {
  std::lock_guard lock(mutex_);
  return limits_;
}

void ProjectAccounting::setPriceOverrides(Json overrides) {
  std::lock_guard lock(mutex_);
  // Anything but an object becomes an empty one, so the pricing calls are handed an object
  // whatever the caller passed.
  overrides_ = overrides.is_object() ? std::move(overrides) : Json::object();
}

std::optional<AIResult> ProjectAccounting::lookup(const ResolvedRequest& request) {
  // A request without a cache key counts as a miss.
  if (auto key = cacheKey(request))
    return cache_.get(*key);
  return std::nullopt;
}

// Returns the refusal, or nothing when the request may go. Holding the lock throughout keeps
// prices and limits from changing between the estimate and the check.
std::optional<AIError> ProjectAccounting::admit(const ResolvedRequest& request) {
  std::lock_guard lock(mutex_);
  return checkBudget(estimateRequest(request, overrides_), limits_, ledger_.month());
}

void ProjectAccounting::record(const ResolvedRequest& request, const AIResult& result) {
  ModelInfo info;
  {
    // Held just to read the overrides; the ledger call below writes a file and should not keep
    // admit or estimate waiting.
    std::lock_guard lock(mutex_);
    info = modelInfo(request.provider, request.model, overrides_);
  }
  const std::optional<double> cost =
      result.cached ? std::nullopt
                    : estimateCost(info, result.usage.inputTokens, result.usage.outputTokens);
  ledger_.record(request, result, cost, info.priced());
  // Failed results are booked above but not cached, so a repeat of the request is not answered
  // with the old failure. A result that came from the cache is not stored again.
  if (result.ok && !result.cached) {
    if (auto key = cacheKey(request))
      cache_.put(*key, result);
  }
}

// Runs the same check as admit but books nothing, and gives the refusal as text beside the
// figures. `worstCaseUsd` and `refusal` are null when there is none.
Json ProjectAccounting::estimate(const ResolvedRequest& request) {
  std::lock_guard lock(mutex_);
  const RequestEstimate e = estimateRequest(request, overrides_);
  const MonthSpend month = ledger_.month();
  std::optional<AIError> refusal = checkBudget(e, limits_, month);
  const bool cached = [&] {
    auto key = cacheKey(request);
    return key && cache_.get(*key).has_value();
  }();
  return {{"inputTokens", e.inputTokens},
          {"maxOutputTokens", e.maxOutputTokens},
          {"worstCaseUsd", e.worstCaseUsd ? Json(*e.worstCaseUsd) : Json()},
          {"monthUsd", month.costUsd},
          {"monthUnpricedTokens", month.unpricedTokens},
          {"monthlyLimitUsd", limits_.monthlyUsd},
          {"cached", cached},
          {"refusal", refusal ? Json(refusal->message) : Json()},
          {"provider", request.provider},
          {"model", request.model}};
}

std::string formatUsageText(const Json& usage) {
  std::string out;
  // The order matters: on a const value, operator[] needs the key to exist, so `contains` must
  // come first.
  if (!usage.is_object() || !usage.contains("months") || usage["months"].empty())
    return "No AI requests recorded.\n";
  auto line = [](const std::string& name, const Json& c) {
    return fmt::format("  {:<40} {:>6} requests {:>10} in {:>10} out  US${:.4f}  {} cached\n", name,
                       c.value("requests", 0LL), c.value("inputTokens", 0LL),
                       c.value("outputTokens", 0LL), c.value("estimatedCostUsd", 0.0),
                       c.value("cacheHits", 0LL));
  };
  for (auto m = usage["months"].begin(); m != usage["months"].end(); ++m) {
    out += m.key() + "\n";
    out += line("total", m->value("totals", Json::object()));
    for (const char* group : {"byProvider", "byModel", "byFeature"}) {
      if (!m->contains(group))
        continue;
      // substr(2) drops the "by", so "byProvider" gives lines that start with "provider".
      for (auto it = (*m)[group].begin(); it != (*m)[group].end(); ++it)
        out += line(ascii::lower(std::string(group).substr(2)) + " " + it.key(), *it);
    }
  }
  return out;
}

} // namespace folio::ai
