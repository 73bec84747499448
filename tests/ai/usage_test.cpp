#include "router_fixture.h"

#include "ai/usage_ledger.h"
#include "ai/usage_tracker.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

using namespace folio;
using namespace folio::ai;
using namespace folio::ai::testing;
using folio::mock::Json;
using folio::mock::Reply;
namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

std::chrono::system_clock::time_point january() {
  return std::chrono::system_clock::from_time_t(1'799'020'800); // 2027-01-03 UTC
}

Json readJson(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return Json::parse(text.str());
}

} // namespace

class UsageTest : public RouterTest {
protected:
  UsageTest() : project_(folder_ / "project"), accounting_(project_, [this] { return now_; }) {}

  AIResult ask(RequestOptions options = {}, const std::string& prompt = "Same words.") {
    options.accounting = &accounting_;
    return send(options, prompt);
  }
  Json month() { return readJson(usageFilePath(project_))["months"]["2027-01"]; }

  std::chrono::system_clock::time_point now_ = january();
  fs::path project_;
  ProjectAccounting accounting_;
};

TEST_F(UsageTest, AnIdenticalRequestAtTemperatureZeroIsServedFromTheCache) {
  use("anthropic", "claude-sonnet-4-6");
  mock_.script("anthropic", {Reply::json(200, mock::successBody("anthropic", "Kept.", 1000, 200))});
  RequestOptions options;
  options.feature = "rewrite";
  AIResult first = ask(options);
  AIResult second = ask(options);
  ASSERT_TRUE(first.ok && second.ok);
  EXPECT_FALSE(first.cached);
  EXPECT_TRUE(second.cached);
  EXPECT_EQ(second.data, "Kept.");
  EXPECT_EQ(mock_.count(), 1u);

  // Anything that shapes the answer makes another request: the prompt, the sampling, the model.
  ask(options, "Other words.");
  options.temperature = 0.7;
  ask(options);
  ask(options);
  EXPECT_EQ(mock_.count(), 4u) << "above temperature 0 nothing is reused";

  const Json m = month();
  EXPECT_EQ(m["totals"]["requests"], 4);
  EXPECT_EQ(m["totals"]["cacheHits"], 1);
  EXPECT_EQ(m["byFeature"]["rewrite"]["cacheHits"], 1);
  EXPECT_EQ(m["byProvider"]["anthropic"]["inputTokens"], 1000 + 3 * 11);
  EXPECT_EQ(m["byModel"]["anthropic:claude-sonnet-4-6"]["outputTokens"], 200 + 3 * 7);
  // 1000 input and 200 output tokens at US$3 and US$15 per million, plus the defaults' three.
  EXPECT_NEAR(m["totals"]["estimatedCostUsd"].get<double>(),
              (1000 + 33) * 3e-6 + (200 + 21) * 15e-6, 1e-9);
}

TEST_F(UsageTest, CutOrFailedAnswersAreNeverCached) {
  use("openai", "gpt-4o");
  mock_.script("openai", {Reply::json(200, mock::successBody("openai", "Half", 5, 5, "length"))});
  AIResult cut = ask();
  ASSERT_FALSE(cut.ok);
  EXPECT_EQ(cut.error->code, "truncated");
  AIResult again = ask();
  ASSERT_TRUE(again.ok);
  EXPECT_FALSE(again.cached);
  EXPECT_EQ(mock_.count(), 2u);
}

TEST_F(UsageTest, ARequestOverItsCapIsRefusedBeforeAnythingIsSent) {
  use("anthropic", "claude-sonnet-4-6");
  RequestOptions big;
  big.maxTokens = 199'999;
  AIResult refused = ask(big, std::string(400, 'x')); // about 100 tokens of prompt
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(refused.error->code, "budget_exceeded");
  EXPECT_THAT(refused.error->message, HasSubstr("limit of 200,000 tokens per request"));
  EXPECT_EQ(mock_.count(), 0u);
  EXPECT_FALSE(fs::exists(usageFilePath(project_))) << "a refused request costs nothing";
}

