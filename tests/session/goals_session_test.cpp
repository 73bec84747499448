// Writing goals in an open project: the session recorded every minute whatever is showing, at
// the local day change, before each save and at close; project.json written only when the
// goals changed; the days are the machine's local calendar days.

#include "session_fixture.h"

#include "app/commands/goals_commands.h"
#include "app/commands/session_commands.h"
#include "app/dispatcher.h"
#include "app/granted_paths.h"
#include "storage/file_system.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>

namespace folio::session_testing {
namespace {

/// Sets TZ for one test and puts the previous value back.
class TimeZone {
public:
  explicit TimeZone(const char* zone) {
    // The old value is copied into a string before setenv runs, because setenv may invalidate the
    // pointer that getenv returned.
    if (const char* old = std::getenv("TZ"))
      previous_ = old;
    setenv("TZ", zone, 1);
    // The C library rereads TZ here, so local dates computed afterwards use the new zone.
    tzset();
  }
  ~TimeZone() {
    // An empty optional means TZ was not set at all, which differs from set to an empty string, so
    // the variable is then removed.
    if (previous_)
      setenv("TZ", previous_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

private:
  std::optional<std::string> previous_;
};

class GoalsSessionTest : public SessionTest {
protected:
  GoalsSessionTest() {
    app::registerSessionCommands(dispatcher, *session);
    app::registerGoalsCommands(dispatcher, *session);
    // With the guard installed, createBook must grant the home folder before it can create a
    // project there.
    app::installPathGuard(dispatcher, *session);
  }

  // A refused command is recorded as a test failure but does not stop the test: the caller gets a
  // null Json and carries on.
  app::Json call(const std::string& name, const app::Json& args = app::Json::object()) {
    app::CommandResult result = dispatcher.dispatch(name, args);
    EXPECT_TRUE(result.ok()) << name << ": " << (result.ok() ? "" : result.error().message);
    return result.ok() ? result.value() : app::Json();
  }

  void createBook() {
    grant(scratch.path() / "home", storage::GrantScope::Inside);
    ASSERT_EQ(call("persistenceStore.createProject", {{"title", "Book"}, {"path", projectPath()}}),
              true);
    chapter = firstChapterId();
    scene = state().manuscript().scenes.front().id;
  }

  /// Puts `words` words into the scene (the editor's count).
  void writeWords(int words) {
    std::string text;
    for (int i = 0; i < words; ++i)
      text += i ? " word" : "word";
    edit([&](editing::EditorState& s) {
      return s.updateSceneContent(scene, "<p>" + text + "</p>", words);
    });
  }

  app::Json goals() { return call("goalsStore.getState"); }

  // Reads the file on disk, not the session's state, and gives null when the manifest has no
  // goals. The "settings" object itself must exist, as the manifest is const and indexing cannot
  // add it.
  app::Json savedGoals() {
    const auto manifest = nlohmann::json::parse(sceneFile("project.json"));
    return manifest["settings"].value("writingGoals", nlohmann::json());
  }

  fs::file_time_type manifestTime() {
    return fs::last_write_time(fs::path(session->projectPath()) / "project.json");
  }

  app::Dispatcher dispatcher;
  std::string chapter;
  std::string scene;
};

TEST_F(GoalsSessionTest, RecordsEveryMinuteWithoutAnyPanelAndAtClose) {
  createBook();
  ASSERT_TRUE(savedGoals().is_null());
  call("goalsStore.setDailyGoal", {{"words", 1000}});
  writeWords(300);
  EXPECT_EQ(goals()["todayWords"], 300);
  // todayWords followed the typing at once; the history entry is checked only after this minute
  // has passed.
  timers.advance(60'000);
  const std::string today = goals()["today"];
  EXPECT_EQ(goals()["history"][today]["wordsWritten"], 300);
  EXPECT_EQ(goals()["history"][today]["goalMet"], false);
  writeWords(1100);
  timers.advance(60'000);
  // Each recording replaces the day's figure: 1100, not 300 + 1100. It also passes the goal of
  // 1000, so goalMet flips.
  EXPECT_EQ(goals()["history"][today]["wordsWritten"], 1100);
  EXPECT_EQ(goals()["history"][today]["goalMet"], true);
  EXPECT_EQ(goals()["currentStreak"], 1);

  // Words written after the last minute's recording are recorded by the close.
  writeWords(1150);
  ASSERT_TRUE(session->closeProject());
  ASSERT_TRUE(session->openProjectAt(projectPath()));
  const app::Json back = goals();
  EXPECT_EQ(back["history"][today]["wordsWritten"], 1150);
  // After reopening, the day's count resumes at 1150 instead of starting again from zero.
  EXPECT_EQ(back["todayWords"], 1150);
  EXPECT_EQ(back["dailyGoal"], 1000);
  EXPECT_EQ(back["currentStreak"], 1);
  EXPECT_GE(eventsNamed("goalsStore.changed"), 3u);
}

TEST_F(GoalsSessionTest, AnIdleMinuteWritesNothing) {
  createBook();
  call("goalsStore.setDailyGoal", {{"words", 100}});
  writeWords(40);
  timers.advance(60'000);
  // Saving first leaves nothing pending, so any later write to project.json could only come from
  // the idle hour.
  ASSERT_TRUE(session->saveProject());
  ASSERT_FALSE(session->hasUnsavedChanges());
  const std::string before = sceneFile("project.json");
  // The time is compared as well as the bytes, because rewriting identical content would change
  // only the time.
  const auto time = manifestTime();
  // An hour of nothing: no recording changes anything, no autosave runs.
  for (int i = 0; i < 60; ++i)
    timers.advance(60'000);
  EXPECT_FALSE(session->hasUnsavedChanges());
  EXPECT_EQ(sceneFile("project.json"), before);
  EXPECT_EQ(manifestTime(), time);
  EXPECT_FALSE(goals()["dirty"].get<bool>());
}

TEST_F(GoalsSessionTest, EverySaveRecordsFirstAndProjectJsonCarriesTheGoals) {
  createBook();
  writeWords(25);
  // Autosave runs on its own; the words it writes reach project.json's goals as well.
  timers.advance(5'000);
  ASSERT_FALSE(session->hasUnsavedChanges());
  const app::Json saved = savedGoals();
  ASSERT_TRUE(saved.is_object()) << sceneFile("project.json");
  // Only one day has been written, so the first entry is taken without knowing its date.
  EXPECT_EQ(saved["history"].begin().value()["wordsWritten"], 25);
  EXPECT_EQ(saved["history"].begin().value()["goalMet"], true);
  // This 25 is the sprint length, which the test never set; it merely equals the word count.
  EXPECT_EQ(saved["sprintDuration"], 25);
}

TEST_F(GoalsSessionTest, WordsBeforeLocalMidnightCountForThatDay) {
  // Set before the project is created, so its day keys are Californian from the start.
  TimeZone zone("America/Los_Angeles");
  createBook();
  const auto wall = timers.wallNow();
  const std::string first = editing::localDayKey(wall);
  // Thirty seconds before local midnight, with the minute timer due after midnight.
  const std::int64_t toMidnight = editing::msUntilLocalMidnight(wall);
  // Guarantees at least one whole minute to advance below.
  ASSERT_GT(toMidnight, 120'000);
  // Whole minutes first, then the rest. With 10,000,000 ms to midnight: 9,970,000 / 60,000 gives
  // 166 minutes, the remainder is 10,000 ms, and 30,000 ms are left.
  const std::int64_t minutes = (toMidnight - 30'000) / 60'000;
  timers.advance(minutes * 60'000);
  timers.advance(toMidnight - 30'000 - minutes * 60'000);
  // At 23:59:30 in California the UTC day is already the next one.
  const std::time_t t = std::chrono::system_clock::to_time_t(timers.wallNow());
  std::tm utc{};
  gmtime_r(&t, &utc);
  // Proves the test can tell the two calendars apart: a day key taken from UTC would file the next
  // words under the wrong day.
  ASSERT_EQ(fmt::format("{:04}-{:02}-{:02}", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday),
            *editing::shiftDay(first, 1));
  writeWords(200);
  // Crosses midnight by 10 ms, so the 200 words have to be recorded under the old day as it ends.
  timers.advance(30'000 + 10);
  const std::string second = goals()["today"];
  ASSERT_EQ(editing::shiftDay(first, 1), second);
  writeWords(250);
  timers.advance(60'000);
  const app::Json state = goals();
  EXPECT_EQ(state["history"][first]["wordsWritten"], 200);
  // The scene holds 250 words, but 200 already belong to the first day, which leaves 50.
  EXPECT_EQ(state["history"][second]["wordsWritten"], 50);
  EXPECT_EQ(state["currentStreak"], 2);
}

TEST_F(GoalsSessionTest, GoalsOmittedUntilSetAndErasedWhenCleared) {
  createBook();
  call("goalsStore.setSprintDuration", {{"minutes", 45}});
  ASSERT_TRUE(session->saveProject());
  // A sprint length alone does not make the goals worth writing.
  EXPECT_TRUE(savedGoals().is_null());
  call("goalsStore.setProjectGoal", {{"words", 80000}});
  call("goalsStore.setProjectDeadline", {{"date", "2030-01-01"}});
  ASSERT_TRUE(session->saveProject());
  EXPECT_EQ(savedGoals()["projectGoal"], 80000);
  EXPECT_EQ(savedGoals()["projectDeadline"], "2030-01-01");
  // The 45 set earlier was kept in the session and is written once a project goal exists.
  EXPECT_EQ(savedGoals()["sprintDuration"], 45);
  // A negative number clears the project goal, and the whole entry then leaves project.json,
  // deadline and sprint length included.
  call("goalsStore.setProjectGoal", {{"words", -3}});
  ASSERT_TRUE(session->saveProject());
  EXPECT_TRUE(savedGoals().is_null());
  // Dispatched directly because call() would count the expected refusal as a failure.
  EXPECT_FALSE(dispatcher.dispatch("goalsStore.setProjectDeadline", {{"date", "tomorrow"}}).ok());
}

TEST_F(GoalsSessionTest, SprintTicksAndStopsByItself) {
  createBook();
  call("goalsStore.setSprintDuration", {{"minutes", 1}});
  call("goalsStore.startSprint");
  writeWords(12);
  timers.advance(30'000);
  EXPECT_EQ(goals()["sprintElapsed"], 30);
  EXPECT_EQ(goals()["sprintWords"], 12);
  // 30 + 31 seconds is one second past the one-minute sprint, which must end without a stop
  // command.
  timers.advance(31'000);
  EXPECT_EQ(goals()["sprintActive"], false);
}

} // namespace
} // namespace folio::session_testing
