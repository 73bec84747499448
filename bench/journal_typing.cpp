// What the typing journal costs while an author types. The generated 200,000-word project is
// written with its first scene grown to about 5,000 words, opened in a session, and a minute of
// typing is replayed into that scene the way the editor sends it: one content write every
// 200 ms, each a few characters longer. Time runs by hand, so autosave (its 30-second ceiling
// falls inside the minute) and the journal's flushes happen where they would, and are timed with
// the write that set them off. The same minute runs with the journal and without it.
//
// Usage: journal_typing [DIR] [MINUTES]
//   DIR      an empty or missing folder for the project and the journals (default: a temporary
//            folder, removed afterwards)
//   MINUTES  minutes of typing per run (default 1)

#include "generated_project.h"

#include "app/session.h"
#include "content/content.h"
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

constexpr int kWritesPerMinute = 60'000 / 200;
constexpr int kSceneWords = 5000;

struct Run {
  std::vector<double> writeMs;
  std::uintmax_t journalBytes = 0;
};

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * double(values.size() - 1))];
}

bool writeProject(const fs::path& dir) {
  folio::editing::ProjectData data = folio::bench::generateProject();
  // The first scene takes the text of the next ones until it holds 5,000 words.
  std::string& first = data.scenes.front().content;
  for (std::size_t i = 1; i < data.scenes.size(); ++i) {
    if (folio::content::countWordsInHtml(first) >= kSceneWords)
      break;
    first += data.scenes[i].content;
  }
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

std::optional<Run> typeInto(const fs::path& dir, const fs::path& journals, int minutes) {
  folio::app::ManualTimers timers;
  folio::app::Session::Options options;
  options.timers = &timers;
  options.journalDirectory = journals; // empty: no journal
  options.defaultBackupDirectory = dir.parent_path() / "backups";
  options.log = [](const std::string&) {};
  folio::app::Session session(options);
  if (!session.openProjectAt(fs::canonical(dir).string())) {
    std::cerr << "open failed: " << session.persistenceState().loadError.value_or("") << '\n';
    return std::nullopt;
  }
  session.setAutosaveEnabled(true);
  const std::string sceneId =
      session.read([](const EditorState& s) { return s.manuscript().scenes.front().id; });
  std::string content =
      session.read([](const EditorState& s) { return s.manuscript().scenes.front().content; });
  const fs::path journal = session.journalFile();

  Run run;
  std::uintmax_t journalSize = 0;
  for (int i = 0; i < minutes * kWritesPerMinute; ++i) {
    // About a word a second: a few characters per write, a paragraph now and then.
    content.insert(content.size() - 4, i % 50 == 49 ? "</p><p>" : " wor");
    const auto start = std::chrono::steady_clock::now();
    auto edited = session.edit(
        [&](EditorState& s) { return s.updateSceneContent(sceneId, content, std::nullopt); });
    timers.advance(200);
    run.writeMs.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    if (!edited.ok()) {
      std::cerr << "write failed: " << edited.error->message << '\n';
      return std::nullopt;
    }
    if (!journal.empty()) {
      std::error_code ec;
      const std::uintmax_t size = fs::exists(journal, ec) ? fs::file_size(journal, ec) : 0;
      // Appends grow the file; a rewrite after a save starts it again.
      run.journalBytes += size >= journalSize ? size - journalSize : size;
      journalSize = size;
    }
  }
  (void)session.closeProject();
  return run;
}

int runBench(const fs::path& dir, int minutes) {
  if (!writeProject(dir / "book"))
    return 1;
  const auto without = typeInto(dir / "book", {}, minutes);
  const auto with = typeInto(dir / "book", dir / "journals", minutes);
  if (!without || !with)
    return 1;
  const double perMinute = 1.0 / minutes;
  fmt::print("{} content writes into a {}-word scene ({} min of typing), per write:\n",
             with->writeMs.size(), kSceneWords, minutes);
  fmt::print("  {:<18} {:>10} {:>10} {:>10}\n", "", "median ms", "p95 ms", "max ms");
  for (const auto& [name, r] :
       {std::pair{"without journal", &*without}, {"with journal", &*with}}) {
    fmt::print("  {:<18} {:>10.3f} {:>10.3f} {:>10.3f}\n", name, percentile(r->writeMs, 0.5),
               percentile(r->writeMs, 0.95), percentile(r->writeMs, 1.0));
  }
  fmt::print("  added by the journal: median {:.3f} ms per write\n",
             percentile(with->writeMs, 0.5) - percentile(without->writeMs, 0.5));
  fmt::print("journal bytes written per minute of typing: {:.1f} KB\n",
             double(with->journalBytes) * perMinute / 1e3);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  const bool temporary = argc < 2;
  const fs::path dir =
      temporary ? fs::temp_directory_path() / fmt::format("folio-journal-bench-{}", ::getpid())
                : fs::path(argv[1]);
  const int minutes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  const int result = runBench(dir, minutes);
  if (temporary)
    fs::remove_all(dir);
  return result;
}
