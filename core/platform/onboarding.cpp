/*
 * Keeps the first-run state in memory, reads it once from the settings store and saves the whole
 * object again after a change. The public methods take `mutex_`, edit `state_` and pass through
 * `changedLocked`, which saves first and then tells the `changed` callback. Both ways of reaching
 * a milestone, an explicit checkpoint and an opened project, end in `completeLocked`, where
 * activation is decided. `initialize` has to come before any change, because it resets `state_`
 * before loading and would drop earlier edits from memory.
 */
#include "platform/onboarding.h"

#include "platform/recent_projects.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <iostream>

namespace folio::platform {

using nlohmann::json;

namespace {

// A value of the wrong type counts as missing: `"isFirstRun": "yes"` gives the fallback instead of
// throwing.
bool boolField(const storage::OrderedJson& object, const char* key, bool fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::optional<std::int64_t> timeField(const storage::OrderedJson& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number())
    return std::nullopt;
  const double value = it->get<double>();
  // Written as a negated range so that NaN, which fails every comparison, is rejected too. The
  // upper bound keeps the cast below within 64 bits; a fraction is cut off, so 1500.9 becomes
  // 1500.
  if (!(value >= 0 && value < 1e16))
    return std::nullopt;
  return static_cast<std::int64_t>(value);
}

} // namespace

json onboardingJson(const OnboardingState& s) {
  // An unset time is written as null, which `timeField` reads back as unset because null is not a
  // number.
  auto time = [](const std::optional<std::int64_t>& t) { return t ? json(*t) : json(); };
  return {{"isFirstRun", s.isFirstRun},
          {"onboardingDismissed", s.onboardingDismissed},
          {"onboardingStartedAt", time(s.onboardingStartedAt)},
          {"currentStep", s.currentStep},
          {"checkpoints",
           {{"manuscriptImported", s.manuscriptImported}, {"analysisRun", s.analysisRun}}},
          {"isActivated", s.isActivated},
          {"activatedAt", time(s.activatedAt)},
          {"celebrationDismissed", s.celebrationDismissed}};
}

json onboardingPageJson(const OnboardingState& s) {
  json out = onboardingJson(s);
  out["isInitialized"] = s.isInitialized;
  // The same condition as `OnboardingStore::showsWelcome`; change both together, or the page and
  // the native side disagree.
  out["showsWelcome"] =
      s.isInitialized && s.isFirstRun && !s.onboardingDismissed && !s.manuscriptImported;
  return out;
}

OnboardingStore::OnboardingStore(Options options) : options_(std::move(options)) {}

std::int64_t OnboardingStore::nowMs() const {
  if (options_.nowMs)
    return options_.nowMs();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void OnboardingStore::log(const std::string& line) const {
  if (options_.log)
    options_.log(line);
  else
    std::cerr << line << '\n';
}

void OnboardingStore::initialize() {
  std::lock_guard lock(mutex_);
  if (state_.isInitialized)
    return;
  // Marked initialized before anything is read, so a missing store or a failed read leaves the
  // defaults in place and later calls do not try again.
  state_ = OnboardingState{};
  state_.isInitialized = true;
  if (!options_.settings) {
    log("Failed to load onboarding state: no settings store.");
    return;
  }
  try {
    std::optional<storage::OrderedJson> stored = options_.settings->get(kOnboardingKey);
    // A null value is treated like a missing key. Only this case asks whether the author is new; a
    // stored object is believed as it stands.
    if (!stored || stored->is_null()) {
      // The raw list: a listed folder that is gone today still shows the author had books.
      const std::optional<storage::OrderedJson> recent =
          options_.settings->get(storage::kRecentProjectsKey);
      const bool existingUser = (recent && recent->is_array() && !recent->empty()) ||
                                options_.settings->hadUnreadableFile();
      if (existingUser) {
        state_.isFirstRun = false;
        state_.onboardingDismissed = true;
        state_.manuscriptImported = true;
        state_.isActivated = true;
        state_.celebrationDismissed = true;
        // Saved at once, so the next start finds the key and skips this test. The `changed`
        // callback is not called for it.
        persistLocked();
      }
      return;
    }
    if (!stored->is_object()) {
      log("Failed to load onboarding state: the stored value is not an object.");
      return;
    }
    const storage::OrderedJson& s = *stored;
    // The fallbacks repeat the defaults of `OnboardingState`, so a partly filled object reads like
    // a fresh one in the fields it lacks.
    state_.isFirstRun = boolField(s, "isFirstRun", true);
    state_.onboardingDismissed = boolField(s, "onboardingDismissed", false);
    state_.onboardingStartedAt = timeField(s, "onboardingStartedAt");
    // A stored 7 becomes 4 and -1 becomes 0, while 2.5 is not an integer and leaves the step at 0.
    if (auto step = s.find("currentStep"); step != s.end() && step->is_number_integer())
      state_.currentStep = std::clamp(step->get<int>(), 0, kLastOnboardingStep);
    if (auto c = s.find("checkpoints"); c != s.end() && c->is_object()) {
      state_.manuscriptImported = boolField(*c, "manuscriptImported", false);
      state_.analysisRun = boolField(*c, "analysisRun", false);
    }
    state_.isActivated = boolField(s, "isActivated", false);
    state_.activatedAt = timeField(s, "activatedAt");
    // Stored before the completion card existed: an activated author has seen enough.
    state_.celebrationDismissed = boolField(s, "celebrationDismissed", false) ||
                                  (state_.isActivated && s.find("celebrationDismissed") == s.end());
  } catch (const std::exception& e) {
    log(std::string("Failed to load onboarding state: ") + e.what());
  }
}

// The caller holds `mutex_`. A failed save is only logged: `state_` keeps the change, and the next
// change writes the whole object again.
void OnboardingStore::persistLocked() {
  if (!options_.settings)
    return;
  try {
    const json whole = onboardingJson(state_);
    // `onboardingJson` builds a plain `json`, while the store takes the ordered kind, so the value
    // is converted by way of its text.
    options_.settings->set(kOnboardingKey, storage::OrderedJson::parse(whole.dump()));
    if (auto failed = options_.settings->lastSaveError())
      log("Failed to persist onboarding state: " + failed->message);
  } catch (const std::exception& e) {
    log(std::string("Failed to persist onboarding state: ") + e.what());
  }
}

// The callback runs with `mutex_` held. The mutex is recursive, so the callback may call this
// store on the same thread; other threads wait until it returns.
void OnboardingStore::changedLocked() {
  persistLocked();
  if (options_.changed)
    options_.changed(state_);
}

void OnboardingStore::startOnboarding() {
  std::lock_guard lock(mutex_);
  state_.currentStep = 1;
  // Starting again overwrites the earlier time, so the activation duration counts from the latest
  // start.
  state_.onboardingStartedAt = nowMs();
  changedLocked();
  if (options_.telemetry)
    options_.telemetry->trackEvent("onboarding_started", json::object());
}

void OnboardingStore::advanceStep() {
  std::lock_guard lock(mutex_);
  state_.currentStep = std::min(state_.currentStep + 1, kLastOnboardingStep);
  changedLocked();
}

void OnboardingStore::setStep(int step) {
  std::lock_guard lock(mutex_);
  state_.currentStep = std::clamp(step, 0, kLastOnboardingStep);
  changedLocked();
}

void OnboardingStore::dismissOnboarding() {
  std::lock_guard lock(mutex_);
  state_.onboardingDismissed = true;
  state_.isFirstRun = false;
  changedLocked();
}

void OnboardingStore::dismissCelebration() {
  std::lock_guard lock(mutex_);
  state_.celebrationDismissed = true;
  state_.onboardingDismissed = true;
  state_.isFirstRun = false;
  changedLocked();
}

// Expects `mutex_` to be held. False means an unknown name; a checkpoint that is already complete
// answers true without a save, a callback or an event.
bool OnboardingStore::completeLocked(const std::string& name) {
  bool* checkpoint = name == "manuscriptImported" ? &state_.manuscriptImported
                     : name == "analysisRun"      ? &state_.analysisRun
                                                  : nullptr;
  if (!checkpoint)
    return false;
  if (*checkpoint)
    return true;
  *checkpoint = true;
  state_.isFirstRun = false;
  std::optional<std::int64_t> sinceStart;
  // Only the manuscript activates; `analysisRun` just ends the first run. The answer is kept in a
  // variable because `isActivated` is set before the event below needs it.
  const bool activates = name == "manuscriptImported" && !state_.isActivated;
  if (activates) {
    const std::int64_t now = nowMs();
    state_.isActivated = true;
    state_.activatedAt = now;
    state_.onboardingDismissed = true;
    // The floor covers a wall clock that was set back: started at 5000, now 8000 gives 3000, but
    // now 4000 gives 0. With no recorded start the event carries null.
    if (state_.onboardingStartedAt)
      sinceStart = std::max<std::int64_t>(0, now - *state_.onboardingStartedAt);
  }
  changedLocked();
  if (activates && options_.telemetry) {
    options_.telemetry->trackEvent("activation_complete",
                                   {{"durationMs", sinceStart ? json(*sinceStart) : json()}});
  }
  return true;
}

bool OnboardingStore::completeCheckpoint(const std::string& name) {
  std::lock_guard lock(mutex_);
  // Tested before `completeLocked` sets the flag, so a repeated call sends no second event.
  if (name == "analysisRun" && !state_.analysisRun && options_.telemetry)
    options_.telemetry->trackEvent("analysis_run", json::object());
  return completeLocked(name);
}

void OnboardingStore::noteProjectOpened(bool hasManuscript, int wordCount) {
  std::lock_guard lock(mutex_);
  // Once activated, later openings are ignored, so the import event below is not sent for each
  // project. It goes out ahead of `activation_complete`, which `completeLocked` sends.
  if (creatingSample_ || state_.isActivated || !hasManuscript)
    return;
  if (options_.telemetry) {
    options_.telemetry->trackEvent("manuscript_imported",
                                   {{"fileType", "project"}, {"wordCount", wordCount}});
  }
  completeLocked("manuscriptImported");
}

// The flag is not stored and holds until the caller clears it. Only `noteProjectOpened` looks at
// it; `completeCheckpoint` still counts meanwhile.
void OnboardingStore::setCreatingSample(bool creating) {
  std::lock_guard lock(mutex_);
  creatingSample_ = creating;
}

OnboardingState OnboardingStore::state() {
  std::lock_guard lock(mutex_);
  return state_;
}

bool OnboardingStore::showsWelcome() {
  std::lock_guard lock(mutex_);
  return state_.isInitialized && state_.isFirstRun && !state_.onboardingDismissed &&
         !state_.manuscriptImported;
}

json OnboardingStore::toJson() {
  std::lock_guard lock(mutex_);
  return onboardingPageJson(state_);
}

} // namespace folio::platform
