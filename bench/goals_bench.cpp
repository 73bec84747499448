// What the writing goals cost. (1) The generated 200,000-word project open in a session, the
// editor's content writes into one scene (with the editor's word count, as the page sends them),
// each followed by the "goalsStore.changed" figures the status bar reads: the median time of a
// whole write, and of the goals part alone (the manuscript total from the stored counts and
// the figures), checked against the words typed. (2) `onboardingStore.loadSampleProject` from
// the picker's answer to the open project, in fresh folders.
//
// Usage: goals_bench [DIR] [WRITES]
//   DIR     an empty or missing folder for the projects (default or "": a temporary folder,
//           removed afterwards)
//   WRITES  content writes to time (default 2000)

#include "generated_project.h"

#include "app/commands/onboarding_commands.h"
#include "app/commands/storage_commands.h"
#include "app/dispatcher.h"
#include "app/event_bus.h"
#include "app/granted_paths.h"
#include "app/session.h"
#include "platform/timers.h"
#include "storage/project_folder.h"
#include "storage/project_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using folio::editing::EditorState;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double micros(Clock::time_point since) {
  return std::chrono::duration<double, std::micro>(Clock::now() - since).count();
}

bool writeProject(const fs::path& dir) {
  folio::editing::ProjectData data = folio::bench::generateProject();
  EditorState state;
  (void)state.loadProject(data);
  folio::storage::ProjectFolder folder;
  fs::create_directories(dir);
  folder.root = fs::canonical(dir);
  folio::storage::SaveOptions all;
  all.everything = true;
  auto written = folio::storage::saveProject(folder, state, all);
  if (!written.ok())
    std::cerr << "writing the project failed: " << written.error->message << '\n';
  return written.ok();
}

int benchWrites(const fs::path& dir, int writes) {
  if (!writeProject(dir / "book"))
    return 1;
  folio::app::ManualTimers timers;
  folio::app::EventBus events;
  int lastTodayWords = -1;
  int lastTotal = -1;
  events.subscribe([&](const std::string& name, const folio::app::Json& payload) {
    if (name == "goalsStore.changed") {
      lastTodayWords = payload.value("todayWords", -1);
      lastTotal = payload.value("manuscriptTotal", -1);
    }
  });
  folio::app::Session::Options options;
  options.timers = &timers;
  options.events = &events;
  options.defaultBackupDirectory = dir / "backups";
  options.log = [](const std::string&) {};
  folio::app::Session session(options);
  if (!session.openProjectAt(fs::canonical(dir / "book").string())) {
    std::cerr << "open failed\n";
    return 1;
  }
  session.setAutosaveEnabled(false);
  const auto [sceneId, baseWords] = session.read([](const EditorState& s) {
    return std::pair{s.manuscript().scenes.front().id, s.manuscript().scenes.front().wordCount};
  });
  const int totalBefore = session.manuscriptTotal();
  std::string content = "<p>Start</p>";
  // The scene starts over as one word: a deletion, never counted against the day.
  (void)session.edit([&](EditorState& s) { return s.updateSceneContent(sceneId, content, 1); });
  // A recording after the deletion, as the minute timer makes: the words typed from here on
  // are all today's.
  session.recordGoals();

  std::vector<double> writeUs, goalsUs;
  for (int i = 0; i < writes; ++i) {
    content.insert(content.size() - 4, " word");
    const int words = 2 + i;
    auto start = Clock::now();
    auto edited =
        session.edit([&](EditorState& s) { return s.updateSceneContent(sceneId, content, words); });
    writeUs.push_back(micros(start));
    if (!edited.ok()) {
      std::cerr << "write failed: " << edited.error->message << '\n';
      return 1;
    }
    start = Clock::now();
    const folio::app::Json figures = session.goalsStateJson();
    goalsUs.push_back(micros(start));
    (void)figures;
  }
  const int expectedTotal = totalBefore - baseWords + 1 + writes;
  if (lastTotal != expectedTotal || lastTodayWords != writes) {
    std::cerr << fmt::format("wrong figures: total {} (expected {}), today {} (expected {})\n",
                             lastTotal, expectedTotal, lastTodayWords, writes);
    return 1;
  }
  fmt::print("{} content writes into the {}-word generated book ({} scenes):\n", writes,
             folio::bench::kWords, folio::bench::kChapters * folio::bench::kScenesPerChapter);
  fmt::print("  whole write with the goals event   median {:8.1f} µs\n", median(writeUs));
  fmt::print("  the goals figures alone             median {:8.1f} µs\n", median(goalsUs));
  fmt::print("  figures after the last write: {} words today, {} in the book\n", lastTodayWords,
             lastTotal);
  (void)session.closeProject(true);
  return 0;
}

int benchSample(const fs::path& dir, int runs) {
  fs::create_directories(dir / "data");
  folio::storage::StorageServices services(dir / "data");
  folio::app::ManualTimers timers;
  folio::app::EventBus events;
  folio::app::Session::Options options;
  options.services = &services;
  options.events = &events;
  options.timers = &timers;
  options.defaultBackupDirectory = dir / "backups";
  options.log = [](const std::string& line) { std::cerr << line << '\n'; };
  folio::app::Session session(options);
  folio::app::Dispatcher dispatcher;
  folio::app::registerOnboardingCommands(dispatcher, session, &events,
                                         fs::path(FOLIO_SOURCE_DIR) / "resources");
  folio::app::installPathGuard(dispatcher, session);
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const fs::path container = fs::canonical(dir) / fmt::format("container-{}", i);
    fs::create_directories(container);
    services.grants().grant(container.string(), folio::storage::GrantScope::Exact);
    const auto start = Clock::now();
    auto answer =
        dispatcher.dispatch("onboardingStore.loadSampleProject", {{"container", container}});
    ms.push_back(micros(start) / 1000);
    if (!answer.ok() || session.projectPath().empty()) {
      std::cerr << "the sample failed: " << (answer.ok() ? "" : answer.error().message) << '\n';
      return 1;
    }
  }
  fmt::print("loadSampleProject, from the picker's answer to the open project ({} runs):\n", runs);
  fmt::print("  median {:.1f} ms, slowest {:.1f} ms\n", median(ms),
             *std::max_element(ms.begin(), ms.end()));
  (void)session.closeProject();
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  const bool temporary = argc < 2 || argv[1][0] == '\0';
  const fs::path dir =
      temporary ? fs::temp_directory_path() / fmt::format("folio-goals-bench-{}", ::getpid())
                : fs::path(argv[1]);
  const int writes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
  int result = benchWrites(dir / "writes", writes);
  if (result == 0)
    result = benchSample(dir / "sample", 7);
  if (temporary)
    fs::remove_all(dir);
  return result;
}
