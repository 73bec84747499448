/*
 * Decides whether a request fits the project's caps before it is sent. Limits are read from the
 * project's settings, estimateRequest turns a resolved request into token counts and a worst-case
 * price, and checkBudget compares both with the month's spend so far. The outcome is either
 * nothing or a kBudget error whose message names the cap and the figures. Nothing here records
 * spending; the caller supplies the month's totals.
 */
#include "ai/budget.h"

#include "ai/provider_models.h"

#include <fmt/format.h>

#include <cmath>

namespace folio::ai {

namespace {

// Inserts commas from the right, so positions still to come are not shifted: "1234567" gets one at
// 4, then one at 1, giving "1,234,567".
std::string thousands(long long n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

AIError refusal(std::string message) {
  return AIError{ai_errors::kBudget, std::move(message), false, 0, std::nullopt};
}

} // namespace

BudgetLimits BudgetLimits::fromProjectSettings(const Json& ai) {
  BudgetLimits limits;
  if (!ai.is_object())
    return limits;
  // Zero, negative, non-finite and non-numeric values give nothing, so the default stays. The
  // token limits lose any fraction in the casts below.
  auto positive = [&](const char* key) -> std::optional<double> {
    if (ai.contains(key) && ai[key].is_number() && std::isfinite(ai[key].get<double>()) &&
        ai[key].get<double>() > 0)
      return ai[key].get<double>();
    return std::nullopt;
  };
  if (auto v = positive("maxRequestTokens"))
    limits.maxRequestTokens = static_cast<long long>(*v);
  if (auto v = positive("monthlyBudgetUsd"))
    limits.monthlyUsd = *v;
  if (auto v = positive("monthlyUnpricedTokens"))
    limits.monthlyUnpricedTokens = static_cast<long long>(*v);
  return limits;
}

void BudgetLimits::writeTo(Json& ai) const {
  const BudgetLimits defaults;
  // Assigning by key turns a null `ai` into an object, but erase throws on a null, hence the
  // object test. Erasing a default value also removes an older override.
  auto put = [&](const char* key, bool differs, Json value) {
    if (differs)
      ai[key] = std::move(value);
    else if (ai.is_object())
      ai.erase(key);
  };
  put("maxRequestTokens", maxRequestTokens != defaults.maxRequestTokens, maxRequestTokens);
  put("monthlyBudgetUsd", monthlyUsd != defaults.monthlyUsd, monthlyUsd);
  put("monthlyUnpricedTokens", monthlyUnpricedTokens != defaults.monthlyUnpricedTokens,
      monthlyUnpricedTokens);
}

RequestEstimate estimateRequest(const ResolvedRequest& request, const Json& priceOverrides) {
  RequestEstimate e;
  e.inputTokens = request.inputEstimate;
  e.maxOutputTokens = request.maxTokens;
  e.worstCaseUsd = estimateCost(modelInfo(request.provider, request.model, priceOverrides),
                                e.inputTokens, e.maxOutputTokens);
  return e;
}

std::optional<AIError> checkBudget(const RequestEstimate& estimate, const BudgetLimits& limits,
                                   const MonthSpend& month) {
  const long long tokens = estimate.inputTokens + estimate.maxOutputTokens;
  // Reaching the limit exactly is allowed: 150,000 + 50,000 tokens pass a limit of 200,000, one
  // more is refused.
  if (tokens > limits.maxRequestTokens) {
    return refusal("This request could use " + thousands(tokens) +
                   " tokens, more than the limit of " + thousands(limits.maxRequestTokens) +
                   " tokens per request.");
  }
  // A priced model is held to dollars only, an unpriced one to tokens only. With a limit of 10.00
  // and 9.60 spent, a worst case of 0.50 makes 10.10 and is refused.
  if (estimate.worstCaseUsd) {
    if (month.costUsd + *estimate.worstCaseUsd > limits.monthlyUsd) {
      return refusal(fmt::format("This request could cost up to US${:.2f}, which would pass this "
                                 "project's monthly limit of US${:.2f} (US${:.2f} used this "
                                 "month).",
                                 *estimate.worstCaseUsd, limits.monthlyUsd, month.costUsd));
    }
  } else if (month.unpricedTokens + tokens > limits.monthlyUnpricedTokens) {
    return refusal("This request could use " + thousands(tokens) +
                   " tokens of a model without a known price, which would pass this project's "
                   "monthly limit of " +
                   thousands(limits.monthlyUnpricedTokens) + " such tokens (" +
                   thousands(month.unpricedTokens) + " used this month).");
  }
  return std::nullopt;
}

} // namespace folio::ai
