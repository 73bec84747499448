/*
 * Keeps word goals, a history of words per day, streaks and a timed sprint, along with the
 * calendar arithmetic on "YYYY-MM-DD" strings that they need. The store's methods read no clock:
 * callers pass in the manuscript total, the day and the time. Starting a session sets a baseline
 * total, recording moves the growth since then into the day's history and refreshes the goal mark
 * and streaks, and in between the readers add the unrecorded growth themselves. Changes raise a
 * revision number, and edits to the saved goals also mark the store dirty.
 */
#include "editing/goals.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace folio::editing {

using nlohmann::json;

namespace {

/// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // The year is counted from March, so a leap day falls at its end and January and February belong
  // to the year before. 1970-01-01 becomes year 1969 with day 306, which gives 719468 before the
  // final subtraction and so day 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of daysFromCivil. Day 0 becomes 719468, era 4 and year 369 of that era with day 306,
// which reads as January 1; the last step moves January and February back into the following
// calendar year, 1970.
std::string civilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
  return fmt::format("{:04}-{:02}-{:02}", y, m, d);
}

// Accepts only ten characters in the form YYYY-MM-DD that name a real day, so "2023-02-29" gives
// nothing while "2024-02-29" passes. The other date functions and the loader rely on this check.
std::optional<long long> dayNumber(std::string_view day) {
  if (day.size() != 10 || day[4] != '-' || day[7] != '-')
    return std::nullopt;
  auto digits = [&](std::size_t from, std::size_t count) -> std::optional<int> {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (day[i] < '0' || day[i] > '9')
        return std::nullopt;
      value = value * 10 + (day[i] - '0');
    }
    return value;
  };
  auto y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
  if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1)
    return std::nullopt;
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (*y % 4 == 0 && *y % 100 != 0) || *y % 400 == 0;
  if (*d > kDays[*m - 1] || (*m == 2 && *d == 29 && !leap))
    return std::nullopt;
  return daysFromCivil(*y, static_cast<unsigned>(*m), static_cast<unsigned>(*d));
}

// A missing or negative count becomes 0, and the cap of one billion keeps the narrowing to int in
// range.
int clampWords(std::optional<long long> words) {
  if (!words || *words < 0)
    return 0;
  return static_cast<int>(std::min<long long>(*words, 1'000'000'000));
}

std::optional<long long> intField(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number())
    return std::nullopt;
  const double value = it->get<double>();
  if (!std::isfinite(value))
    return std::nullopt;
  // Clamping comes before rounding so that the result fits a long long however large the stored
  // number is. Fractions round to the nearest whole number: 2.5 gives 3.
  return static_cast<long long>(std::llround(std::clamp(value, -1e12, 1e12)));
}

} // namespace

