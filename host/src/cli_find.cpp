// `folioforge find DIR PATTERN [--regex] [--case] [--word] [--replace TEXT [--dry-run]]`: the
// find engine and query language of the find bar over the whole book of a project folder. Each
// match prints as `chapter › scene:paragraph: text` with the match in brackets; --replace
// replaces every match and saves through the project's normal save, --dry-run only prints.
// Without --replace, or with --dry-run, the project is read the way export reads it: nothing in
// the folder is touched.

#include "cli.h"

#include "app/event_bus.h"
#include "app/session.h"
#include "editing/find_store.h"
#include "model/sections.h"
#include "platform/timers.h"
#include "storage/project_loader.h"

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>

namespace folio::host {

namespace {

namespace fs = std::filesystem;
using editing::EditorState;
using editing::FindMatch;

int usage(std::ostream& err, const std::string& problem = {}) {
  if (!problem.empty())
    err << problem << '\n';
  err << "Usage: folioforge " << findUsage() << '\n';
  return 2;
}

/// Where a match lies, as the author names it: chapter and scene titles, or the book's front
/// or back matter and the section.
std::string placeOf(const EditorState& s, const FindMatch& m) {
  const auto orUntitled = [](const std::string& title, const char* fallback) {
    return title.empty() ? std::string(fallback) : title;
  };
  switch (m.type) {
  case editing::UnitType::Scene: {
    const model::Scene* scene = s.findScene(m.contentId);
    if (!scene)
      return m.contentId;
    std::string chapter = "Unassigned";
    if (scene->chapterId) {
      if (const model::Chapter* c = s.findChapter(*scene->chapterId))
        chapter = orUntitled(c->title, "Untitled Chapter");
    }
    return chapter + " › " + orUntitled(scene->title, "Untitled Scene");
  }
  case editing::UnitType::Section: {
    const model::Section* section = s.getSectionById(m.contentId);
    if (!section)
      return m.contentId;
    return std::string(section->category == model::SectionCategory::Front ? "Front Matter"
                                                                          : "Back Matter") +
           " › " + model::getSectionLabel(section->type);
  }
  case editing::UnitType::Chapter: {
    const model::Chapter* c = s.findChapter(m.contentId);
    return c ? orUntitled(c->title, "Untitled Chapter") : m.contentId;
  }
  case editing::UnitType::Part: {
    const model::Part* p = s.findPart(m.contentId);
    return p ? orUntitled(p->title, "Untitled Part") : m.contentId;
  }
  }
  return m.contentId;
}

/// The match's line: its run's text with the match in brackets (and what replaces it).
std::string lineOf(const editing::FindStore& store, const FindMatch& m,
                   const std::optional<std::string>& replacement) {
  const std::string marked =
      "[" + m.text + (replacement ? " → " + *replacement : std::string()) + "]";
  const editing::SearchRun* run = store.runOf(m);
  if (!run)
    return marked;
  const std::size_t a = run->originalByte(m.nfc.start, false);
  const std::size_t b = run->originalByte(m.nfc.end, true);
  return run->original.substr(0, a) + marked + run->original.substr(b);
}

} // namespace

std::string findUsage() {
  return "find DIR PATTERN [--regex] [--case] [--word] [--replace TEXT [--dry-run]]";
}

int runFind(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> positional;
  editing::FindOptions options;
  std::optional<std::string> replacement;
  bool dryRun = false;
  bool optionsEnded = false; // after "--", a pattern may start with a dash
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded) {
      positional.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--regex") {
      options.useRegex = true;
    } else if (arg == "--case") {
      options.caseSensitive = true;
    } else if (arg == "--word") {
      options.wholeWord = true;
    } else if (arg == "--dry-run") {
      dryRun = true;
    } else if (arg == "--replace") {
      if (i + 1 >= args.size())
        return usage(err, "The option --replace needs a value.");
      replacement = args[++i];
    } else if (arg.rfind("--", 0) == 0) {
      return usage(err, "Unknown option \"" + arg + "\".");
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2)
    return usage(err);
  if (dryRun && !replacement)
    return usage(err, "--dry-run goes with --replace.");

