// The editor counts words as the author types and the core counts them everywhere else
// (imports, replace-all, the goals session). Both read tests/fixtures/word_counts.json (the
// UI's tests run it too), so the two figures can never drift apart.

#include "content/plain_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace folio::content {
namespace {

TEST(WordCountTable, CoreCounterAgreesWithEveryCase) {
  std::ifstream file(std::string(FOLIO_FIXTURES_DIR) + "/word_counts.json");
  ASSERT_TRUE(file) << "word_counts.json is missing";
  const nlohmann::json table = nlohmann::json::parse(file);
  ASSERT_GE(table.size(), 10u);
  for (const auto& entry : table) {
    EXPECT_EQ(countWordsInText(entry.at("text").get<std::string>()), entry.at("words").get<int>())
        << entry.at("name").get<std::string>();
  }
}

} // namespace
} // namespace folio::content
