#pragma once
// The caps a request must fit before it is sent: its own size (prompt estimate plus answer
// budget), and per project and calendar month a spend in US dollars by the price table, or a
// token count for models without a price. A refused request costs nothing and names its cap.

#include "ai/router.h"

#include <optional>

namespace folio::ai {

struct BudgetLimits {
  long long maxRequestTokens = 200'000;
  double monthlyUsd = 10.0;
  /// For models the price table does not know.
  long long monthlyUnpricedTokens = 2'000'000;

  /// Reads `settings.ai` of project.json: maxRequestTokens, monthlyBudgetUsd,
  /// monthlyUnpricedTokens (each only when a positive number).
  static BudgetLimits fromProjectSettings(const Json& ai);
  /// Writes only what differs from the defaults.
  void writeTo(Json& ai) const;
};

struct MonthSpend {
  double costUsd = 0;
  long long unpricedTokens = 0;
};

struct RequestEstimate {
  long long inputTokens = 0;
  long long maxOutputTokens = 0;
  /// Input and the whole answer budget at the model's prices; nothing when it has none.
  std::optional<double> worstCaseUsd;
};

RequestEstimate estimateRequest(const ResolvedRequest& request, const Json& priceOverrides);

/// The refusal, or nothing when the request fits.
std::optional<AIError> checkBudget(const RequestEstimate& estimate, const BudgetLimits& limits,
                                   const MonthSpend& month);

} // namespace folio::ai
