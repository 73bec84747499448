// `folioforge stats`: the daily history, the streaks as they stand today and every chapter's
// words with its length category, as text and as CSV, from a project folder it never changes.

#include "cli_run.h"

#include "../storage/storage_test_support.h"

#include "editing/goals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
using folio::storage::testing::readBytes;
using folio::storage::testing::ScratchDir;
using ::testing::HasSubstr;

// Snapshots the tree as path to bytes, with "<dir>" standing for folders, so that equal maps mean
// the same folders and the same file contents.
std::map<std::string, std::string> contents(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(entry.path(), root).string();
    files[rel] = entry.is_regular_file() ? readBytes(entry.path()) : "<dir>";
  }
  return files;
}

class CliStats : public ::testing::Test {
protected:
  // Works on a copy of the fixture project and puts a writing history into it. The days are
  // counted back from today because a streak depends on the current date; fixed dates would stop
  // matching.
  void SetUp() override {
    fs::copy(FOLIO_FIXTURES_DIR "/project_format/complete", project, fs::copy_options::recursive);
    today = folio::editing::localDayKey(std::chrono::system_clock::now());
    yesterday = *folio::editing::shiftDay(today, -1);
    const fs::path file = project / "project.json";
    // The ordered form keeps the manifest's keys in their original order when it is written back.
    nlohmann::ordered_json manifest = nlohmann::ordered_json::parse(readBytes(file));
    // Yesterday and the day before met, today begun: the current streak is two.
    manifest["settings"]["writingGoals"] = {
        {"projectGoal", 80000},
        {"projectDeadline", "2031-05-01"},
        {"dailyGoal", 500},
        {"history",
         {{*folio::editing::shiftDay(today, -2), {{"wordsWritten", 700}, {"goalMet", true}}},
          {yesterday, {{"wordsWritten", 1234}, {"goalMet", true}}},
          {today, {{"wordsWritten", 20}, {"goalMet", false}}}}},
        {"currentStreak", 0},
        {"longestStreak", 5},
        {"sprintDuration", 25}};
    std::ofstream(file) << manifest.dump(2);
  }

  // Must stay above project, whose initialiser reads it: members are set up in the order they are
  // declared.
  ScratchDir scratch;
  fs::path project = scratch.path() / "book";
  std::string today, yesterday;
};

TEST_F(CliStats, PrintsHistoryStreaksAndChaptersWithoutTouchingTheFolder) {
  const auto before = contents(project);
  const auto run = folio::host::testing::cli("stats", {project.string()});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("Goals: project 80,000 words by 2031-05-01; daily 500 words;"));
  // The manifest stores a current streak of 0, so the 2 can only come from the history: two days
  // met, with today's unmet 20 words not yet breaking the run. The best of 5 matches the stored
  // value, as this history holds no run that long.
  EXPECT_THAT(run.out, HasSubstr("Streak: 2 days (best 5)"));
  EXPECT_THAT(run.out, HasSubstr(yesterday + "     1,234 words  met"));
  EXPECT_THAT(run.out, HasSubstr("Chapters:\n    1  "));
  EXPECT_THAT(run.out, HasSubstr("words · Flash Fiction"));
  EXPECT_EQ(contents(project), before);
}

TEST_F(CliStats, CsvHasOneRowPerDayAndChapter) {
  const auto run = folio::host::testing::cli("stats", {project.string(), "--csv"});
  ASSERT_EQ(run.code, 0) << run.err;
  // A search limited to position 0 tests that the output begins with the header and goes straight
  // on to the book row.
  EXPECT_EQ(run.out.rfind("record,key,title,words,goal_met,category\nbook,", 0), 0u) << run.out;
  // Rows keep all six columns, so a day leaves title and category empty. Numbers stay plain here,
  // 1234 and not the 1,234 of the text report.
  EXPECT_THAT(run.out, HasSubstr("day," + yesterday + ",,1234,true,\n"));
  EXPECT_THAT(run.out, HasSubstr("day," + today + ",,20,false,\n"));
  EXPECT_THAT(run.out, HasSubstr("streak,current,,2,,\n"));
  // The leading newline ties the match to the start of a row.
  EXPECT_THAT(run.out, HasSubstr("\nchapter,1,"));
}

TEST_F(CliStats, WrongUsageAndUnreadableFolders) {
  // No folder and an unknown option are usage errors with code 2; a folder that does not exist
  // gives 1 and a message.
  EXPECT_EQ(folio::host::testing::cli("stats", {}).code, 2);
  EXPECT_EQ(folio::host::testing::cli("stats", {project.string(), "--json"}).code, 2);
  const auto missing = folio::host::testing::cli("stats", {(scratch.path() / "none").string()});
  EXPECT_EQ(missing.code, 1);
  EXPECT_FALSE(missing.err.empty());
}

} // namespace
