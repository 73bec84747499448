/*
 * Runs the subcommands that need no window and builds the usage and help texts. One table,
 * commands(), drives it all: runCli looks up a row and calls its function, while usageText and
 * helpText print the same rows. Archive, restore and check share one option parser through
 * parsedOrUsage; the other commands receive their arguments unparsed. Results are written to `out`
 * and complaints to `err`, and wrong usage found here gives exit code 2.
 */
#include "cli.h"

#include "cli_import.h"
#include "cli_proofread.h"

#include "import/readers.h"
#include "storage/archive.h"
#include "storage/file_system.h"
#include "storage/project_check.h"

#include <filesystem>
#include <optional>
#include <ostream>

namespace folio::host {

namespace {

namespace fs = std::filesystem;

// Holds the options of archive, restore and check together. The optionals tell an option that was
// not given from one given an empty value.
struct Parsed {
  std::vector<std::string> positional;
  std::optional<std::string> output;
  bool resave = false;
  bool proofread = false;
  std::optional<std::string> format;
  // When this is set, parsing stopped early and the other fields are incomplete.
  std::string error;
};

// Does not know which command is running, so it accepts any known option and leaves combinations
// to the command, as check does. Options and positional arguments may come in any order.
Parsed parse(const std::vector<std::string>& args) {
  Parsed p;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--output" || args[i] == "-o") {
      if (i + 1 >= args.size()) {
        p.error = "The option --output needs a path.";
        return p;
      }
      // Stepping the index here consumes the value, so the loop does not take it for a positional
      // argument. A repeated option keeps its last value.
      p.output = args[++i];
    } else if (args[i] == "--resave") {
      p.resave = true;
    } else if (args[i] == "--proofread") {
      p.proofread = true;
    } else if (args[i] == "--format") {
      if (i + 1 >= args.size()) {
        p.error = "The option --format needs \"text\" or \"json\".";
        return p;
      }
      // The value is stored unchecked; check passes it on to runProofreadCheck.
      p.format = args[++i];
    } else if (args[i].rfind("--", 0) == 0) {
      // Must follow the known options, since this prefix test matches them too. An unknown word
      // with a single dash, such as "-x", counts as positional.
      p.error = "Unknown option \"" + args[i] + "\".";
      return p;
    } else {
      p.positional.push_back(args[i]);
    }
  }
  return p;
}

// Uses the error-code form so that a failure does not throw; the path is then kept as given.
// Normalising works on the text alone: "../b" in /home/a becomes /home/b without touching the
// disk.
std::string absolute(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  return (ec ? fs::path(path) : p.lexically_normal()).string();
}

int archive(const Parsed& p, std::ostream& out, std::ostream& err) {
  if (p.positional.size() != 1 || !p.output) {
    err << usageText("archive");
    return 2;
  }
  auto written = storage::exportProjectArchive(absolute(p.positional[0]), absolute(*p.output));
  if (!written) {
    err << written.error().message << '\n';
    return 1;
  }
  // Messages show the paths as typed, while the work is done on the absolute ones.
  out << "Archived " << p.positional[0] << " to " << *p.output << " (" << written.value()
      << " bytes).\n";
  return 0;
}

int restore(const Parsed& p, std::ostream& out, std::ostream& err) {
  if (p.positional.size() != 1 || !p.output) {
    err << usageText("restore");
    return 2;
  }
  const fs::path target = absolute(*p.output);
  // The exit code separates an archive that could not be unpacked or lacks a project (1) from
  // wrong usage (2).
  if (auto restored = storage::restoreArchiveInto(absolute(p.positional[0]), target); !restored) {
    err << restored.error().message << '\n';
    return 1;
  }
  std::error_code ec;
  // Unpacking can succeed for an archive that holds no project, so the result is tested too.
  // Nothing here removes the unpacked files when the test fails. An error while looking counts as
  // a missing file.
  if (!fs::is_regular_file(target / "project.json", ec)) {
    err << "Restored archive does not contain a valid project.\n";
    return 1;
  }
  out << "Restored " << p.positional[0] << " to " << *p.output << ".\n";
  return 0;
}

int check(const Parsed& p, std::ostream& out, std::ostream& err) {
  // Check has no output path; proofreading only reads, so it excludes --resave; and --format has
  // meaning only with --proofread. "check DIR --format json" therefore prints the usage and
  // returns 2.
  if (p.positional.size() != 1 || p.output || (p.proofread && p.resave) ||
      (p.format && !p.proofread)) {
    err << usageText("check");
    return 2;
  }
  if (p.proofread)
    return runProofreadCheck(absolute(p.positional[0]), p.format.value_or("text"), out, err);
  const storage::CheckResult result = storage::checkProject(absolute(p.positional[0]), p.resave);
  // The report is printed whatever the exit code. The replace handler swaps invalid UTF-8 for a
  // replacement character; the default handler would throw and no report would appear.
  out << result.report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
      << '\n';
  return result.exitCode;
}

