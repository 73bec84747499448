#pragma once
// The first-run welcome's memory: whether the author saw or dismissed it and the first
// milestones reached. One object under `onboarding` in the application settings store, written
// back whole on every change; the page only reads it and asks for changes through commands.
//
// An author who already used the application (the store lists recent projects, or holds a
// settings file that could not be read and was set aside) but has no `onboarding` key is read as
// having finished the welcome, and that is written once: an update never shows the welcome to
// someone with books.

#include "platform/settings_store.h"
#include "platform/telemetry_sink.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace folio::platform {

inline constexpr const char* kOnboardingKey = "onboarding";
inline constexpr int kLastOnboardingStep = 4;

struct OnboardingState {
  bool isInitialized = false;
  bool isFirstRun = true;
  bool onboardingDismissed = false;
  /// Milliseconds since the epoch when "Get Started" was pressed.
  std::optional<std::int64_t> onboardingStartedAt;
  int currentStep = 0;
  bool manuscriptImported = false;
  bool analysisRun = false;
  bool isActivated = false;
  std::optional<std::int64_t> activatedAt;
  bool celebrationDismissed = false;
};

class OnboardingStore {
public:
  struct Options {
    storage::SettingsStore* settings = nullptr;
    /// Usage events go here; the sink decides whether anything leaves (opt-in).
    TelemetrySink* telemetry = nullptr;
    /// Wall-clock milliseconds since the epoch; the system clock when empty.
    std::function<std::int64_t()> nowMs;
    /// Log lines; standard error when empty.
    std::function<void(const std::string&)> log;
    /// Called after every change with the new state.
    std::function<void(const OnboardingState&)> changed;
  };

  explicit OnboardingStore(Options options);

  /// Reads the stored state (once; later calls answer what was read).
  void initialize();
  void startOnboarding();
  void advanceStep();
  void setStep(int step);
  void dismissOnboarding();
  void dismissCelebration();
  /// "manuscriptImported" or "analysisRun"; false for another name. Completing a complete one
  /// does nothing.
  bool completeCheckpoint(const std::string& name);
  /// A project was opened, created or imported: the first one with a chapter or a scene
  /// completes `manuscriptImported` (reported as file type "project").
  void noteProjectOpened(bool hasManuscript, int wordCount);
  /// While the sample project is being made its own opening is not counted as the author's.
  void setCreatingSample(bool creating);

  OnboardingState state();
  /// Whether the welcome shows in place of the start screen (no chapter or section active).
  bool showsWelcome();
  nlohmann::json toJson();

private:
  void persistLocked();
  void changedLocked();
  std::int64_t nowMs() const;
  void log(const std::string& line) const;
  bool completeLocked(const std::string& name);

  Options options_;
  std::recursive_mutex mutex_;
  OnboardingState state_;
  bool creatingSample_ = false;
};

/// The stored object (every field but `isInitialized`).
nlohmann::json onboardingJson(const OnboardingState& state);
/// What the page reads: the stored fields, `isInitialized` and `showsWelcome`.
nlohmann::json onboardingPageJson(const OnboardingState& state);

} // namespace folio::platform
