// The welcome's memory in the settings store: what a stored file means (no file, an author with
// recent projects from before the welcome existed, a dismissed or activated state), what is
// written back, and the usage events the milestones report.

#include "../storage/storage_test_support.h"

#include "platform/onboarding.h"
#include "platform/recent_projects.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace folio::platform {
namespace {

using nlohmann::json;
using storage::testing::ScratchDir;

// Keeps every tracked event in call order, so a test can check which events came, how often and
// with what properties. The other two reports are dropped.
class RecordingSink final : public TelemetrySink {
public:
  void trackEvent(std::string_view name, const json& properties) override {
    // The name is copied into a std::string because a string_view does not own its characters.
    events.push_back({std::string(name), properties});
  }
  void reportPersistence(std::string_view, std::string_view, const json&) override {}
  void captureError(std::string_view, const json&) override {}
  std::vector<std::pair<std::string, json>> events;
};

// One author's machine for a test: a settings file, a clock and a sink that outlast each start().
// The stores it hands out point into `settings` and `sink` and call back into the fixture, so it
// must stay in place and be declared before them.
struct Fixture {
  // No text means no file at all, which differs from a file holding "{}". The temporary stream
  // closes at the end of its statement, so the text is on disk before start() reads it.
  explicit Fixture(const std::optional<std::string>& fileText) {
    if (fileText)
      std::ofstream(file()) << *fileText;
  }
  std::filesystem::path file() const { return scratch.path() / "settings.json"; }
  /// The store as a fresh start of the application sees it.
  std::unique_ptr<OnboardingStore> start() {
    // The old settings store goes before the new one opens the same file; a plain assignment would
    // build the new one first. A store from an earlier start() points at the old settings, so it
    // must not be used after this.
    settings.reset();
    settings = std::make_unique<storage::SettingsStore>(file());
    OnboardingStore::Options options;
    options.settings = settings.get();
    options.telemetry = &sink;
    // Reads `now` at each call, so a test moves time by changing the field after start().
    options.nowMs = [this] { return now; };
    options.log = [this](const std::string& line) { logs.push_back(line); };
    auto store = std::make_unique<OnboardingStore>(options);
    store->initialize();
    return store;
  }
  // The onboarding value as it stands on disk, not in memory. It is nullopt when the file is
  // missing, is not a JSON object or lacks the key.
  std::optional<json> written() {
    // Pushes out pending changes first, or the file could still show the state before them.
    EXPECT_TRUE(settings->flush());
    std::ifstream in(file());
    if (!in)
      return std::nullopt;
    // With exceptions off, bad JSON gives a discarded value, which fails the is_object() check
    // below.
    const json whole = json::parse(in, nullptr, false);
    if (!whole.is_object() || !whole.contains(kOnboardingKey))
      return std::nullopt;
    return whole[kOnboardingKey];
  }

  // Declared before `settings` so that it is destroyed after it: the folder outlives the store
  // that uses a file in it.
  ScratchDir scratch;
  std::unique_ptr<storage::SettingsStore> settings;
  RecordingSink sink;
  std::int64_t now = 1'000'000;
  std::vector<std::string> logs;
};

TEST(OnboardingState, StoredSettingsDecideTheWelcomeAndWhatIsWritten) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    bool welcome;
    /// What the first start writes back: none, or the fields to check.
    std::optional<json> written;
  };
  const std::string recent =
      R"({"recentProjects":[{"path":"/home/a/Book","title":"Book","lastOpened":1}]})";
  // Recent projects without an onboarding key mark an earlier author, who gets no welcome. A file
  // that is not JSON at all counts the same way, while a bad value under the key alone still shows
  // the welcome.
  const std::vector<Case> cases = {
      {"no file", std::nullopt, true, std::nullopt},
      {"an empty store", "{}", true, std::nullopt},
      {"recent projects but no onboarding", recent, false,
       json{{"isFirstRun", false},
            {"onboardingDismissed", true},
            {"isActivated", true},
            {"celebrationDismissed", true}}},
      {"an unreadable file set aside", "{not json", false,
       json{{"isFirstRun", false}, {"onboardingDismissed", true}}},
      {"dismissed", R"({"onboarding":{"isFirstRun":false,"onboardingDismissed":true}})", false,
       json{{"onboardingDismissed", true}}},
      {"activated without celebrationDismissed",
       R"({"onboarding":{"isFirstRun":false,"isActivated":true,"activatedAt":5,)"
       R"("checkpoints":{"manuscriptImported":true}}})",
       false, json{{"isActivated", true}}},
      {"first run half way", R"({"onboarding":{"isFirstRun":true,"currentStep":3}})", true,
       json{{"currentStep", 3}}},
      {"a stored value of the wrong shape", R"({"onboarding":"yes"})", true, json("yes")},
  };
  for (const Case& c : cases) {
    Fixture f(c.file);
    auto store = f.start();
    EXPECT_EQ(store->showsWelcome(), c.welcome) << c.name;
    EXPECT_TRUE(store->state().isInitialized) << c.name;
    const std::optional<json> written = f.written();
    if (!c.written) {
      // The dump() runs only if the check fails, and then `written` does hold a value.
      EXPECT_FALSE(written) << c.name << ": " << written->dump();
      continue;
    }
    ASSERT_TRUE(written) << c.name;
    // The "yes" row: a value of the wrong shape must still be in the file unchanged after a start.
    if (!c.written->is_object()) {
      EXPECT_EQ(*written, *c.written) << c.name;
      continue;
    }
    // Only the listed fields are compared; the stored object may hold more.
    for (const auto& [key, value] : c.written->items())
      EXPECT_EQ((*written)[key], value) << c.name << " " << key;
  }
}

