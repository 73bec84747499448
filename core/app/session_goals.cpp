/*
 * Tracks writing goals against the manuscript's word total and keeps them in the project manifest.
 * A load reads the stored goals, starts a session from the current total and starts two timers
 * that rearm themselves, one for regular recording and one for midnight. A sprint has its own
 * ticking timer, which runs while the sprint is active and not paused. Timer callbacks compare the
 * generation_ they captured with the current one, so those left from an earlier project do
 * nothing. Saving takes two steps: the goals are staged in the manifest, then marked clean.
 */
#include "app/session.h"

#include "app/session_internal.h"

namespace folio::app {

namespace {

constexpr const char* kGoalsKey = "writingGoals";
constexpr const char* kGoalsTimer = "goals";
constexpr const char* kGoalsDayTimer = "goals-day";
constexpr const char* kSprintTimer = "goals-sprint";
constexpr std::int64_t kRecordEveryMs = 60'000;
constexpr std::int64_t kSprintTickMs = 1'000;

} // namespace

void Session::setProjectOpenedListener(ProjectOpenedListener listener) {
  std::lock_guard lock(mutex_);
  // loadLocked calls this listener near the end of a successful load, while mutex_ is held.
  projectOpened_ = std::move(listener);
}

int Session::manuscriptTotalLocked() const {
  // The stored counts, never a recount: this runs after every content write.
  int total = 0;
  // A negative stored count is taken as zero: counts of 120, -5 and 30 give 150, not 145.
  for (const model::Scene& scene : editor_.manuscript().scenes)
    total += std::max(0, scene.wordCount);
  return total;
}

int Session::manuscriptTotal() const {
  std::lock_guard lock(mutex_);
  return manuscriptTotalLocked();
}

Session::GoalsContext Session::goalsContextLocked() const {
  return {manuscriptTotalLocked(), editing::localDayKey(timers_->wallNow()), timers_->nowMs()};
}

void Session::publishGoals() {
  if (!options_.events)
    return;
  const GoalsContext context = goalsContextLocked();
  // Remembered so that noteGoalsAfterEditLocked can skip publishing when an edit did not change
  // the word total.
  goalsPublishedTotal_ = context.total;
  options_.events->publish(events::kGoalsChanged, goals_.toJson(context.total, context.today));
}

Json Session::goalsStateJson() const {
  std::lock_guard lock(mutex_);
  const GoalsContext context = goalsContextLocked();
  return goals_.toJson(context.total, context.today);
}

// The caller passes the revision and dirty flag from before its edit. An unchanged revision ends
// the work here, and persistence is published only when the goals turn from clean to dirty,
// whereas autosave is scheduled whenever they are dirty.
void Session::afterGoalsEdit(std::uint64_t revisionBefore, bool wasDirty) {
  if (goals_.revision() == revisionBefore)
    return;
  publishGoals();
  if (goals_.sprintActive() && !goals_.sprintPaused() && !timers_->pending(kSprintTimer))
    scheduleSprintTick();
  if (goals_.isDirty() && !wasDirty)
    publishPersistence();
  if (goals_.isDirty())
    scheduleAutosave();
}

void Session::loadGoalsLocked() {
  const storage::OrderedJson* stored = nullptr;
  if (folder_ && folder_->manifest.is_object()) {
    auto settings = folder_->manifest.find("settings");
    if (settings != folder_->manifest.end() && settings->is_object()) {
      auto found = settings->find(kGoalsKey);
      if (found != settings->end())
        stored = &*found;
    }
  }
  // The manifest keeps its key order in another JSON type, so the value crosses over as text. A
  // missing key gives a null value.
  goals_.loadGoals(stored ? Json::parse(stored->dump()) : Json());
  const GoalsContext context = goalsContextLocked();
  // The session takes the current total as its starting point, so the manuscript must already be
  // loaded in editor_.
  goals_.startSession(context.total, context.today);
  scheduleGoalsRecording();
  scheduleGoalsDayChange();
  publishGoals();
}

bool Session::recordGoalsLocked(const std::string& day) {
  if (!folder_ || !goals_.hasSession())
    return false;
  const std::uint64_t before = goals_.revision();
  const bool wasDirty = goals_.isDirty();
  GoalsContext context = goalsContextLocked();
  // An empty day means today; the midnight timer passes the day that is ending instead.
  const bool changed = goals_.recordSession(context.total, day.empty() ? context.today : day);
  if (goals_.revision() != before) {
    publishGoals();
    if (goals_.isDirty() && !wasDirty)
      publishPersistence();
  }
  return changed;
}

void Session::recordGoals() {
  std::lock_guard lock(mutex_);
  if (recordGoalsLocked())
    scheduleAutosave();
}

// Puts the goals into the manifest in memory and returns whether it did so. The goals stay dirty
// until markGoalsSavedLocked is called.
bool Session::stageGoalsLocked() {
  if (!goals_.isDirty() || !folder_ || !folder_->manifest.is_object())
    return false;
  storage::OrderedJson& manifest = folder_->manifest;
  if (!manifest.contains("settings") || manifest["settings"].is_null())
    manifest["settings"] = storage::OrderedJson::object();
  storage::OrderedJson& settings = manifest["settings"];
  // Settings that are neither missing nor null but of another type are left as they are, and the
  // goals remain dirty.
  if (!settings.is_object())
    return false;
  const Json value = goals_.savedForm();
  if (value.is_null())
    settings.erase(kGoalsKey);
  else
    settings[kGoalsKey] = storage::OrderedJson::parse(value.dump());
  return true;
}

void Session::markGoalsSavedLocked() {
  if (!goals_.isDirty())
    return;
  goals_.markClean();
  publishGoals();
}

void Session::scheduleGoalsRecording() {
  const std::uint64_t generation = generation_;
  timers_->schedule(kGoalsTimer, kRecordEveryMs, [this, generation] {
    std::lock_guard lock(mutex_);
    // Returning before the rearm below ends the chain for a project that has been closed or
    // replaced; the new load starts its own.
    if (generation != generation_)
      return;
    if (recordGoalsLocked())
      scheduleAutosave();
    scheduleGoalsRecording();
  });
}

void Session::scheduleGoalsDayChange() {
  const auto wall = timers_->wallNow();
  // The words written up to midnight belong to the day that is ending.
  const std::string ending = editing::localDayKey(wall);
  const std::uint64_t generation = generation_;
  timers_->schedule(kGoalsDayTimer, editing::msUntilLocalMidnight(wall),
                    [this, generation, ending] {
                      std::lock_guard lock(mutex_);
                      if (generation != generation_)
                        return;
                      if (recordGoalsLocked(ending))
                        scheduleAutosave();
                      // The new day's streak: yesterday may not have been met.
                      if (recordGoalsLocked())
                        scheduleAutosave();
                      scheduleGoalsDayChange();
                    });
}

void Session::scheduleSprintTick() {
  const std::uint64_t generation = generation_;
  timers_->schedule(kSprintTimer, kSprintTickMs, [this, generation] {
    std::lock_guard lock(mutex_);
    if (generation != generation_)
      return;
    if (goals_.updateSprintElapsed(timers_->nowMs()))
      publishGoals();
    // The chain stops by itself when the sprint ends or is paused; afterGoalsEdit starts it again
    // if no tick is pending.
    if (goals_.sprintActive() && !goals_.sprintPaused())
      scheduleSprintTick();
  });
}

void Session::noteGoalsAfterEditLocked() {
  if (!folder_ || !goals_.hasSession())
    return;
  if (manuscriptTotalLocked() != goalsPublishedTotal_)
    publishGoals();
}

void Session::resetGoalsLocked() {
  for (const char* key : {kGoalsTimer, kGoalsDayTimer, kSprintTimer})
    timers_->cancel(key);
  goals_.reset();
  // Totals are never negative, so -1 matches none of them.
  goalsPublishedTotal_ = -1;
  publishGoals();
}

} // namespace folio::app
