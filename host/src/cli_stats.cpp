// `folioforge stats DIR [--csv]`: the writing record of a project folder, read the way export
// reads it (nothing in the folder is touched): the book's words and length category, the goals,
// the daily history with the streaks as they stand today (the machine's local day), and the
// words of every chapter with its length category. --csv prints the same as one table.

#include "cli.h"

#include "editing/editor_state.h"
#include "editing/goals.h"
#include "storage/project_loader.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>

namespace folio::host {

namespace {

namespace fs = std::filesystem;

// Returns 2 for wrong arguments; a project that can't be loaded returns 1 from runStats.
int usage(std::ostream& err, const std::string& problem = {}) {
  if (!problem.empty())
    err << problem << '\n';
  err << "Usage: folioforge " << statsUsage() << '\n';
  return 2;
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a,"b" becomes "a,""b""".
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos)
    return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"')
      out += '"';
    out += c;
  }
  return out + "\"";
}

/// 48210 → "48,210".
std::string grouped(long long n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits still to come, this one included, are a multiple
    // of three. For 48210 that is i = 2, as 5 - 2 = 3. The i > 0 test keeps 123456 from starting
    // with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0)
      out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

// One row of the chapter table, filled once and then used by both the CSV and the text output.
struct ChapterWords {
  int number = 0;
  std::string title;
  int words = 0;
};

} // namespace

std::string statsUsage() { return "stats DIR [--csv]"; }

int runStats(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<fs::path> dir;
  bool csv = false;
  for (const std::string& arg : args) {
    if (arg == "--csv")
      csv = true;
    else if (arg.rfind("--", 0) == 0)
      return usage(err, "Unknown option " + arg + ".");
    else if (!dir)
      dir = fs::absolute(arg);
    else
      return usage(err, "Only one project folder can be read at a time.");
  }
  if (!dir)
    return usage(err, "Name the project folder to read.");

  // This command only reads, so the loader is told not to sweep temporary files out of the folder.
  storage::LoadOptions loadOptions;
  loadOptions.sweepTempFiles = false;
  auto loaded = storage::loadProjectFolder(dir->string(), loadOptions);
  if (!loaded) {
    err << loaded.error().message << '\n';
    return 1;
  }
  editing::EditorState editor;
  // Loading has two stages that can fail on their own: reading the folder, then taking its data
  // into the editor. Both return 1 with their own message.
  if (auto opened = editor.loadProject(loaded.value().data); !opened.ok()) {
    err << opened.error->message << '\n';
    return 1;
  }

  editing::GoalsStore goals;
  const storage::OrderedJson& manifest = loaded.value().folder.manifest;
  // Each level is checked before it is indexed, because operator[] on a const JSON object must not
  // be given a missing key. Without saved goals the store keeps its initial state and the report
  // still prints.
  if (manifest.is_object() && manifest.contains("settings") && manifest["settings"].is_object() &&
      manifest["settings"].contains("writingGoals")) {
    // The manifest keeps its keys in order and is a different JSON type from the one loadGoals is
    // given, so the value is converted by way of its text.
    goals.loadGoals(nlohmann::json::parse(manifest["settings"]["writingGoals"].dump()));
  }
  const editing::SavedGoals& saved = goals.saved();
  const std::string today = editing::localDayKey(std::chrono::system_clock::now());
  const int current = editing::currentStreakOf(saved.history, today);
  // The saved best can be behind the running streak: with 4 saved and 6 days current, the report
  // shows 6.
  const int longest = std::max(saved.longestStreak, current);

  const model::Manuscript& m = editor.manuscript();
  std::vector<ChapterWords> chapters;
  int total = 0;
  // The book's total runs over all scenes, whether or not their chapterId matches a chapter, so it
  // can be higher than the sum of the chapter rows. Negative counts are taken as 0 in both.
  for (const model::Scene& scene : m.scenes)
    total += std::max(0, scene.wordCount);
  for (const model::Chapter& chapter : m.chapters) {
    // The number is the chapter's place in the manuscript's list, counted from 1, not a stored
    // value.
    ChapterWords row{static_cast<int>(chapters.size()) + 1, chapter.title, 0};
    for (const model::Scene& scene : m.scenes) {
      if (scene.chapterId == chapter.id)
        row.words += std::max(0, scene.wordCount);
    }
    chapters.push_back(row);
  }

  const std::string title = m.project.projectTitle;
  // Every record has the header's six columns, so each row needs exactly five commas, with empty
  // fields where a column doesn't apply. Numbers are written ungrouped, since a comma inside
  // 48,210 would split the field.
  if (csv) {
    out << "record,key,title,words,goal_met,category\n";
    out << "book,," << csvField(title) << ',' << total << ",,"
        << csvField(editing::getManuscriptType(total)) << '\n';
    out << "goal,project,," << saved.projectGoal << ",," << '\n';
    out << "goal,daily,," << saved.dailyGoal << ",," << '\n';
    // The deadline is text, so it sits in the title column and leaves words empty.
    out << "goal,deadline," << csvField(saved.projectDeadline.value_or("")) << ",,," << '\n';
    out << "streak,current,," << current << ",," << '\n';
    out << "streak,longest,," << longest << ",," << '\n';
    for (const auto& [day, entry] : saved.history) {
      out << "day," << day << ",," << entry.wordsWritten << ','
          << (entry.goalMet ? "true" : "false") << ",\n";
    }
    for (const ChapterWords& c : chapters) {
      out << "chapter," << c.number << ',' << csvField(c.title) << ',' << c.words << ",,"
          << csvField(editing::getManuscriptType(c.words)) << '\n';
    }
    return 0;
  }

  out << title << ": " << grouped(total) << " words · " << editing::getManuscriptType(total)
      << '\n';
  // A goal of 0 counts as not set and is left out here, while the CSV writes it anyway. The
  // deadline is shown only together with a project goal.
  if (saved.projectGoal > 0 || saved.dailyGoal > 0) {
    out << "Goals:";
    if (saved.projectGoal > 0) {
      out << " project " << grouped(saved.projectGoal) << " words";
      if (saved.projectDeadline)
        out << " by " << *saved.projectDeadline;
      out << ';';
    }
    if (saved.dailyGoal > 0)
      out << " daily " << grouped(saved.dailyGoal) << " words;";
    out << '\n';
  }
  out << "Streak: " << current << (current == 1 ? " day" : " days") << " (best " << longest
      << ")\n";
  out << "Daily history:\n";
  if (saved.history.empty())
    out << "  (no days recorded)\n";
  for (const auto& [day, entry] : saved.history) {
    // grouped() returns text, which fmt aligns left by default, so the ">" is needed to line the
    // numbers up on the right.
    out << fmt::format("  {}  {:>8} words{}\n", day, grouped(entry.wordsWritten),
                       entry.goalMet ? "  met" : "");
  }
  out << "Chapters:\n";
  if (chapters.empty())
    out << "  (no chapters)\n";
  for (const ChapterWords& c : chapters) {
    // The placeholder title is for this text output only; the CSV leaves an untitled chapter's
    // field empty.
    out << fmt::format("  {:>3}  {}  {} words · {}\n", c.number,
                       c.title.empty() ? "Untitled Chapter" : c.title, grouped(c.words),
                       editing::getManuscriptType(c.words));
  }
  return 0;
}

} // namespace folio::host
