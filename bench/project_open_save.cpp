// Whole-operation timings of the project folder format on a generated book: 200,000 words in
// 100 chapters of 10 scenes. Opens the project with a warm cache (load plus handing it to the
// editor state), then saves after changing one scene, and reports what the save wrote and how
// much of its time went to fsync.
//
// Usage: project_open_save [DIR] [RUNS]
//   DIR   an empty or missing folder to generate the project in (default: a temporary folder,
//         removed afterwards)
//   RUNS  timed repetitions of each operation (default 15)

#include "generated_project.h"

#include "editing/editor_state.h"
#include "storage/project_folder.h"
#include "storage/project_loader.h"
#include "storage/project_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <dlfcn.h>
#include <unistd.h>

namespace {

std::atomic<long long> gFsyncNs{0};
std::atomic<int> gFsyncCount{0};

} // namespace

// Every fsync of the storage layer passes here, so a save's time can be split into the
// flushes and the rest.
extern "C" int fsync(int fd) {
  using Fn = int (*)(int);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fsync"));
  const auto start = std::chrono::steady_clock::now();
  const int result = real(fd);
  gFsyncNs +=
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count();
  ++gFsyncCount;
  return result;
}

namespace {

namespace fs = std::filesystem;
using folio::editing::EditorState;
using folio::editing::ProjectData;

using folio::bench::kChapters;
using folio::bench::kScenesPerChapter;
using folio::bench::kWords;

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

struct Stats {
  double min = 0, median = 0, max = 0;
};

Stats statsOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

int run(const fs::path& dir, int runs) {
  std::cout << "Generating " << kWords << " words in " << kChapters << " chapters and "
            << kChapters * kScenesPerChapter << " scenes into " << dir << " ...\n";
  {
    ProjectData data = folio::bench::generateProject();
    long long words = 0;
    for (const auto& s : data.scenes)
      words += s.wordCount;
    EditorState state;
    (void)state.loadProject(data);
    folio::storage::ProjectFolder folder;
    std::error_code ec;
    fs::create_directories(dir, ec);
    folder.root = fs::canonical(dir, ec);
    if (ec) {
      std::cerr << "Could not create " << dir << ": " << ec.message() << '\n';
      return 1;
    }
    folio::storage::SaveOptions all;
    all.everything = true;
    const auto start = std::chrono::steady_clock::now();
    auto written = folio::storage::saveProject(folder, state, all);
    if (!written.ok()) {
      std::cerr << "writing the project failed: " << written.error->message << '\n';
      return 1;
    }
    std::cout << fmt::format("  {} words, {} files written in {:.0f} ms\n", words,
                             written.written.size(), msSince(start));
  }

  // Open: warm the cache once, then time the load plus the editor state taking it over.
  std::vector<double> opens, loads;
  folio::storage::LoadedProject last;
  for (int i = 0; i <= runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto loaded = folio::storage::loadProjectFolder(dir.string());
    if (!loaded) {
      std::cerr << "load failed: " << loaded.error().message << '\n';
      return 1;
    }
    const double loadMs = msSince(start);
    EditorState state;
    (void)state.loadProject(loaded.value().data);
    const double total = msSince(start);
    if (i > 0) {
      opens.push_back(total);
      loads.push_back(loadMs);
    }
    last = std::move(loaded.value());
  }
  const Stats open = statsOf(opens);
  const Stats load = statsOf(loads);
  std::cout << fmt::format("Open (warm cache, {} runs): median {:.1f} ms (min {:.1f}, max {:.1f}); "
                           "loader alone median {:.1f} ms; {} scenes, {} chapters\n",
                           runs, open.median, open.min, open.max, load.median,
                           last.data.scenes.size(), last.data.chapters.size());
  std::cout << "  phases of the last open (ms):";
  for (const auto& [phase, ms] : last.report.phases.items()) {
    std::cout << fmt::format(" {} {:.2f};", phase, ms.get<double>());
  }
  std::cout << '\n';
  if (!last.report.clean())
    std::cout << "  WARNING: the generated project did not load cleanly\n";

  // Save after changing one scene.
  EditorState state;
  (void)state.loadProject(last.data);
  std::vector<double> saves, fsyncs;
  std::vector<int> fsyncCounts;
  std::vector<std::string> lastWritten;
  const std::string sceneId = last.data.scenes[last.data.scenes.size() / 2].id;
  for (int i = 0; i <= runs; ++i) {
    const std::string content =
        state.findScene(sceneId)->content + fmt::format("<p>Edit {}.</p>", i);
    (void)state.updateSceneContent(sceneId, content);
    gFsyncNs = 0;
    gFsyncCount = 0;
    const auto start = std::chrono::steady_clock::now();
    auto saved = folio::storage::saveDirty(last.folder, state);
    const double ms = msSince(start);
    if (!saved.ok()) {
      std::cerr << "save failed: " << saved.error->message << '\n';
      return 1;
    }
    if (i > 0) {
      saves.push_back(ms);
      fsyncs.push_back(static_cast<double>(gFsyncNs.load()) / 1e6);
      fsyncCounts.push_back(gFsyncCount.load());
    }
    lastWritten = saved.written;
  }
  const Stats save = statsOf(saves);
  const Stats flush = statsOf(fsyncs);
  std::cout << fmt::format("Save of one changed scene ({} runs): median {:.2f} ms (min {:.2f}, max "
                           "{:.2f}); fsync median {:.2f} ms over {} calls ({:.0f}% of the save)\n",
                           runs, save.median, save.min, save.max, flush.median, fsyncCounts.back(),
                           save.median > 0 ? 100.0 * flush.median / save.median : 0.0);
  std::cout << "  files written:";
  for (const auto& path : lastWritten)
    std::cout << ' ' << path;
  std::cout << '\n';
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
  if (argc > 1 && argv[1][0] != '\0') {
    const fs::path dir = argv[1];
    if (fs::exists(dir) && !fs::is_empty(dir)) {
      std::cerr << "The folder " << dir << " is not empty.\n";
      return 2;
    }
    return run(dir, runs);
  }
  std::string pattern = (fs::temp_directory_path() / "folio-bench-project-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::cerr << "Could not create a temporary folder.\n";
    return 1;
  }
  const int status = run(pattern, runs);
  std::error_code ec;
  fs::remove_all(pattern, ec);
  return status;
}
