// The goals store on its own: streaks from a history, recordings in sequence, the recommended
// pace, the length categories, the genre benchmarks and the saved form.

#include "editing/goals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folio::editing {
namespace {

using nlohmann::json;

// The history is what gets loaded; the last three fields are what the store must hold after an
// empty recording for `today`.
struct StreakCase {
  const char* name;
  std::vector<std::pair<std::string, GoalDay>> history;
  int dailyGoal;
  std::string today;
  bool todayMet;
  int current;
  int longest;
};

TEST(GoalsStreaks, DaysGiveMetCurrentAndLongest) {
  // Today's saved mark is not trusted: 600 words against a goal of 500 are loaded as not met and
  // must become met, extending the run to 3. With 100 words today is still open, so the run ending
  // yesterday stays at 2. With a goal of 0, a day with words is met. The expected longest equals
  // the current streak in each row, even after the gap, where the older run has three days; the
  // loaded data holds no longest streak.
  const std::vector<StreakCase> cases = {
      {"empty history", {}, 0, "2027-01-03", false, 0, 0},
      {"today only", {{"2027-01-03", {120, false}}}, 0, "2027-01-03", true, 1, 1},
      {"today not met yet keeps yesterday's run",
       {{"2027-01-01", {500, true}}, {"2027-01-02", {500, true}}, {"2027-01-03", {100, false}}},
       500,
       "2027-01-03",
       false,
       2,
       2},
      {"today met joins the run",
       {{"2027-01-01", {500, true}}, {"2027-01-02", {500, true}}, {"2027-01-03", {600, false}}},
       500,
       "2027-01-03",
       true,
       3,
       3},
      {"a gap breaks the run",
       {{"2026-12-28", {500, true}},
        {"2026-12-29", {500, true}},
        {"2026-12-30", {500, true}},
        {"2027-01-02", {500, true}}},
       500,
       "2027-01-03",
       false,
       1,
       1},
      {"a run across the year end",
       {{"2026-12-31", {10, true}}, {"2027-01-01", {10, true}}},
       0,
       "2027-01-01",
       true,
       2,
       2},
      {"a leap day in the run",
       {{"2028-02-28", {10, true}}, {"2028-02-29", {10, true}}, {"2028-03-01", {10, true}}},
       0,
       "2028-03-01",
       true,
       3,
       3},
      {"a day with words but not met breaks it",
       {{"2027-01-01", {500, true}}, {"2027-01-02", {20, false}}},
       500,
       "2027-01-03",
       false,
       0,
       0},
  };
  for (const StreakCase& c : cases) {
    GoalsStore store;
    // Starts as an object so that the row without days loads as {} and not as null.
    json history = json::object();
    for (const auto& [day, entry] : c.history)
      history[day] = {{"wordsWritten", entry.wordsWritten}, {"goalMet", entry.goalMet}};
    store.loadGoals({{"dailyGoal", c.dailyGoal}, {"history", history}});
    // Recording nothing new recomputes today's mark and the streaks.
    store.startSession(1000, c.today);
    // The total equals the one the session started with, so the difference is 0 and the day's word
    // count stays as loaded.
    store.recordSession(1000, c.today);
    const auto& saved = store.saved();
    auto it = saved.history.find(c.today);
    // Looks the day up with find because some rows have no entry for today, where at() would
    // throw.
    EXPECT_EQ(it != saved.history.end() && it->second.goalMet, c.todayMet) << c.name;
    EXPECT_EQ(saved.currentStreak, c.current) << c.name;
    EXPECT_EQ(saved.longestStreak, c.longest) << c.name;
  }
}

// Each recording adds the growth since the previous one, not since the session start: 5300 - 5000
// gives 300, then 6100 - 5300 adds 800 for 1100. That passes the goal of 1000 and starts the
// streak.
TEST(GoalsRecording, ThreeHundredThenEightHundredMeetsTheDayOnce) {
  GoalsStore store;
  const std::string day = "2027-01-03";
  store.setDailyGoal(1000, day);
  store.startSession(5000, day);
  EXPECT_TRUE(store.recordSession(5300, day));
  EXPECT_EQ(store.saved().history.at(day), (GoalDay{300, false}));
  EXPECT_EQ(store.saved().currentStreak, 0);
  EXPECT_EQ(store.getSessionWords(5300, day), 300);
  // Unrecorded words already count for today.
  EXPECT_EQ(store.getSessionWords(5500, day), 500);
  EXPECT_TRUE(store.recordSession(6100, day));
  EXPECT_EQ(store.saved().history.at(day), (GoalDay{1100, true}));
  EXPECT_EQ(store.saved().currentStreak, 1);
  // The day is already met, so more words are recorded but the streak must not grow a second time.
  EXPECT_TRUE(store.recordSession(6200, day));
  EXPECT_EQ(store.saved().currentStreak, 1);
  EXPECT_EQ(store.saved().longestStreak, 1);
}

TEST(GoalsRecording, DeletionsNeverCountNegativeAndNoOpsAreNotDirty) {
  GoalsStore store;
  const std::string day = "2027-01-03";
  store.startSession(1000, day);
  EXPECT_FALSE(store.isDirty());
  // Deleting 200 words: nothing recorded, nothing dirty.
  EXPECT_FALSE(store.recordSession(800, day));
  EXPECT_FALSE(store.isDirty());
  EXPECT_TRUE(store.saved().history.empty());
  // The total is 100 below the baseline and nothing is recorded yet, so the result stops at 0.
  EXPECT_EQ(store.getSessionWords(700, day), 0);
  EXPECT_TRUE(store.recordSession(900, day));
  // 900 - 800 = 100. Measured from the session start it would be a loss of 100, and words written
  // after a deletion would not count.
  EXPECT_EQ(store.saved().history.at(day).wordsWritten, 100);
  EXPECT_TRUE(store.isDirty());
  // Clears the flag so that the last checks see only what the two empty recordings do.
  store.markClean();
  // Without a daily goal a day with words is met, and stays met after empty recordings.
  EXPECT_TRUE(store.saved().history.at(day).goalMet);
  EXPECT_FALSE(store.recordSession(900, day));
  // Fewer words than before neither reduce the day's count nor take back its mark.
  EXPECT_FALSE(store.recordSession(850, day));
  EXPECT_FALSE(store.isDirty());
  EXPECT_TRUE(store.saved().history.at(day).goalMet);
  EXPECT_EQ(store.saved().currentStreak, 1);
}

// Without startSession there is no baseline, so a total of 500 must not be taken as 500 words
// written today.
TEST(GoalsRecording, NothingHappensWithoutASession) {
  GoalsStore store;
  EXPECT_FALSE(store.recordSession(500, "2027-01-03"));
  EXPECT_TRUE(store.savedForm().is_null());
}

// Times are in milliseconds and the sprint lasts one minute. It runs 20 seconds, stands still from
// 20,000 to 620,000, and at 650,000 has run 20 + 30 = 50 seconds, leaving 10. At 660,000 the
// minute is full.
TEST(GoalsSprint, WordsNeverNegativeAndPausedTimeDoesNotCount) {
  GoalsStore store;
  store.setSprintDuration(1);
  store.startSprint(100, 0);
  // 50 is below the starting total of 100, so the difference is held at 0.
  EXPECT_EQ(store.getSprintWords(50), 0);
  EXPECT_EQ(store.getSprintWords(130), 30);
  store.updateSprintElapsed(20'000);
  store.pauseSprint(20'000);
  // Ten minutes paused: still 40 seconds to go after resuming.
  store.resumeSprint(620'000);
  store.updateSprintElapsed(650'000);
  EXPECT_TRUE(store.sprintActive());
  EXPECT_EQ(store.toJson(0, "2027-01-03")["sprintRemaining"], 10);
  // The update that reaches the full duration also ends the sprint; no separate stop call is
  // needed.
  store.updateSprintElapsed(660'000);
  EXPECT_FALSE(store.sprintActive());
  // Once the sprint has ended the count is 0, though 500 is far above the starting total.
  EXPECT_EQ(store.getSprintWords(500), 0);
}

TEST(GoalsSettings, ClampingAndDefaults) {
  GoalsStore store;
  // Neither a negative project goal nor a missing daily goal changes a new store, so it must not
  // become dirty.
  store.setProjectGoal(-5);
  store.setDailyGoal(std::nullopt, "2027-01-03");
  EXPECT_FALSE(store.isDirty());
  // Durations are held between 1 and 120 minutes, while no value at all gives the default of 25.
  store.setSprintDuration(0);
  EXPECT_EQ(store.saved().sprintDuration, 1);
  store.setSprintDuration(500);
  EXPECT_EQ(store.saved().sprintDuration, 120);
  store.setSprintDuration(std::nullopt);
  EXPECT_EQ(store.saved().sprintDuration, 25);
  EXPECT_TRUE(store.setProjectDeadline("2027-02-01"));
  EXPECT_FALSE(store.setProjectDeadline("next week"));
  // Well formed, but February has no 30th: the date must exist, not just look right. A refused
  // date leaves the earlier deadline in place.
  EXPECT_FALSE(store.setProjectDeadline("2027-02-30"));
  EXPECT_EQ(store.saved().projectDeadline, "2027-02-01");
  // An empty string is a valid call that clears the deadline, unlike a bad date.
  EXPECT_TRUE(store.setProjectDeadline(""));
  EXPECT_FALSE(store.saved().projectDeadline);
}

TEST(GoalsPace, RecommendedDaily) {
  struct Case {
    int goal;
    std::optional<std::string> deadline;
    int total;
    int expected;
  };
  const std::string today = "2027-01-03";
  // The remainder is divided by the days until the deadline and rounded up: 80000 - 79001 = 999
  // over 10 days is 99.9, so 100. A deadline of today or earlier gives no days to divide by, and
  // the whole remainder is due.
  const std::vector<Case> cases = {
      {80000, std::nullopt, 10000, 0},    // no deadline
      {0, "2027-02-01", 10000, 0},        // no goal
      {80000, "2027-01-03", 79000, 1000}, // deadline today: the whole remainder
      {80000, "2026-12-01", 79000, 1000}, // deadline past: the whole remainder
      {80000, "2027-01-13", 79001, 100},  // 999 over ten days, rounded up
      {80000, "2027-01-13", 90000, 0},    // nothing remains
  };
  for (const Case& c : cases) {
    GoalsStore store;
    store.setProjectGoal(c.goal);
    store.setProjectDeadline(c.deadline);
    EXPECT_EQ(store.getRecommendedDaily(c.total, today), c.expected)
        << c.goal << " " << c.deadline.value_or("none") << " " << c.total;
  }
}

TEST(GoalsLength, CategoryBoundaries) {
  // The rows sit on both sides of each limit, because the lower limit belongs to the longer
  // category: 7499 is still a short story, 7500 a novelette.
  const std::vector<std::pair<int, const char*>> cases = {
      {0, "Flash Fiction"},  {999, "Flash Fiction"}, {1000, "Short Story"},
      {7499, "Short Story"}, {7500, "Novelette"},    {17499, "Novelette"},
      {17500, "Novella"},    {39999, "Novella"},     {40000, "Novel"}};
  for (const auto& [words, type] : cases)
    EXPECT_EQ(getManuscriptType(words), type) << words;
}

TEST(GoalsBenchmarks, TableAsGiven) {
  // The initializers are positional: each range reads low, typical, high, and the three pacing
  // shares follow as fast, medium, slow.
  struct Row {
    const char* key;
    const char* label;
    model::BenchmarkRange dialogue, scene, chapter;
    double fast, medium, slow;
    const char* shapeStart;
  };
  const std::vector<Row> rows = {
      {"literary-fiction",
       "Literary Fiction",
       {0.2, 0.35, 0.5},
       {1000, 2000, 4000},
       {3000, 5000, 8000},
       0.15,
       0.55,
       0.3,
       "Gradual build with sustained peaks"},
      {"commercial-fiction",
       "Commercial Fiction",
       {0.35, 0.45, 0.6},
       {800, 1500, 3000},
       {2500, 4000, 6000},
       0.25,
       0.5,
       0.25,
       "Steady escalation with peaks at act breaks"},
      {"mystery-thriller",
       "Mystery & Thriller",
       {0.35, 0.5, 0.65},
       {600, 1200, 2500},
       {2000, 3500, 5000},
       0.35,
       0.45,
       0.2,
       "Steady rise with sharp peaks"},
      {"romance",
       "Romance",
       {0.4, 0.55, 0.7},
       {800, 1500, 3000},
       {2000, 3500, 5500},
       0.2,
       0.5,
       0.3,
       "Oscillating pattern driven by relationship conflict"},
      {"sci-fi-fantasy",
       "Sci-Fi & Fantasy",
       {0.25, 0.4, 0.55},
       {1000, 2000, 4000},
       {3000, 5000, 8000},
       0.2,
       0.5,
       0.3,
       "Rising with world-building plateaus"},
      {"horror",
       "Horror",
       {0.25, 0.4, 0.55},
       {600, 1200, 2500},
       {2000, 3500, 5000},
       0.3,
       0.45,
       0.25,
       "Ratcheting pattern"},
      {"ya",
       "Young Adult",
       {0.4, 0.55, 0.7},
       {600, 1200, 2500},
       {1500, 3000, 4500},
       0.3,
       0.5,
       0.2,
       "Fast-moving with strong emotional peaks"},
      {"middle-grade",
       "Middle Grade",
       {0.4, 0.55, 0.7},
       {400, 800, 1800},
       {1000, 2000, 3500},
       0.3,
       0.5,
       0.2,
       "Clear rising action"},
      {"memoir",
       "Memoir / Creative Nonfiction",
       {0.15, 0.3, 0.45},
       {1000, 2000, 4000},
       {3000, 5000, 8000},
       0.1,
       0.5,
       0.4,
       "Thematic arc with reflective valleys"},
      {"historical",
       "Historical Fiction",
       {0.25, 0.4, 0.55},
       {1000, 2000, 4000},
       {3000, 5000, 8000},
       0.2,
       0.5,
       0.3,
       "Rising with period-detail plateaus"},
  };
  // The loop goes only through the expected rows, so this size check is what catches a genre added
  // to the model but not here.
  ASSERT_EQ(model::genres().size(), rows.size());
  // The doubles are compared exactly, so a value in the model must be written as the same decimal,
  // not computed.
  auto same = [](const model::BenchmarkRange& a, const model::BenchmarkRange& b) {
    return a.low == b.low && a.typical == b.typical && a.high == b.high;
  };
  for (const Row& row : rows) {
    const model::GenreBenchmarks* b = getBenchmarks(std::string(row.key));
    // Fatal because the checks below dereference the pointer.
    ASSERT_NE(b, nullptr) << row.key;
    EXPECT_EQ(model::findGenre(row.key)->label, row.label);
    EXPECT_TRUE(same(b->dialogueRatio, row.dialogue)) << row.key;
    EXPECT_TRUE(same(b->sceneWords, row.scene)) << row.key;
    EXPECT_TRUE(same(b->chapterWords, row.chapter)) << row.key;
    EXPECT_EQ(b->pacingFast, row.fast) << row.key;
    EXPECT_EQ(b->pacingMedium, row.medium) << row.key;
    EXPECT_EQ(b->pacingSlow, row.slow) << row.key;
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the description free.
    EXPECT_EQ(b->tensionShape.rfind(row.shapeStart, 0), 0u) << row.key;
  }
  EXPECT_EQ(getBenchmarks(std::string("cookbook")), nullptr);
  EXPECT_EQ(getBenchmarks(std::nullopt), nullptr);
}

TEST(GoalsSavedForm, OmittedWhenEmptyAndRoundTripped) {
  // A sprint duration and a deadline do not make a store worth saving by themselves; the form
  // stays null.
  GoalsStore empty;
  empty.setSprintDuration(40);
  empty.setProjectDeadline("2027-06-01");
  EXPECT_TRUE(empty.savedForm().is_null());

  GoalsStore store;
  store.setProjectGoal(80000);
  store.setDailyGoal(500, "2027-01-02");
  store.setProjectDeadline("2027-06-01");
  store.setSprintDuration(40);
  store.startSession(100, "2027-01-02");
  store.recordSession(700, "2027-01-02");
  const json saved = store.savedForm();
  ASSERT_TRUE(saved.is_object());
  // 700 - 100 = 600 words, which meets the daily goal of 500.
  EXPECT_EQ(saved["history"]["2027-01-02"], (json{{"wordsWritten", 600}, {"goalMet", true}}));

  GoalsStore back;
  // Going through text, not handing the json over directly, checks what a saved project would
  // really read back.
  back.loadGoals(json::parse(saved.dump()));
  EXPECT_EQ(back.saved(), store.saved());
  // Loading is not an edit and must leave the store unchanged for saving.
  EXPECT_FALSE(back.isDirty());

  // A bad field falls back to its default and keeps the others.
  GoalsStore partial;
  // A number out of range is treated differently from a wrong type: 9000 is clamped to 120, while
  // "lots" gives 0. In the history, a key that is not a date and a day whose value is not an
  // object are both dropped.
  partial.loadGoals({{"projectGoal", "lots"},
                     {"dailyGoal", 300},
                     {"sprintDuration", 9000},
                     {"projectDeadline", "soon"},
                     {"history", {{"not a day", {{"wordsWritten", 5}}}, {"2027-01-01", 7}}}});
  EXPECT_EQ(partial.saved().projectGoal, 0);
  EXPECT_EQ(partial.saved().dailyGoal, 300);
  EXPECT_EQ(partial.saved().sprintDuration, 120);
  EXPECT_FALSE(partial.saved().projectDeadline);
  EXPECT_TRUE(partial.saved().history.empty());
}

// 2028 is a leap year and 2027 is not, so the day after February 28 differs. A month of 13 gives
// no result and does not roll over into the next year.
TEST(GoalsDays, CalendarArithmetic) {
  EXPECT_EQ(shiftDay("2027-01-01", -1), "2026-12-31");
  EXPECT_EQ(shiftDay("2028-02-28", 1), "2028-02-29");
  EXPECT_EQ(shiftDay("2027-02-28", 1), "2027-03-01");
  EXPECT_EQ(daysBetween("2027-01-03", "2027-01-13"), 10);
  EXPECT_FALSE(shiftDay("2027-13-01", 1));
}

} // namespace
} // namespace folio::editing
