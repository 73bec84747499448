// Structure operations on a real-sized book: the generated 200,000-word project is opened in a
// session, then 1,000 operations of the kinds an author makes while arranging a manuscript run
// through the session (each publishes its change event, as in the application), and the
// result is saved in full. Reports operations per second and the save's time and writes.
//
// Usage: structure_ops [DIR]
//   DIR   an empty or missing folder for the project (default: a temporary folder, removed)

#include "generated_project.h"

#include "app/event_bus.h"
#include "app/session.h"
#include "platform/timers.h"
#include "storage/project_folder.h"
#include "storage/project_writer.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>

namespace {

namespace fs = std::filesystem;
using folio::editing::EditorState;

// Wall time since `start` in fractional milliseconds. The steady clock cannot step backwards, so a
// system clock change during a run cannot distort a figure.
double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Does the whole benchmark in `dir`: write the project, open it, edit it, save it. Returns 0, or 1
// when writing, opening or saving fails. Refused edits are only counted and do not change the
// status.
int run(const fs::path& dir) {
  {
    // This state lives only inside the block, so the session below has to read the project back
    // from disk instead of sharing memory with the writer.
    EditorState state;
    (void)state.loadProject(folio::bench::generateProject());
    folio::storage::ProjectFolder folder;
    // The folder must exist before the next line, because `fs::canonical` fails on a missing path.
    fs::create_directories(dir);
    folder.root = fs::canonical(dir);
    folio::storage::SaveOptions all;
    all.everything = true;
    if (auto written = folio::storage::saveProject(folder, state, all); !written.ok()) {
      std::cerr << "writing the project failed: " << written.error->message << '\n';
      return 1;
    }
  }

  // The bus and the timers are declared before the session that is given pointers to them, so they
  // are destroyed after it.
  folio::app::EventBus events;
  std::size_t eventBytes = 0;
  // Serialising each payload happens inside the timed loop whenever an edit publishes, so its cost
  // is part of the operations figure.
  events.subscribe([&](const std::string&, const folio::app::Json& payload) {
    eventBytes += payload.dump().size();
  });
  folio::app::ManualTimers timers; // no autosave or backup runs during the measurement
  folio::app::Session::Options options;
  options.events = &events;
  options.timers = &timers;
  options.log = [](const std::string&) {};
  folio::app::Session session(options);
  auto start = std::chrono::steady_clock::now();
  if (!session.openProjectAt(fs::canonical(dir).string())) {
    std::cerr << "open failed: " << session.persistenceState().loadError.value_or("") << '\n';
    return 1;
  }
  const double openMs = msSince(start);

  // A fixed seed and a plain modulo, not a standard distribution, give the same draws with every
  // standard library.
  std::mt19937 random(7);
  // `n` must be at least 1, since a modulo by zero is undefined. The callers pass the number of
  // chapters or parts.
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  constexpr int kOps = 1000;
  int failed = 0;
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < kOps; ++i) {
    const bool ok =
        session
            .edit([&](EditorState& s) {
              const auto& m = s.manuscript();
              const auto& chapter = m.chapters[pick(m.chapters.size())];
              const auto scenes = s.getScenesByChapter(chapter.id);
              folio::editing::Edit<> done;
              // The remainder cycles through the eight kinds, so 1,000 operations give 125 of
              // each. Cases that need a scene, or two, do nothing when the chapter has too few,
              // yet still count as an operation.
              switch (i % 8) {
              case 0:
                (void)s.addScene(chapter.id,
                                 scenes.empty() ? std::nullopt : std::optional(scenes.front()->id));
                break;
              case 1:
                if (scenes.size() > 1)
                  done = s.reorderScenes(scenes.front()->id, scenes.back()->id);
                break;
              case 2: {
                // The target is drawn before the check for scenes, so the number of random draws
                // does not depend on what the chapter holds.
                const auto& target = m.chapters[pick(m.chapters.size())];
                if (!scenes.empty())
                  done = s.moveSceneToChapter(scenes.back()->id, target.id, 0);
                break;
              }
              case 3:
                done = s.updateChapter(chapter.id, {{"title", fmt::format("Chapter {}", i)}});
                break;
              case 4:
                done = s.reorderChapters(chapter.id, m.chapters[pick(m.chapters.size())].id);
                break;
              case 5:
                if (!scenes.empty())
                  done = s.updateScene(scenes.front()->id, {{"title", fmt::format("Scene {}", i)}});
                break;
              case 6:
                done = s.moveChapterToPartEnd(chapter.id, m.parts[pick(m.parts.size())].id);
                break;
              case 7:
                // 80 is a multiple of 8, so this holds for i = 7, 87, ... 967: 13 new parts, while
                // the other 112 turns of this case set the active chapter.
                if (i % 80 == 7) {
                  (void)s.addPart();
                } else {
                  done = s.setActiveChapter(chapter.id);
                }
                break;
              }
              return done;
            })
            .ok();
    failed += ok ? 0 : 1;
  }
  const double opsMs = msSince(start);

  start = std::chrono::steady_clock::now();
  if (!session.saveProject()) {
    std::cerr << "save failed: " << session.persistenceState().saveError.value_or("") << '\n';
    return 1;
  }
  const double saveMs = msSince(start);
  // The explicit return type makes the lambda hand back a reference; without it the whole state
  // would be copied.
  const auto& d =
      session.read([](const EditorState& s) -> const EditorState& { return s; }).dirty();

  std::cout << fmt::format("Open through the session: {:.0f} ms\n", openMs);
  // The rate converts milliseconds to seconds first: 1,000 operations in 500 ms are 1000 / 0.5 =
  // 2,000 ops/s.
  std::cout << fmt::format("{} structure operations in {:.1f} ms: {:.0f} ops/s ({} refused), "
                           "{:.1f} MB of change events\n",
                           kOps, opsMs, kOps / (opsMs / 1000.0), failed, eventBytes / 1e6);
  std::cout << fmt::format("Full save afterwards: {:.0f} ms; still dirty afterwards: {}\n", saveMs,
                           d.isDirty || !d.dirtySceneIds.empty() ? "yes" : "no");
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  // An empty argument counts as none and falls through to the temporary folder.
  if (argc > 1 && argv[1][0] != '\0') {
    const fs::path dir = argv[1];
    if (fs::exists(dir) && !fs::is_empty(dir)) {
      std::cerr << "The folder " << dir << " is not empty.\n";
      return 2;
    }
    return run(dir);
  }
  // `mkdtemp` replaces the X characters in place, so afterwards `pattern` holds the real folder
  // name, used both for the run and for the removal.
  std::string pattern = (fs::temp_directory_path() / "folio-bench-structure-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::cerr << "Could not create a temporary folder.\n";
    return 1;
  }
  const int status = run(pattern);
  std::error_code ec;
  // The overload with an error code does not throw, so a failed removal leaves the benchmark's own
  // status as the result.
  fs::remove_all(pattern, ec);
  return status;
}
