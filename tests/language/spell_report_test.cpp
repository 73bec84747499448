/*
 * Checks the spelling report for a small book, both as JSON and as text: findings per scene, a cap
 * on long lists, and a summary of unknown words by frequency. It also checks that the thread count
 * leaves the result unchanged and that a missing dictionary comes back as an error.
 */
#include "language/spell_report.h"

#include <gtest/gtest.h>

namespace folio::language {
namespace {

std::vector<ReportScene> book() {
  std::string many;
  for (int i = 0; i < 60; ++i)
    many += "qzxv ";
  return {{"One", "Arrival", "s1", "Zyrel saw teh sea.\n\nThe 😀 wrod and teh boat."},
          {"One", "Clean", "s2", "Nothing wrong here."},
          {"Two", "Letter", "s3", many}};
}

TEST(SpellReport, ListsFindingsPerSceneAndUnknownWordsByFrequency) {
  SpellReportOptions options;
  options.acceptedWords = {"zyrel"};
  options.threads = 1;
  auto report = spellingReport(book(), options);
  ASSERT_TRUE(report) << report.error().message;
  const auto& scenes = report.value()["scenes"];
  ASSERT_EQ(scenes.size(), 3u);
  EXPECT_EQ(scenes[0]["total"], 3);
  // Paragraphs count from 1 and offsets from 0 within the paragraph, in UTF-16 units: "The " is 4,
  // the emoji 2 and the space 1, so "wrod" is at 7.
  EXPECT_EQ(
      scenes[0]["findings"][1],
      nlohmann::ordered_json::parse(R"({"word":"wrod","paragraph":2,"offset":7,"length":4})"));
  EXPECT_EQ(scenes[1]["total"], 0);
  EXPECT_EQ(scenes[2]["total"], 60);
  // The scene lists 50 of its 60 findings and gives the other 10 as a number, while the summary
  // still counts all 60.
  EXPECT_EQ(scenes[2]["findings"].size(), 50u);
  EXPECT_EQ(scenes[2]["more"], 10);
  EXPECT_EQ(report.value()["summary"]["unknownWords"].dump(),
            R"([{"word":"qzxv","count":60},{"word":"teh","count":2},{"word":"wrod","count":1}])");
  const std::string text = spellingReportText(report.value());
  EXPECT_NE(text.find("  and 10 more\n"), std::string::npos) << text;
  // A scene without findings stays in the JSON with a total of 0 but is left out of the text.
  EXPECT_EQ(text.find("Clean"), std::string::npos) << text;
}

TEST(SpellReport, TheSameWhateverTheThreads) {
  std::vector<ReportScene> scenes;
  // The number added to each name makes the 120 scenes distinct, so results put together in the
  // wrong order would change the dump.
  for (int i = 0; i < 40; ++i)
    for (const ReportScene& s : book())
      scenes.push_back({s.chapter, s.scene + std::to_string(i), s.id, s.text});
  SpellReportOptions one, four;
  one.threads = 1;
  four.threads = 4;
  EXPECT_EQ(spellingReport(scenes, one).value().dump(),
            spellingReport(scenes, four).value().dump());
}

TEST(SpellReport, AMissingDictionaryIsAnError) {
  SpellReportOptions options;
  options.dictionaries = "/nonexistent";
  auto report = spellingReport(book(), options);
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().message, "The spelling dictionary is missing.");
}

} // namespace
} // namespace folio::language
