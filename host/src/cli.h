#pragma once
// Headless subcommands: they run without a window or an event loop and report through the
// exit status (0 success, 1 failure, 2 wrong usage) and one sentence on stderr.

#include <iosfwd>
#include <string>
#include <vector>

namespace folio::host {

/// `folioforge --help`, printed from the command table, the export writers' table (formats) and
/// the import readers' table (import formats).
std::string helpText();

/// "Usage: folioforge …" lines of one command, from the same table; empty for an unknown one.
std::string usageText(const std::string& command);

/// The named commands of the table ("open", "serve", "archive", …).
std::vector<std::string> cliCommandNames();

/// True when `command` is one of the headless subcommands below.
bool isCliCommand(const std::string& command);

/// Runs `folioforge <command> <args…>`:
///   archive DIR --output FILE.zip   pack a project folder
///   restore FILE.zip --output DIR   unpack an archive into a new or empty folder
///   import FILE… --output DIR [--title TITLE]
///   import --folder SRC --output DIR [--title TITLE]
///                                   import manuscripts into a new project folder
///   check DIR [--resave]            load a project, print its diagnostics as JSON, and with
///                                   --resave write it back in canonical form
///   export DIR --format FORMAT --output FILE [--verify]
///                                   write the whole book (the project is only read); with
///                                   --verify, read it back and look for every book word
///   find DIR PATTERN [--regex] [--case] [--word] [--replace TEXT [--dry-run]]
///                                   print every match in the book; replace them and save
///   stats DIR [--csv]               print the daily writing history, the streaks and the
///                                   words of every chapter (the project is only read)
///   series create TITLE --in DIR [--from PROJECT] | add-book SERIES TITLE | list SERIES
///                                   make a series, add a book to it, list its books

int runCli(const std::string& command, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err);

/// `find`'s arguments (cli_find.cpp) and its usage line without "folioforge ".
int runFind(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string findUsage();
int runUsage(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string usageUsage();

/// `stats DIR [--csv]` (cli_stats.cpp) and its usage line without "folioforge ".
int runStats(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string statsUsage();

/// `series create|add-book|list` (cli_series.cpp) and its usage lines without "folioforge ".
int runSeries(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string seriesUsage();
std::vector<std::string> seriesUsages();

/// `export`'s arguments (cli_export.cpp).
int runExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// The formats `export` writes, from the writers' table: "pdf|docx|epub".
std::string exportFormatNames();

/// `export`'s usage line without "folioforge ".
std::string exportUsage();

} // namespace folio::host
