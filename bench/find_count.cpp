// Project-wide find on the generated 200,000-word book, opened in a session as the application
// opens it: the count of a word (caseless, whole word) and of a pattern, each the median of
// repeated counts with the searchable text warm, beside ripgrep as a whole process over the
// same text (one file per scene, one paragraph per line); then replace-all of about 1,000
// matches and its undo, dirty marks and the editor's change event included.
//
// Usage: find_count [DIR] [RUNS]
//   DIR   an empty or missing folder for the project and the text files (default: a temporary
//         folder, removed afterwards)
//   RUNS  timed repetitions of each measurement (default 25, at least 20)

#include "generated_project.h"

#include "app/commands/find_commands.h"
#include "app/dispatcher.h"
#include "app/event_bus.h"
#include "app/session.h"
#include "content/editor_form.h"
#include "content/html_parser.h"
#include "editing/find_store.h"
#include "editing/text_runs.h"
#include "platform/timers.h"
#include "storage/project_folder.h"
#include "storage/project_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using folio::editing::EditorState;
using folio::editing::FindStore;

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

/// Runs `command` as a whole process; answers the sum of the per-file counts it prints
/// ("path:count" lines) and the wall time.
std::pair<long long, double> runCounting(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    return {-1, 0};
  long long total = 0;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    const std::string text(line);
    const std::size_t colon = text.rfind(':');
    if (colon != std::string::npos)
      total += std::atoll(text.c_str() + colon + 1);
  }
  ::pclose(pipe);
  return {total, msSince(start)};
}

/// Every scene's text as rg sees it: one file per scene, one text run (paragraph) per line.
void writeSceneTexts(const EditorState& state, const fs::path& dir) {
  fs::create_directories(dir);
  for (const folio::model::Scene* scene : state.getGlobalSceneOrder()) {
    std::ofstream out(dir / (scene->id + ".txt"), std::ios::binary);
    const auto doc = folio::content::toEditorForm(folio::content::parseHtml(scene->content));
    for (const folio::editing::TextRun& run : folio::editing::collectRuns(doc))
      out << run.text << '\n';
  }
}

struct Figures {
  long long ours = 0;
  long long rg = 0;
  double oursMs = 0;
  double rgMs = 0;
};