// The stored state lacks celebrationDismissed, so loading has to fill it in as true. An activation
// during a run leaves it false instead, as the milestones test shows.
TEST(OnboardingState, ActivatedAuthorsNeverSeeTheCardAgain) {
  Fixture f(R"({"onboarding":{"isFirstRun":false,"isActivated":true}})");
  auto store = f.start();
  EXPECT_TRUE(store->state().celebrationDismissed);
}

TEST(OnboardingState, SkippingIsForeverAndEveryChangeWritesTheWholeObject) {
  Fixture f(std::nullopt);
  auto store = f.start();
  ASSERT_TRUE(store->showsWelcome());
  store->dismissOnboarding();
  const json written = *f.written();
  for (const char* key : {"isFirstRun", "onboardingDismissed", "onboardingStartedAt", "currentStep",
                          "checkpoints", "isActivated", "activatedAt", "celebrationDismissed"})
    EXPECT_TRUE(written.contains(key)) << key;
  // isInitialized describes the running store only and must stay out of the file.
  EXPECT_FALSE(written.contains("isInitialized"));
  store = f.start();
  EXPECT_FALSE(store->showsWelcome());
  // A later project without words changes nothing about it.
  store->noteProjectOpened(false, 0);
  EXPECT_FALSE(store->showsWelcome());
}

TEST(OnboardingState, MilestonesReportTheirUsageEventsOnce) {
  Fixture f(std::nullopt);
  auto store = f.start();
  store->startOnboarding();
  EXPECT_EQ(store->state().currentStep, 1);
  // Four advances from step 1 would reach 5; the expected 4 shows that the last step is a ceiling.
  store->advanceStep();
  store->advanceStep();
  store->advanceStep();
  store->advanceStep();
  EXPECT_EQ(store->state().currentStep, 4);
  // The start was at 1'000'000, so activation now falls at 1'004'200 with a duration of 4200.
  f.now += 4200;
  // An empty project is no milestone; one with a chapter is.
  store->noteProjectOpened(false, 0);
  EXPECT_FALSE(store->state().isActivated);
  // The first project with words brings both manuscript_imported and activation_complete. The
  // second adds no event, so the word count reported stays 1234.
  store->noteProjectOpened(true, 1234);
  store->noteProjectOpened(true, 99);
  store->completeCheckpoint("analysisRun");
  store->completeCheckpoint("analysisRun");
  EXPECT_FALSE(store->completeCheckpoint("wroteASonnet"));

  const OnboardingState s = store->state();
  EXPECT_TRUE(s.isActivated);
  EXPECT_EQ(s.activatedAt, 1'004'200);
  EXPECT_TRUE(s.onboardingDismissed);
  EXPECT_FALSE(s.isFirstRun);
  EXPECT_FALSE(s.celebrationDismissed);
  EXPECT_FALSE(store->showsWelcome());

  std::vector<std::string> names;
  for (const auto& [name, properties] : f.sink.events)
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"onboarding_started", "manuscript_imported",
                                             "activation_complete", "analysis_run"}));
  EXPECT_EQ(f.sink.events[1].second, (json{{"fileType", "project"}, {"wordCount", 1234}}));
  EXPECT_EQ(f.sink.events[2].second["durationMs"], 4200);

  store->dismissCelebration();
  // No flush is asked for here, so the dismissal must reach the file by the time start() has
  // dropped the old settings store.
  EXPECT_TRUE(f.start()->state().celebrationDismissed);
}

TEST(OnboardingState, ActivationWithoutTheWelcomeHasNoDuration) {
  Fixture f(std::nullopt);
  auto store = f.start();
  // While the sample is being created, opening a project with words must not activate the author.
  store->setCreatingSample(true);
  store->noteProjectOpened(true, 10);
  EXPECT_FALSE(store->state().isActivated);
  store->setCreatingSample(false);
  // Completing the checkpoint by name activates too, but without a manuscript_imported event. As
  // startOnboarding() was never called there is no start time, and the duration is null rather
  // than a number.
  store->completeCheckpoint("manuscriptImported");
  ASSERT_EQ(f.sink.events.size(), 1u);
  EXPECT_EQ(f.sink.events[0].first, "activation_complete");
  EXPECT_TRUE(f.sink.events[0].second["durationMs"].is_null());
}

TEST(OnboardingState, AnUnreadableStateIsLoggedWithItsPrefix) {
  Fixture f(R"({"onboarding":[1,2]})");
  auto store = f.start();
  ASSERT_FALSE(f.logs.empty());
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the line free.
  EXPECT_EQ(f.logs[0].rfind("Failed to load onboarding state:", 0), 0u);
  EXPECT_TRUE(store->showsWelcome());
}

} // namespace
} // namespace folio::platform