// Declared early because the table below takes their addresses; the definitions stand at the end,
// after parsedOrUsage.
int runArchive(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runRestore(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// A face or subcommand of the program. Rows without `run` open a window (main.cpp).
struct CliCommand {
  // What the user types; empty for the row that describes starting without a command.
  const char* name;
  // Must return at least one line, because helpText takes the last one without checking. The texts
  // come from functions so that they are built only when asked for.
  std::vector<std::string> (*usages)();
  std::string (*description)();
  // Null for the rows that runCli must not run; isCliCommand tells them apart.
  int (*run)(const std::vector<std::string>&, std::ostream&, std::ostream&);
};

std::string importFormatList() {
  std::string list;
  for (const importing::ImportFormat& format : importing::importFormats())
    list += (list.empty() ? "" : ", ") + std::string(format.name);
  return list;
}

// The order of the rows is the order in the help. A row added here also appears in the lookups and
// in cliCommandNames. The table is built once, on first use, and lambdas without captures convert
// to the plain function pointers of the struct.
const std::vector<CliCommand>& commands() {
  static const std::vector<CliCommand> table = {
      {"", [] { return std::vector<std::string>{"(none)"}; },
       [] { return std::string("Open the desktop window."); }, nullptr},
      {"open", [] { return std::vector<std::string>{"open DIR"}; },
       [] { return std::string("Open the desktop window with the project in DIR."); }, nullptr},
      {"serve", [] { return std::vector<std::string>{"serve [--port N] [--project DIR]"}; },
       [] {
         return std::string("Serve the application to a browser on 127.0.0.1 and print its "
                            "address; with --project, the project in DIR is open when the page "
                            "loads.");
       },
       nullptr},
      {"archive", [] { return std::vector<std::string>{"archive DIR --output FILE.zip"}; },
       [] { return std::string("Pack a project folder into a ZIP archive."); }, runArchive},
      {"restore", [] { return std::vector<std::string>{"restore FILE.zip --output DIR"}; },
       [] { return std::string("Unpack a project archive into a new or empty folder."); },
       runRestore},
      {"import",
       [] {
         return std::vector<std::string>{"import FILE... --output DIR [--title TITLE]",
                                         "import --folder SRC --output DIR [--title TITLE]"};
       },
       [] {
         return "Import manuscripts (" + importFormatList() +
                ") into a new project folder and print the import summary.";
       },
       runImportCli},
      {"export", [] { return std::vector<std::string>{exportUsage()}; },
       [] {
         return std::string(
             "Write the whole book of a project folder (read only) in that format and print the "
             "font substitutions. --verify reads the written file back and checks that every "
             "word of the book is in it (exit 1 when words are missing; the file is kept).");
       },
       runExport},
      {"find", [] { return std::vector<std::string>{findUsage()}; },
       [] {
         return std::string(
             "Print every match of PATTERN in the book (the find bar's query language: "
             "chapter:, scene:, character:, location:, tag:) as \"chapter › scene:paragraph: "
             "text\" with the match in brackets. --replace replaces every match and saves the "
             "project; with --dry-run nothing is written. Exit 0 when something matched, 1 "
             "when nothing did, 2 for wrong usage, a pattern that cannot run or a project that "
             "cannot be read.");
       },
       runFind},
      {"usage", [] { return std::vector<std::string>{usageUsage()}; },
       [] {
         return std::string(
             "Print what the project's AI requests cost, per month: requests, tokens in and "
             "out, the estimated cost and the answers served from the cache, in total and per "
             "provider, model and feature (read only).");
       },
       runUsage},
      {"stats", [] { return std::vector<std::string>{statsUsage()}; },
       [] {
         return std::string(
             "Print the book's words and length category, the writing goals, the daily "
             "history with the current and best streak, and every chapter's words with its "
             "length category; --csv prints it as one table. The project is only read.");
       },
       runStats},
      {"series", seriesUsages,
       [] {
         return std::string(
             "Make a series folder named after TITLE in DIR (with --from, a copy of that "
             "project is its first book), add a new book to a series, or list a series' books "
             "by order with the open one marked (exit 1 when an entry cannot be used).");
       },
       runSeries},
      {"check",
       [] {
         return std::vector<std::string>{"check DIR [--resave]",
                                         "check DIR --proofread [--format text|json]"};
       },
       [] {
         return std::string("Load a project and print its load diagnostics as JSON (exit 1 "
                            "when anything failed to load); --resave writes it back in canonical "
                            "form. --proofread prints the book's grammar findings and readability "
                            "scores per chapter and scene instead, reading only (exit 1 when the "
                            "folder is not a project).");
       },
       runCheck},
  };
  return table;
}

// The pointer stays valid for the rest of the run because the table is static and never changes.
// An empty name finds the first row, so null means an unknown command.
const CliCommand* findCommand(const std::string& name) {
  for (const CliCommand& command : commands()) {
    if (command.name == name)
      return &command;
  }
  return nullptr;
}

// Descriptions start after this many characters, and wrapped lines are filled up to kHelpWidth.
constexpr std::size_t kHelpIndent = 25;
constexpr std::size_t kHelpWidth = 97;

/// `label` in the first column and `text` wrapped beside it; a label too wide for its column
/// takes a line of its own.
void helpEntry(std::string& out, const std::string& label, const std::string& text) {
  std::string line = "  " + label;
  // Leaves at least one space between label and text: with the two leading spaces, a label of 22
  // characters still fits, while one of 23 gets its own line.
  if (line.size() + 1 > kHelpIndent) {
    out += line + "\n";
    line.clear();
  }
  // Pads a short label to the column, or turns the line just cleared into pure indentation.
  line.resize(kHelpIndent, ' ');
  std::size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos)
      end = text.size();
    const std::string word = text.substr(at, end - at);
    // A line holding 90 characters takes a word of 6 (90 + 1 + 6 = 97) but not one of 7. The
    // `first` test puts a word wider than the column on a line by itself instead of writing an
    // empty line before it.
    if (!first && line.size() + 1 + word.size() > kHelpWidth) {
      out += line + "\n";
      line = std::string(kHelpIndent, ' ');
      first = true;
    }
    line += (first ? "" : " ") + word;
    first = false;
    at = end + 1;
  }
  out += line + "\n";
}

} // namespace

