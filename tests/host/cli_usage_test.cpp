// `folioforge usage` over a usage record the core wrote: the JSON form is the record itself,
// the text form has a line per month, provider, model and feature, and a damaged record or a
// wrong option fails with its exit code instead of printing nothing.

#include "cli_run.h"

#include "../storage/storage_test_support.h"
#include "ai/usage_ledger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using folio::host::testing::cli;
using folio::storage::testing::ScratchDir;
using ::testing::HasSubstr;

folio::ai::ResolvedRequest request(const std::string& feature) {
  folio::ai::ResolvedRequest r;
  r.provider = "anthropic";
  r.model = "claude-sonnet-4-6";
  r.feature = feature;
  return r;
}

} // namespace

TEST(CliUsage, PrintsTheRecordTheCoreWrote) {
  ScratchDir project;
  EXPECT_EQ(cli("usage", {project.path().string()}).out, "No AI requests recorded.\n");

  folio::ai::UsageLedger ledger(folio::ai::usageFilePath(project.path()), [] {
    return std::chrono::system_clock::from_time_t(1'799'020'800); // January 2027
  });
  folio::ai::AIResult answered;
  answered.ok = true;
  answered.requests = 1;
  answered.usage = {1000, 200};
  ledger.record(request("rewrite"), answered, 0.006, true);
  folio::ai::AIResult cached = answered;
  cached.cached = true;
  ledger.record(request("analysis"), cached, std::nullopt, true);

  auto json = cli("usage", {project.path().string(), "--format", "json"});
  ASSERT_EQ(json.code, 0) << json.err;
  EXPECT_EQ(nlohmann::json::parse(json.out), ledger.snapshot());

  auto text = cli("usage", {project.path().string()});
  ASSERT_EQ(text.code, 0) << text.err;
  EXPECT_THAT(text.out, HasSubstr("2027-01\n"));
  EXPECT_THAT(text.out, HasSubstr("provider anthropic"));
  EXPECT_THAT(text.out, HasSubstr("model anthropic:claude-sonnet-4-6"));
  EXPECT_THAT(text.out, HasSubstr("feature analysis"));
  EXPECT_THAT(text.out, HasSubstr("US$0.0060"));

  std::ofstream(folio::ai::usageFilePath(project.path())) << "{ not json";
  EXPECT_EQ(cli("usage", {project.path().string()}).code, 1);
  EXPECT_EQ(cli("usage", {project.path().string(), "--format", "xml"}).code, 2);
  EXPECT_EQ(cli("usage", {}).code, 2);
}
