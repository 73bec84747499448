/*
 * Turns manuscript files, or a folder of them, into a new project folder. The arguments are parsed
 * into one struct, whose error text decides whether the run goes on at all. A folder is expanded
 * to a file list, so both forms share the same import step. The summary is printed from the import
 * outcome, and the output folder is handed to storage only after the import has succeeded.
 */
#include "cli_import.h"

#include "cli.h"

#include "import/ingest.h"
#include "import/pipeline.h"
#include "model/labels.h"
#include "storage/project_create.h"

#include <filesystem>
#include <optional>
#include <ostream>

namespace folio::host {

namespace {

namespace fs = std::filesystem;

// An empty `error` means the arguments are usable: `output` is set, and exactly one of `files` and
// `folder` is given.
struct ImportArgs {
  std::vector<std::string> files;
  std::optional<std::string> folder;
  std::optional<std::string> output;
  std::optional<std::string> title;
  std::string error;
};

// Each value option points `target` at its field, so one branch below handles the missing value
// and the store. A repeated option keeps its last value.
ImportArgs parseArgs(const std::vector<std::string>& args) {
  ImportArgs p;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::optional<std::string>* target = nullptr;
    if (a == "--output" || a == "-o")
      target = &p.output;
    else if (a == "--folder")
      target = &p.folder;
    else if (a == "--title")
      target = &p.title;
    if (target) {
      // The next argument is taken as it stands, even with leading dashes: `--title --folder` sets
      // the title to "--folder".
      if (i + 1 >= args.size()) {
        p.error = "The option " + a + " needs a value.";
        return p;
      }
      *target = args[++i];
    } else if (a.rfind("--", 0) == 0) {
      p.error = "Unknown option \"" + a + "\".";
      return p;
    } else {
      // Only a leading "--" marks an unknown option, so an argument such as "-x" lands here as a
      // file name.
      p.files.push_back(a);
    }
  }
  if (!p.output)
    p.error = "The option --output is required.";
  else if (p.folder && !p.files.empty())
    p.error = "Give files or --folder, not both.";
  else if (!p.folder && p.files.empty())
    p.error = "Name the files to import, or a folder with --folder.";
  return p;
}

// Works on the text of the path, so the target need not exist yet: "../out" from /work/book gives
// /work/out.
fs::path absolutePath(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::absolute(path, ec);
  return ec ? fs::path(path) : p.lexically_normal();
}

std::string withThousands(int n) {
  std::string digits = std::to_string(n);
  std::string out;
  const int len = static_cast<int>(digits.size());
  for (int i = 0; i < len; ++i) {
    // A comma goes before a digit when the digits left, this one included, are a multiple of
    // three: 1234567 has seven, so commas precede indexes 1 and 4, giving "1,234,567".
    if (i > 0 && (len - i) % 3 == 0)
      out += ',';
    out += digits[static_cast<std::size_t>(i)];
  }
  return out;
}

void printSummary(const importing::ImportOutcome& outcome, std::ostream& out) {
  const importing::ImportSummary& s = outcome.summary;
  const model::ResolvedLabels labels;
  out << withThousands(s.wordCount) << " words detected\n";
  const auto line = [&](int count, const std::string& label) {
    // Zero counts are left out of the summary.
    if (count > 0)
      out << label << ": " << count << '\n';
  };
  line(s.parts, labels.part + "s");
  line(s.chapters, labels.chapter + "s");
  line(s.scenes, labels.scene + "s");
  line(s.frontMatter, "Front Matter Artifacts");
  line(s.backMatter, "Back Matter Artifacts");
  const std::vector<std::string>& warnings = outcome.data.warnings;
  if (!warnings.empty()) {
    out << warnings.size() << (warnings.size() == 1 ? " Warning" : " Warnings") << '\n';
    for (const std::string& w : warnings)
      out << "  - " << w << '\n';
  }
}

} // namespace

int runImportCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const ImportArgs p = parseArgs(args);
  if (!p.error.empty()) {
    err << p.error << '\n' << usageText("import");
    return 2;
  }

  std::vector<fs::path> files;
  if (p.folder) {
    const Result<std::vector<fs::path>> scan =
        importing::collectManuscriptFiles(absolutePath(*p.folder));
    if (!scan.ok()) {
      err << "Import failed: " << scan.error().message << '\n';
      return 1;
    }
    if (scan.value().empty()) {
      err << "Import failed: " << importing::kNoFilesInFolder << '\n';
      return 1;
    }
    files = scan.value();
  } else {
    for (const std::string& f : p.files)
      files.push_back(absolutePath(f));
  }

  const Result<importing::ImportOutcome> imported = importing::importFiles(files);
  if (!imported.ok()) {
    err << "Import failed: " << imported.error().message << '\n';
    return 1;
  }
  const importing::ImportOutcome& outcome = imported.value();
  printSummary(outcome, out);

  std::string title;
  // An empty --title counts as not given. The last fallback, the first file's name without
  // extension, needs `files` to be non-empty, which parseArgs and the empty-scan check above
  // ensure.
  if (p.title && !p.title->empty())
    title = *p.title;
  else if (outcome.data.suggestedTitle)
    title = *outcome.data.suggestedTitle;
  else
    title = files.front().stem().string();

  const fs::path output = absolutePath(*p.output);
  if (auto written = storage::writeImportedProject(output.string(), outcome.data, title);
      !written) {
    err << "Creating the project failed: " << written.error().message << '\n';
    return 1;
  }
  out << "Created \"" << title << "\" in " << output.string() << '\n';
  return 0;
}

} // namespace folio::host