// Further usages are indented by seven spaces, the width of "Usage: ", so the program names line
// up. An unknown command gives an empty text.
std::string usageText(const std::string& command) {
  std::string text;
  if (const CliCommand* row = findCommand(command)) {
    for (const std::string& usage : row->usages())
      text += (text.empty() ? "Usage: folioforge " : "       folioforge ") + usage + "\n";
  }
  return text;
}

std::string helpText() {
  std::string help = "Usage: folioforge [COMMAND] [OPTIONS]\n\nCommands:\n";
  for (const CliCommand& command : commands()) {
    const std::vector<std::string> usages = command.usages();
    // Prints all usages but the last on lines of their own; the description then goes with the
    // last. For check, "check DIR [--resave]" comes first and the text follows the --proofread
    // form.
    for (std::size_t i = 0; i + 1 < usages.size(); ++i)
      help += "  " + usages[i] + "\n";
    helpEntry(help, usages.back(), command.description());
  }
  help += "\nOptions:\n";
  helpEntry(help, "--help", "Show this help.");
  helpEntry(help, "--version", "Print the version.");
  help += "\nEnvironment:\n";
  helpEntry(help, "FOLIOFORGE_DATA_DIR", "Keep settings and application data in this folder.");
  return help;
}

// Leaves out only the nameless row, so "open" and "serve" are listed although runCli does not run
// them.
std::vector<std::string> cliCommandNames() {
  std::vector<std::string> names;
  for (const CliCommand& command : commands()) {
    if (*command.name)
      names.emplace_back(command.name);
  }
  return names;
}

// False for unknown names and also for the window and browser faces, whose rows have no function.
bool isCliCommand(const std::string& command) {
  const CliCommand* row = findCommand(command);
  return row && row->run;
}

int runCli(const std::string& command, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err) {
  const CliCommand* row = findCommand(command);
  // A known face without a function gets the same answer as an unknown command, so callers should
  // ask isCliCommand first.
  if (!row || !row->run) {
    err << "Unknown command \"" << command << "\". Run folioforge --help.\n";
    return 2;
  }
  return row->run(args, out, err);
}

namespace {

// A parse error ends here with code 2, before the command has read or written anything. Otherwise
// the command's own exit code is passed through.
int parsedOrUsage(const std::vector<std::string>& args, std::ostream& err,
                  int (*run)(const Parsed&, std::ostream&, std::ostream&), std::ostream& out) {
  const Parsed p = parse(args);
  if (!p.error.empty()) {
    err << p.error << " Run folioforge --help.\n";
    return 2;
  }
  return run(p, out, err);
}

// This and the two functions below adapt commands that take Parsed to the signature the table
// requires.
int runArchive(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return parsedOrUsage(args, err, archive, out);
}

int runRestore(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return parsedOrUsage(args, err, restore, out);
}

int runCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return parsedOrUsage(args, err, check, out);
}

} // namespace

} // namespace folio::host