TEST_F(UsageTest, TheMonthlyLimitCountsThisMonthsSpendAndResetsNextMonth) {
  use("anthropic", "claude-sonnet-4-6");
  BudgetLimits limits;
  limits.monthlyUsd = 0.10;
  accounting_.setLimits(limits);
  mock_.script("anthropic", {Reply::json(200, mock::successBody("anthropic", "A", 20'000, 2'000))});
  RequestOptions options;
  options.maxTokens = 1000;
  ASSERT_TRUE(ask(options, "first").ok); // US$0.09 spent
  AIResult refused = ask(options, "second");
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(refused.error->code, "budget_exceeded");
  EXPECT_THAT(refused.error->message, HasSubstr("monthly limit of US$0.10"));
  EXPECT_THAT(refused.error->message, HasSubstr("US$0.09 used this month"));
  EXPECT_EQ(mock_.count(), 1u);

  now_ += std::chrono::hours(24 * 31);
  EXPECT_TRUE(ask(options, "second").ok);
  EXPECT_EQ(mock_.count(), 2u);
}

TEST_F(UsageTest, ModelsWithoutAPriceCountAgainstATokenCap) {
  use("custom", "llama3", "");
  BudgetLimits limits;
  limits.monthlyUnpricedTokens = 4000;
  accounting_.setLimits(limits);
  mock_.script("custom", {Reply::json(200, mock::successBody("custom", "A", 3000, 500))});
  RequestOptions options;
  options.maxTokens = 1000;
  ASSERT_TRUE(ask(options, "first").ok);
  AIResult refused = ask(options, "second");
  ASSERT_FALSE(refused.ok);
  EXPECT_THAT(refused.error->message, HasSubstr("without a known price"));
  EXPECT_EQ(month()["totals"]["unpricedTokens"], 3500);
}

TEST_F(UsageTest, TheEstimateShowsTokensWorstCaseAndTheMonthSoFar) {
  use("openai", "gpt-4o");
  RequestOptions options;
  options.maxTokens = 8192;
  Result<ResolvedRequest> request =
      router_.resolve("System.", std::string(3996, 'w'), nullptr, options);
  ASSERT_TRUE(request.ok());
  const Json e = accounting_.estimate(request.value());
  EXPECT_EQ(e["inputTokens"], 1001);
  EXPECT_EQ(e["maxOutputTokens"], 8192);
  EXPECT_NEAR(e["worstCaseUsd"].get<double>(), 1001 * 2.5e-6 + 8192 * 10e-6, 1e-9);
  EXPECT_EQ(e["monthUsd"], 0.0);
  EXPECT_TRUE(e["refusal"].is_null());
  EXPECT_EQ(mock_.count(), 0u);
}

TEST_F(UsageTest, AnUnreadableUsageFileIsSetAsideNotOverwritten) {
  fs::create_directories(project_ / "reference");
  std::ofstream(usageFilePath(project_)) << "{ broken";
  ProjectAccounting fresh(project_, [this] { return now_; });
  ASSERT_TRUE(fresh.ledger().setAside());
  std::ifstream kept(*fresh.ledger().setAside());
  std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "{ broken");
}

TEST(UsageTracker, SumsPerLabelAndIgnoresCallsWithoutUsage) {
  UsageTracker tracker;
  tracker.recordUsage("m2_scene", Usage{100, 20}, 50);
  tracker.recordUsage("m2_scene", Usage{10, 2}, std::nullopt);
  tracker.recordUsage("m3_chapter", std::nullopt, 10);
  tracker.recordUsage("m3_chapter", Usage{1, 1}, 5);
  const Json summary = tracker.getUsageSummary();
  EXPECT_EQ(summary["byLabel"]["m2_scene"],
            Json({{"calls", 2}, {"inputTokens", 110}, {"outputTokens", 22}, {"elapsedMs", 50}}));
  EXPECT_EQ(summary["totals"]["calls"], 3);
  tracker.resetUsage();
  EXPECT_EQ(tracker.getUsageSummary()["totals"]["calls"], 0);
}

TEST_F(UsageTest, UsageIsWrittenInsideTheProjectsSaveQueue) {
  use("openai", "gpt-4o");
  int inside = 0;
  bool wrote = false;
  accounting_.ledger().setWriteGuard([&](const std::function<Status()>& write) {
    ++inside;
    Status status = write();
    wrote = fs::exists(usageFilePath(project_));
    return status;
  });
  ASSERT_TRUE(ask().ok);
  EXPECT_EQ(inside, 1);
  EXPECT_TRUE(wrote) << "the file is written while the guard is held";
}