  std::error_code ec;
  fs::path dir = fs::absolute(positional[0], ec);
  if (ec || !fs::is_regular_file(dir / "project.json", ec)) {
    err << "No project found in \"" << positional[0] << "\".\n";
    return 2;
  }
  dir = dir.lexically_normal();
  const bool writes = replacement && !dryRun;

  // Prints the matches; answers their number, or the exit status of a failed count (negative).
  editing::FindStore store;
  store.setOptions(options);
  if (replacement)
    store.setReplaceTerm(*replacement);
  const auto count = [&](const EditorState& s, const editing::ReferenceNames& refs) -> int {
    store.setScope(s, refs, editing::FindScope::All);
    store.setSearchTerm(s, refs, positional[1]);
    if (store.regexError()) {
      err << "The pattern is not valid: " << *store.regexError() << '\n';
      return -2;
    }
    if (store.searchError()) {
      // Not "no match": the count did not finish, like a pattern that cannot run.
      err << *store.searchError() << '\n';
      return -2;
    }
    for (const FindMatch& m : store.matches()) {
      const std::optional<std::string> with =
          replacement && !m.metadata ? store.replacementOf(m) : std::nullopt;
      out << placeOf(s, m);
      if (m.metadata)
        out << " (" << m.field << "): [" << m.text << "]\n";
      else
        out << ':' << m.block + 1 << ": " << lineOf(store, m, with) << '\n';
    }
    if (store.totalMatches() == 0)
      err << "No matches found.\n";
    return store.totalMatches();
  };

  if (!writes) {
    storage::LoadOptions loadOptions;
    loadOptions.sweepTempFiles = false;
    auto loaded = storage::loadProjectFolder(dir.string(), loadOptions);
    if (!loaded) {
      err << loaded.error().message << '\n';
      return 2;
    }
    EditorState editor;
    if (auto opened = editor.loadProject(loaded.value().data); !opened.ok()) {
      err << opened.error->message << '\n';
      return 2;
    }
    const int total = count(editor, app::referenceNamesOf(loaded.value().folder.sideFiles));
    if (total < 0)
      return -total;
    if (total == 0)
      return 1;
    if (dryRun)
      out << "Dry run: nothing was written.\n";
    else
      out << total << (total == 1 ? " match.\n" : " matches.\n");
    return 0;
  }

  app::EventBus events;
  app::ManualTimers timers; // no autosave or backup while the command runs
  app::Session::Options sessionOptions;
  sessionOptions.events = &events;
  sessionOptions.timers = &timers;
  sessionOptions.log = [](const std::string&) {};
  app::Session session(sessionOptions);
  if (const Status opened = session.openProjectAt(dir.string()); !opened) {
    err << opened.error().message << '\n';
    return 2;
  }
  const editing::ReferenceNames refs = session.referenceNames();
  const int total = session.read([&](const EditorState& s) { return count(s, refs); });
  if (total <= 0) {
    (void)session.closeProject(true);
    return total == 0 ? 1 : -total;
  }

  editing::FindResult<editing::ReplaceAllOutcome> result;
  (void)session.edit([&](EditorState& s) {
    result = store.replaceAllInScope(s, refs, std::nullopt);
    editing::Edit<> edit;
    edit.changes = result.changes;
    return edit;
  });
  if (!result.ok()) {
    err << result.error->message << '\n';
    (void)session.closeProject(true);
    return 1;
  }
  if (const Status saved = session.saveProject(); !saved) {
    err << saved.error().message << '\n';
    (void)session.closeProject(true);
    return 1;
  }
  const editing::ReplaceAllOutcome& r = *result.value;
  out << "Replaced " << r.replaced << (r.replaced == 1 ? " occurrence" : " occurrences")
      << " across " << r.units << (r.units == 1 ? " section" : " sections") << ".\n";
  (void)session.closeProject(true);
  return 0;
}

} // namespace folio::host
