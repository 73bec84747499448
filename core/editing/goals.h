#pragma once
// Writing goals: the project and daily word goals, the per-day history with its streaks, the
// running session and the timed sprint. Goals and history are saved in project.json's settings
// (`writingGoals`); the session and the sprint live only while the project is open.
//
// The store never reads a clock. Every operation that depends on the day or the time is given
// the local day key ("YYYY-MM-DD") or a monotonic time in milliseconds, so the session decides
// what "today" is (the machine's time zone) and tests drive both by hand.

#include "model/book_settings.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace folio::editing {

struct GoalDay {
  int wordsWritten = 0;
  bool goalMet = false;
  bool operator==(const GoalDay&) const = default;
};

/// The fields saved under `writingGoals`.
struct SavedGoals {
  int projectGoal = 0;
  std::optional<std::string> projectDeadline;
  int dailyGoal = 0;
  std::map<std::string, GoalDay> history;
  int currentStreak = 0;
  int longestStreak = 0;
  int sprintDuration = 25;
  bool operator==(const SavedGoals&) const = default;
};

inline constexpr int kDefaultSprintMinutes = 25;
inline constexpr int kMinSprintMinutes = 1;
inline constexpr int kMaxSprintMinutes = 120;

/// The local calendar day of `when` in the process's time zone (TZ), as "YYYY-MM-DD".
std::string localDayKey(std::chrono::system_clock::time_point when);
/// Milliseconds from `when` to the next local midnight (at least 1).
std::int64_t msUntilLocalMidnight(std::chrono::system_clock::time_point when);
/// The day before or after a "YYYY-MM-DD" key (calendar arithmetic, no time zone involved);
/// none for a malformed key.
std::optional<std::string> shiftDay(std::string_view day, int days);
/// Whole days from `from` to `to` (negative when `to` is earlier); none for a malformed key.
std::optional<int> daysBetween(std::string_view from, std::string_view to);

/// The length category of a manuscript of `total` words.
std::string getManuscriptType(int total);
/// The benchmarks of the project's genre; none for an unknown or missing genre.
const model::GenreBenchmarks* getBenchmarks(const std::optional<std::string>& genre);

/// The streaks `history` gives on `today`: the met days in a row ending today, or ending
/// yesterday while today is not met yet (a day still being written does not break a streak).
int currentStreakOf(const std::map<std::string, GoalDay>& history, const std::string& today);

class GoalsStore {
public:
  // ---- Goals. Each marks the state dirty when it changes something.
  void setProjectGoal(std::optional<long long> words);
  void setDailyGoal(std::optional<long long> words, const std::string& today);
  /// Empty or none clears the deadline; anything else must be a "YYYY-MM-DD" day (false).
  bool setProjectDeadline(const std::optional<std::string>& day);
  void setSprintDuration(std::optional<long long> minutes);

  /// Words per day still needed to reach the project goal by the deadline; 0 without both.
  int getRecommendedDaily(int total, const std::string& today) const;

  // ---- Session.
  /// Starts the session at `total` unless one of `today` is running.
  void startSession(int total, const std::string& today);
  bool hasSession() const { return sessionDate_.has_value(); }
  /// Today's words: recorded ones plus those since the last recording.
  int getSessionWords(int total, const std::string& today) const;
  /// Adds the words since the last recording to today's entry and recomputes the streaks.
  /// Answers whether a saved field changed (a recording that adds nothing and crosses no day
  /// changes nothing).
  bool recordSession(int total, const std::string& today);

  // ---- Sprint (times are monotonic milliseconds).
  void startSprint(int total, std::int64_t nowMs);
  void pauseSprint(std::int64_t nowMs);
  void resumeSprint(std::int64_t nowMs);
  void stopSprint();
  /// Brings the elapsed seconds up to `nowMs`; stops the sprint when its time is up. Answers
  /// whether the elapsed seconds or the running state changed.
  bool updateSprintElapsed(std::int64_t nowMs);
  int getSprintWords(int total) const;
  bool sprintActive() const { return sprintActive_; }
  bool sprintPaused() const { return sprintPaused_; }

  // ---- Saved form.
  /// Reads `writingGoals` (null or missing → defaults); every field is read on its own, so a
  /// bad field falls back to its default without losing the others.
  void loadGoals(const nlohmann::json& value);
  /// `writingGoals` as it should be written; null when there is no goal and no history.
  nlohmann::json savedForm() const;
  const SavedGoals& saved() const { return saved_; }
  bool isDirty() const { return dirty_; }
  void markClean();
  /// Everything back to its defaults (no project).
  void reset();
  /// Changes whenever anything the page shows changes.
  std::uint64_t revision() const { return revision_; }

  /// The whole state for the page, with the figures `total` and `today` give.
  nlohmann::json toJson(int total, const std::string& today) const;

private:
  void changed(bool savedField);
  void refreshToday(const std::string& today);

  SavedGoals saved_;
  std::optional<int> sessionStartWordCount_;
  std::optional<std::string> sessionDate_;
  bool sprintActive_ = false;
  std::int64_t sprintStartMs_ = 0;
  int sprintStartWordCount_ = 0;
  bool sprintPaused_ = false;
  /// Seconds run before the current stretch (pauses do not count).
  std::int64_t sprintBankedMs_ = 0;
  std::int64_t sprintElapsed_ = 0;
  bool dirty_ = false;
  std::uint64_t revision_ = 0;
};

} // namespace folio::editing