std::string localDayKey(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::int64_t msUntilLocalMidnight(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  // The day may run past the end of the month, such as 32; mktime carries it into the next month.
  // With tm_isdst at -1, mktime works out daylight saving for the new date, so a day of 23 or 25
  // hours is measured correctly.
  local.tm_mday += 1;
  local.tm_isdst = -1;
  const std::time_t next = std::mktime(&local);
  const auto nextPoint = std::chrono::system_clock::from_time_t(next);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(nextPoint - when).count();
  // The result is at least 1, so a caller that waits this long never gets a zero or negative
  // delay.
  return std::max<std::int64_t>(1, ms);
}

// Goes through day numbers, so month and year ends need no special case: "2024-03-01" shifted by
// -1 gives "2024-02-29". Text that is not a date gives nothing.
std::optional<std::string> shiftDay(std::string_view day, int days) {
  auto n = dayNumber(day);
  if (!n)
    return std::nullopt;
  return civilFromDays(*n + days);
}

std::optional<int> daysBetween(std::string_view from, std::string_view to) {
  auto a = dayNumber(from), b = dayNumber(to);
  if (!a || !b)
    return std::nullopt;
  return static_cast<int>(*b - *a);
}

// Each limit belongs to the longer form: 7499 words are a short story, 7500 a novelette.
std::string getManuscriptType(int total) {
  if (total < 1000)
    return "Flash Fiction";
  if (total < 7500)
    return "Short Story";
  if (total < 17500)
    return "Novelette";
  if (total < 40000)
    return "Novella";
  return "Novel";
}

const model::GenreBenchmarks* getBenchmarks(const std::optional<std::string>& genre) {
  if (!genre)
    return nullptr;
  const model::Genre* found = model::findGenre(*genre);
  return found ? &found->benchmarks : nullptr;
}

int currentStreakOf(const std::map<std::string, GoalDay>& history, const std::string& today) {
  auto met = [&](const std::string& day) {
    auto it = history.find(day);
    return it != history.end() && it->second.goalMet;
  };
  // A day that has not met its goal yet does not break the streak; counting then starts from
  // yesterday. With the three days before today met, the result is 3, and it becomes 4 once today
  // is met too.
  std::optional<std::string> day = today;
  if (!met(today))
    day = shiftDay(today, -1);
  int streak = 0;
  // A day without an entry ends the streak just like one that missed its goal.
  while (day && met(*day)) {
    ++streak;
    day = shiftDay(*day, -1);
  }
  return streak;
}

// ---------------------------------------------------------------------------------------------

void GoalsStore::changed(bool savedField) {
  // Session and sprint changes raise only the revision; the dirty flag is for fields that belong
  // to the saved goals.
  ++revision_;
  if (savedField)
    dirty_ = true;
}

void GoalsStore::setProjectGoal(std::optional<long long> words) {
  const int value = clampWords(words);
  if (value == saved_.projectGoal)
    return;
  saved_.projectGoal = value;
  changed(true);
}

void GoalsStore::setDailyGoal(std::optional<long long> words, const std::string& today) {
  const int value = clampWords(words);
  if (value == saved_.dailyGoal)
    return;
  saved_.dailyGoal = value;
  changed(true);
  // Today's mark follows the goal at once; earlier days keep the goal they were written under.
  refreshToday(today);
}

// A missing or empty day clears the deadline. False means the text was no real date and the old
// deadline stays; setting the same day again succeeds without marking anything dirty.
bool GoalsStore::setProjectDeadline(const std::optional<std::string>& day) {
  std::optional<std::string> value;
  if (day && !day->empty()) {
    if (!dayNumber(*day))
      return false;
    value = *day;
  }
  if (value == saved_.projectDeadline)
    return true;
  saved_.projectDeadline = value;
  changed(true);
  return true;
}

void GoalsStore::setSprintDuration(std::optional<long long> minutes) {
  const int value =
      minutes
          ? static_cast<int>(std::clamp<long long>(*minutes, kMinSprintMinutes, kMaxSprintMinutes))
          : kDefaultSprintMinutes;
  if (value == saved_.sprintDuration)
    return;
  saved_.sprintDuration = value;
  changed(true);
}

int GoalsStore::getRecommendedDaily(int total, const std::string& today) const {
  if (saved_.projectGoal <= 0 || !saved_.projectDeadline)
    return 0;
  const int remaining = std::max(0, saved_.projectGoal - total);
  if (remaining == 0)
    return 0;
  const std::optional<int> days = daysBetween(today, *saved_.projectDeadline);
  // On the deadline day or after it, everything that remains is due at once; this also keeps the
  // division below away from zero.
  if (!days || *days <= 0)
    return remaining;
  // Rounds up so that the daily share reaches the goal in time: 1000 words over 3 days give 1002 /
  // 3 = 334.
  return (remaining + *days - 1) / *days;
}

void GoalsStore::startSession(int total, const std::string& today) {
  // A second start on the same day keeps the baseline, so growth not yet recorded still counts. On
  // another day the baseline is replaced, so pending words have to be recorded before this call.
  if (sessionDate_ == today && sessionStartWordCount_)
    return;
  sessionDate_ = today;
  sessionStartWordCount_ = total;
  ++revision_;
}

int GoalsStore::getSessionWords(int total, const std::string& today) const {
  int recorded = 0;
  if (auto it = saved_.history.find(today); it != saved_.history.end())
    recorded = it->second.wordsWritten;
  // With 300 words recorded, a baseline of 5000 and a total of 5120, the day stands at 420. A
  // total below the baseline adds nothing and takes nothing from the recorded words.
  const int pending = sessionStartWordCount_ ? std::max(0, total - *sessionStartWordCount_) : 0;
  return recorded + pending;
}

// Updates the mark of an existing entry for today but never creates one. Without a daily goal, a
// single word is enough to meet the day.
void GoalsStore::refreshToday(const std::string& today) {
  auto it = saved_.history.find(today);
  if (it != saved_.history.end()) {
    const bool met = saved_.dailyGoal > 0 ? it->second.wordsWritten >= saved_.dailyGoal
                                          : it->second.wordsWritten > 0;
    if (met != it->second.goalMet) {
      it->second.goalMet = met;
      changed(true);
    }
  }
  const int current = currentStreakOf(saved_.history, today);
  // The longest streak only grows here, even when a raised daily goal shortens the current one.
  const int longest = std::max(saved_.longestStreak, current);
  if (current != saved_.currentStreak || longest != saved_.longestStreak) {
    saved_.currentStreak = current;
    saved_.longestStreak = longest;
    changed(true);
  }
}

bool GoalsStore::recordSession(int total, const std::string& today) {
  if (!sessionStartWordCount_)
    return false;
  // The dirty flag is cleared for the length of this call so that it shows whether the call itself
  // changed saved data. That is the return value; the earlier flag is merged back in before
  // returning.
  const bool wasDirty = dirty_;
  dirty_ = false;
  const int added = std::max(0, total - *sessionStartWordCount_);
  // Only real growth touches the history, so a day without new words gets no entry. The words go
  // to `today`, even when the session began on an earlier day.
  if (added > 0) {
    saved_.history[today].wordsWritten += added;
    changed(true);
  }
  // The baseline also follows the total down: after a cut from 5000 to 4800, writing back up to
  // 5000 counts as 200 new words.
  if (*sessionStartWordCount_ != total) {
    sessionStartWordCount_ = total;
    ++revision_;
  }
  if (sessionDate_ != today) {
    sessionDate_ = today;
    ++revision_;
  }
  refreshToday(today);
  const bool savedChanged = dirty_;
  dirty_ = dirty_ || wasDirty;
  return savedChanged;
}

void GoalsStore::startSprint(int total, std::int64_t nowMs) {
  sprintActive_ = true;
  sprintPaused_ = false;
  sprintStartMs_ = nowMs;
  sprintStartWordCount_ = total;
  sprintBankedMs_ = 0;
  sprintElapsed_ = 0;
  ++revision_;
}

void GoalsStore::pauseSprint(std::int64_t nowMs) {
  if (!sprintActive_ || sprintPaused_)
    return;
  // Banks the stretch that just ended; a clock that went backwards counts as zero. Started at
  // 10000 ms and paused at 70000 ms, the sprint holds 60000 ms, or 60 seconds.
  sprintBankedMs_ += std::max<std::int64_t>(0, nowMs - sprintStartMs_);
  sprintElapsed_ = sprintBankedMs_ / 1000;
  sprintPaused_ = true;
  ++revision_;
}

void GoalsStore::resumeSprint(std::int64_t nowMs) {
  if (!sprintActive_ || !sprintPaused_)
    return;
  // A new stretch starts now, so the time spent paused is not counted.
  sprintStartMs_ = nowMs;
  sprintPaused_ = false;
  ++revision_;
}

void GoalsStore::stopSprint() {
  if (!sprintActive_)
    return;
  sprintActive_ = false;
  sprintPaused_ = false;
  sprintStartMs_ = 0;
  sprintStartWordCount_ = 0;
  sprintBankedMs_ = 0;
  sprintElapsed_ = 0;
  ++revision_;
}

// Returns true when there is something new to show: another whole second, or the end of the
// sprint.
bool GoalsStore::updateSprintElapsed(std::int64_t nowMs) {
  if (!sprintActive_ || sprintPaused_)
    return false;
  const std::int64_t runMs = sprintBankedMs_ + std::max<std::int64_t>(0, nowMs - sprintStartMs_);
  const std::int64_t elapsed = runMs / 1000;
  if (elapsed >= std::int64_t(saved_.sprintDuration) * 60) {
    // Stopping also clears the starting word count, so getSprintWords gives 0 from here on; a
    // caller that wants the sprint's result has to read it before this update.
    stopSprint();
    return true;
  }
  if (elapsed == sprintElapsed_)
    return false;
  sprintElapsed_ = elapsed;
  ++revision_;
  return true;
}

int GoalsStore::getSprintWords(int total) const {
  return sprintActive_ ? std::max(0, total - sprintStartWordCount_) : 0;
}

// Starts from the defaults and reads field by field, so a malformed value costs only that field or
// that day. The store is not dirty afterwards, and a value that is no object leaves the defaults.
void GoalsStore::loadGoals(const json& value) {
  const std::uint64_t revision = revision_;
  reset();
  revision_ = revision + 1;
  if (!value.is_object())
    return;
  saved_.projectGoal = clampWords(intField(value, "projectGoal"));
  saved_.dailyGoal = clampWords(intField(value, "dailyGoal"));
  if (auto it = value.find("projectDeadline"); it != value.end() && it->is_string()) {
    const std::string day = it->get<std::string>();
    if (dayNumber(day))
      saved_.projectDeadline = day;
  }
  if (auto it = value.find("history"); it != value.end() && it->is_object()) {
    for (const auto& [day, entry] : it->items()) {
      if (!dayNumber(day) || !entry.is_object())
        continue;
      GoalDay read;
      read.wordsWritten = clampWords(intField(entry, "wordsWritten"));
      auto met = entry.find("goalMet");
      read.goalMet = met != entry.end() && met->is_boolean() && met->get<bool>();
      saved_.history[day] = read;
    }
  }
  // The streaks are taken as stored, not checked against the history; the next refreshToday brings
  // them into line.
  saved_.currentStreak = clampWords(intField(value, "currentStreak"));
  saved_.longestStreak = clampWords(intField(value, "longestStreak"));
  if (auto minutes = intField(value, "sprintDuration"))
    saved_.sprintDuration =
        static_cast<int>(std::clamp<long long>(*minutes, kMinSprintMinutes, kMaxSprintMinutes));
}

json GoalsStore::savedForm() const {
  // Null means there are no goals and no history; a deadline or a sprint length alone does not
  // count.
  if (saved_.projectGoal == 0 && saved_.dailyGoal == 0 && saved_.history.empty())
    return nullptr;
  json history = json::object();
  for (const auto& [day, entry] : saved_.history)
    history[day] = {{"wordsWritten", entry.wordsWritten}, {"goalMet", entry.goalMet}};
  return {{"projectGoal", saved_.projectGoal},
          {"projectDeadline", saved_.projectDeadline ? json(*saved_.projectDeadline) : json()},
          {"dailyGoal", saved_.dailyGoal},
          {"history", std::move(history)},
          {"currentStreak", saved_.currentStreak},
          {"longestStreak", saved_.longestStreak},
          {"sprintDuration", saved_.sprintDuration}};
}

void GoalsStore::markClean() { dirty_ = false; }

void GoalsStore::reset() {
  saved_ = SavedGoals{};
  sessionStartWordCount_.reset();
  sessionDate_.reset();
  sprintActive_ = false;
  sprintPaused_ = false;
  sprintStartMs_ = 0;
  sprintStartWordCount_ = 0;
  sprintBankedMs_ = 0;
  sprintElapsed_ = 0;
  dirty_ = false;
  // The revision is raised, not set back to zero, so a number seen earlier does not come to stand
  // for different contents.
  ++revision_;
}

json GoalsStore::toJson(int total, const std::string& today) const {
  json history = json::object();
  for (const auto& [day, entry] : saved_.history)
    history[day] = {{"wordsWritten", entry.wordsWritten}, {"goalMet", entry.goalMet}};
  const int todayWords = getSessionWords(total, today);
  // Judges recorded and pending words together, but only while a session exists. The check follows
  // the same rule as refreshToday.
  const bool todayMet =
      hasSession() && (saved_.dailyGoal > 0 ? todayWords >= saved_.dailyGoal : todayWords > 0);
  // The streak as it reads right now: today joins it as soon as its words reach the goal.
  int current = currentStreakOf(saved_.history, today);
  if (todayMet) {
    // Works on a copy so that reading never alters the saved history. With a goal of 500, 300
    // words recorded and 220 pending, today reads 520 and met, and four met days before it show as
    // a streak of 5.
    auto withToday = saved_.history;
    withToday[today] = {todayWords, true};
    current = currentStreakOf(withToday, today);
  }
  const int sprintSeconds = saved_.sprintDuration * 60;
  // The longest streak is lifted to the live one so that it never reads shorter than the current
  // streak. Without an active sprint, the remaining time is the full sprint length.
  return {
      {"projectGoal", saved_.projectGoal},
      {"projectDeadline", saved_.projectDeadline ? json(*saved_.projectDeadline) : json()},
      {"dailyGoal", saved_.dailyGoal},
      {"history", std::move(history)},
      {"currentStreak", current},
      {"longestStreak", std::max(saved_.longestStreak, current)},
      {"sprintDuration", saved_.sprintDuration},
      {"sessionActive", hasSession()},
      {"sessionDate", sessionDate_ ? json(*sessionDate_) : json()},
      {"sessionStartWordCount", sessionStartWordCount_ ? json(*sessionStartWordCount_) : json()},
      {"sprintActive", sprintActive_},
      {"sprintPaused", sprintPaused_},
      {"sprintStartWordCount", sprintStartWordCount_},
      {"sprintElapsed", sprintElapsed_},
      {"sprintRemaining", sprintActive_ ? std::max<std::int64_t>(0, sprintSeconds - sprintElapsed_)
                                        : std::int64_t(sprintSeconds)},
      {"sprintWords", getSprintWords(total)},
      {"dirty", dirty_},
      {"today", today},
      {"todayWords", todayWords},
      {"todayMet", todayMet},
      {"manuscriptTotal", total},
      {"manuscriptType", getManuscriptType(total)},
      {"recommendedDaily", getRecommendedDaily(total, today)}};
}

} // namespace folio::editing