int run(const fs::path& dir, int runs) {
  const fs::path projectDir = dir / "project";
  {
    folio::editing::ProjectData data = folio::bench::generateProject();
    EditorState state;
    (void)state.loadProject(data);
    folio::storage::ProjectFolder folder;
    std::error_code ec;
    fs::create_directories(projectDir, ec);
    folder.root = fs::canonical(projectDir, ec);
    folio::storage::SaveOptions all;
    all.everything = true;
    if (auto written = folio::storage::saveProject(folder, state, all); !written.ok()) {
      std::cerr << "writing the project failed: " << written.error->message << '\n';
      return 1;
    }
  }
  folio::app::EventBus events;
  std::size_t eventBytes = 0;
  events.subscribe([&](const std::string&, const folio::app::Json& payload) {
    eventBytes += payload.dump().size();
  });
  folio::app::ManualTimers timers;
  folio::app::Session::Options options;
  options.events = &events;
  options.timers = &timers;
  options.log = [](const std::string&) {};
  folio::app::Session session(options);
  if (!session.openProjectAt(fs::canonical(projectDir).string())) {
    std::cerr << "open failed: " << session.persistenceState().loadError.value_or("") << '\n';
    return 1;
  }
  const fs::path texts = dir / "text";
  session.read([&](const EditorState& s) {
    writeSceneTexts(s, texts);
    return 0;
  });
  const long long words = session.read([](const EditorState& s) { return s.getTotalWordCount(); });
  std::cout << fmt::format("{} words in {} scenes\n", words,
                           folio::bench::kChapters * folio::bench::kScenesPerChapter);

  const bool haveRg = std::system("command -v rg >/dev/null 2>&1") == 0;
  if (!haveRg)
    std::cout << "rg is not installed (bench/find_count.sh installs it): our figures only\n";

  FindStore store;
  const folio::editing::ReferenceNames refs = session.referenceNames();
  session.read([&](const EditorState& s) {
    store.setScope(s, refs, folio::editing::FindScope::All);
    return 0;
  });

  const auto measure = [&](const std::string& term, folio::editing::FindOptions findOptions,
                           const std::string& rgArgs) {
    Figures f;
    store.setOptions(findOptions);
    std::vector<double> ours;
    // The first count builds every unit's searchable text; it is reported apart.
    double firstMs = 0;
    for (int i = 0; i <= runs; ++i) {
      const auto start = std::chrono::steady_clock::now();
      session.read([&](const EditorState& s) {
        store.setSearchTerm(s, refs, term);
        return 0;
      });
      (i == 0 ? firstMs : ours.emplace_back()) = msSince(start);
      f.ours = store.totalMatches();
    }
    f.oursMs = median(ours);
    if (haveRg) {
      std::vector<double> rg;
      for (int i = 0; i <= runs; ++i) {
        auto [count, ms] = runCounting("rg --count-matches " + rgArgs + " " + quoted(term) + " " +
                                       quoted(texts.string()));
        if (i > 0)
          rg.push_back(ms);
        f.rg = count;
      }
      f.rgMs = median(rg);
    }
    std::cout << fmt::format("{:<24} ours {:>6} matches  median {:6.2f} ms (first count {:6.2f} "
                             "ms)",
                             term, f.ours, f.oursMs, firstMs);
    if (haveRg) {
      std::cout << fmt::format("   rg {:>6} matches  median {:6.2f} ms  ratio {:.2f}  counts {}",
                               f.rg, f.rgMs, f.oursMs / f.rgMs,
                               f.ours == f.rg ? "equal" : "DIFFER");
    }
    std::cout << '\n';
    return f;
  };

  std::cout << fmt::format("Counting, medians of {} runs:\n", runs);
  const Figures word = measure("lantern", {false, true, false}, "-i -w");
  const Figures pattern = measure("\\b[Tt]h\\w+ed\\b", {true, false, true}, "-e");
  // The generated vocabulary has few words of that shape; every past tense is a heavier load.
  const Figures heavy = measure("\\b\\w+ed\\b", {true, false, true}, "-e");
  if (word.ours != word.rg || pattern.ours != pattern.rg || heavy.ours != heavy.rg) {
    if (haveRg)
      std::cout << "The counts differ from ripgrep's.\n";
  }

  // The page's path: the query set on the command thread, then its count on the job runner
  // over a copy of the manuscript, answer and announcement included.
  {
    folio::app::Dispatcher dispatcher;
    (void)folio::app::registerFindCommands(dispatcher, session, events);
    const auto dispatch = [&](const char* name, const folio::app::Json& args) {
      folio::app::CommandResult r = dispatcher.dispatch(name, args);
      if (!r.ok())
        std::cerr << name << ": " << r.error().message << '\n';
      return r.ok() ? r.value() : folio::app::Json();
    };
    dispatch("findStore.open", {{"showReplace", false}, {"scope", "all"}, {"defer", true}});
    dispatch("findStore.toggleWholeWord", {{"defer", true}});
    std::vector<double> copyMs, pathMs;
    int counted = 0;
    for (int i = 0; i <= runs; ++i) {
      auto start = std::chrono::steady_clock::now();
      const EditorState copy = session.read([](const EditorState& s) { return s; });
      if (i > 0)
        copyMs.push_back(msSince(start));
      start = std::chrono::steady_clock::now();
      dispatch("findStore.setSearchTerm", {{"term", "lantern"}, {"defer", true}});
      counted = dispatch("findStore.count", folio::app::Json::object())["totalMatches"];
      if (i > 0)
        pathMs.push_back(msSince(start));
    }
    std::cout << fmt::format("Through the commands: \"lantern\" {} matches, query and count "
                             "median {:.2f} ms, of which the manuscript copy {:.2f} ms\n",
                             counted, median(pathMs), median(copyMs));
    dispatch("findStore.close", folio::app::Json::object());
  }

  // Replace-all of the candidate word with the count closest to 1,000, then its undo.
  const std::vector<std::string> candidates = {
      "Mara", "Elias", "Tove", "Jonah", "Ilse",    "Oren", "Wren",  "Callum", "Signe",   "Abel",
      "Nell", "Rafe",  "door", "river", "lantern", "bell", "storm", "map",    "harbour", "candle"};
  store.setOptions({true, true, false});
  std::string chosen;
  int chosenCount = 0;
  for (const std::string& c : candidates) {
    session.read([&](const EditorState& s) {
      store.setSearchTerm(s, refs, c);
      return 0;
    });
    if (chosen.empty() || std::abs(store.totalMatches() - 1000) < std::abs(chosenCount - 1000)) {
      chosen = c;
      chosenCount = store.totalMatches();
    }
  }
  store.setReplaceTerm(chosen + "x");
  std::vector<double> replaceMs, undoMs;
  int replaced = 0, units = 0;
  for (int i = 0; i < runs; ++i) {
    session.read([&](const EditorState& s) {
      store.setSearchTerm(s, refs, chosen);
      return 0;
    });
    auto start = std::chrono::steady_clock::now();
    folio::editing::FindResult<folio::editing::ReplaceAllOutcome> result;
    (void)session.edit([&](EditorState& s) {
      result = store.replaceAllInScope(s, refs, std::nullopt);
      folio::editing::Edit<> edit;
      edit.changes = result.changes;
      return edit;
    });
    replaceMs.push_back(msSince(start));
    if (!result.ok()) {
      std::cerr << "replace failed: " << result.error->message << '\n';
      return 1;
    }
    replaced = result.value->replaced;
    units = result.value->units;
    start = std::chrono::steady_clock::now();
    folio::editing::FindResult<folio::editing::UndoOutcome> undone;
    (void)session.edit([&](EditorState& s) {
      undone = store.undoLastReplace(s, refs, std::nullopt);
      folio::editing::Edit<> edit;
      edit.changes = undone.changes;
      return edit;
    });
    undoMs.push_back(msSince(start));
    if (!undone.ok() || !undone.value->keptEdited.empty()) {
      std::cerr << "undo failed\n";
      return 1;
    }
  }
  const std::size_t dirty =
      session.read([](const EditorState& s) { return s.dirty().dirtySceneIds.size(); });
  std::cout << fmt::format("Replace all \"{}\": {} matches in {} scenes, median {:.2f} ms; "
                           "undo median {:.2f} ms ({} scenes dirty after the undo, {} KB of "
                           "events in all)\n",
                           chosen, replaced, units, median(replaceMs), median(undoMs), dirty,
                           eventBytes / 1024);
  (void)session.closeProject(true);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 2 ? std::max(20, std::atoi(argv[2])) : 25;
  fs::path dir;
  bool temporary = false;
  if (argc > 1) {
    dir = argv[1];
  } else {
    dir = fs::temp_directory_path() / fmt::format("folio-find-bench-{}", ::getpid());
    temporary = true;
  }
  const int code = run(dir, runs);
  if (temporary) {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  return code;
}
