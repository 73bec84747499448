// `folioforge export DIR --format FORMAT --output FILE [--verify]`: the whole book of a project
// folder, loaded read-only, exported through the same pipeline as the export dialog; with
// --verify the written book is read back and every word of the book looked for in it.

#include "cli.h"

#include "export/book_builder.h"
#include "export/export_pipeline.h"
#include "export/word_check.h"

#include <filesystem>
#include <optional>
#include <ostream>

namespace folio::host {

namespace {

namespace fs = std::filesystem;

int usage(std::ostream& err, const std::string& problem = {}) {
  if (!problem.empty())
    err << problem << '\n';
  err << "Usage: folioforge " << exportUsage() << '\n';
  return 2;
}

std::string absolute(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  return (ec ? fs::path(path) : p.lexically_normal()).string();
}

} // namespace

std::string exportFormatNames() { return exporting::exportWriterNames("|"); }

std::string exportUsage() {
  return "export DIR --format " + exportFormatNames() + " --output FILE [--verify]";
}

int runExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> positional;
  std::optional<std::string> format;
  std::optional<std::string> output;
  bool verify = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--verify") {
      verify = true;
    } else if (arg == "--format" || arg == "--output" || arg == "-o") {
      if (i + 1 >= args.size())
        return usage(err, "The option " + arg + " needs a value.");
      (arg == "--format" ? format : output) = args[++i];
    } else if (arg.rfind("--", 0) == 0) {
      return usage(err, "Unknown option \"" + arg + "\".");
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 1 || !format || !output)
    return usage(err);
  const exporting::ExportWriter* writer = exporting::findExportWriter(*format);
  if (!writer)
    return usage(err, "Unknown format \"" + *format + "\".");

  Result<exporting::BookSource> loaded = exporting::loadBookSource(absolute(positional[0]));
  if (!loaded) {
    err << loaded.error().message << '\n';
    return 1;
  }
  const exporting::ExportRequest request{writer->name, {}, absolute(*output), verify};
  Result<exporting::ExportReport> outcome = exporting::runExport(loaded.value(), request);
  if (!outcome) {
    // What the build said before it failed, one warning a line, then why it failed.
    const Error& failure = outcome.error();
    if (!failure.detail.empty())
      err << failure.detail << '\n';
    err << failure.message << '\n';
    return 1;
  }
  const exporting::ExportReport& report = outcome.value();
  for (const std::string& warning : report.warnings)
    err << warning << '\n';
  for (const auto& [family, substitute] : report.substitutions)
    out << "Font substitution: " << family << " -> " << substitute << '\n';
  out << "Exported " << positional[0] << " to " << *output << ".\n";
  if (!verify)
    return 0;
  const exporting::WordCheck check = exporting::checkWords(report.words, report.readBackText);
  out << exporting::describeWordCheck(check, writer->shownName) << '\n';
  return check.complete() ? 0 : 1;
}

} // namespace folio::host
