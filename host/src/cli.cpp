#include "cli.h"

#include "cli_import.h"

#include "storage/archive.h"
#include "storage/file_system.h"
#include "storage/project_check.h"

#include <filesystem>
#include <optional>
#include <ostream>

namespace folio::host {

namespace {

namespace fs = std::filesystem;

struct Parsed {
  std::vector<std::string> positional;
  std::optional<std::string> output;
  bool resave = false;
  std::string error;
};

Parsed parse(const std::vector<std::string>& args) {
  Parsed p;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--output" || args[i] == "-o") {
      if (i + 1 >= args.size()) {
        p.error = "The option --output needs a path.";
        return p;
      }
      p.output = args[++i];
    } else if (args[i] == "--resave") {
      p.resave = true;
    } else if (args[i].rfind("--", 0) == 0) {
      p.error = "Unknown option \"" + args[i] + "\".";
      return p;
    } else {
      p.positional.push_back(args[i]);
    }
  }
  return p;
}

std::string absolute(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  return (ec ? fs::path(path) : p.lexically_normal()).string();
}

int archive(const Parsed& p, std::ostream& out, std::ostream& err) {
  if (p.positional.size() != 1 || !p.output) {
    err << "Usage: folioforge archive DIR --output FILE.zip\n";
    return 2;
  }
  auto bytes = storage::buildProjectArchive(absolute(p.positional[0]));
  if (!bytes) {
    err << "Archive export failed: " << bytes.error().message << '\n';
    return 1;
  }
  if (auto written = storage::writeAbsoluteBinary(absolute(*p.output), bytes.value()); !written) {
    err << "Archive export failed: " << written.error().message << '\n';
    return 1;
  }
  out << "Archived " << p.positional[0] << " to " << *p.output << " (" << bytes.value().size() << " bytes).\n";
  return 0;
}

int restore(const Parsed& p, std::ostream& out, std::ostream& err) {
  if (p.positional.size() != 1 || !p.output) {
    err << "Usage: folioforge restore FILE.zip --output DIR\n";
    return 2;
  }
  const fs::path target = absolute(*p.output);
  if (auto restored = storage::restoreArchiveInto(absolute(p.positional[0]), target); !restored) {
    err << restored.error().message << '\n';
    return 1;
  }
  std::error_code ec;
  if (!fs::is_regular_file(target / "project.json", ec)) {
    err << "Restored archive does not contain a valid project.\n";
    return 1;
  }
  out << "Restored " << p.positional[0] << " to " << *p.output << ".\n";
  return 0;
}

int check(const Parsed& p, std::ostream& out, std::ostream& err) {
  if (p.positional.size() != 1 || p.output) {
    err << "Usage: folioforge check DIR [--resave]\n";
    return 2;
  }
  const storage::CheckResult result = storage::checkProject(absolute(p.positional[0]), p.resave);
  out << result.report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
  return result.exitCode;
}

} // namespace

std::string helpText() {
  return std::string(R"(Usage: folioforge [COMMAND] [OPTIONS]

Commands:
  (none)                 Open the desktop window.
  open DIR               Open the desktop window with the project in DIR.
  serve [--port N] [--project DIR]
                         Serve the application to a browser on 127.0.0.1 and print its address;
                         with --project, the project in DIR is open when the page loads.
  archive DIR --output FILE.zip
                         Pack a project folder into a ZIP archive.
  restore FILE.zip --output DIR
                         Unpack a project archive into a new or empty folder.
  import FILE... --output DIR [--title TITLE]
  import --folder SRC --output DIR [--title TITLE]
                         Import manuscripts (Markdown, text, DOCX, EPUB) into a new project
                         folder and print the import summary.
  export DIR --format )") +
         exportFormatNames() + R"( --output FILE [--verify]
                         Write the whole book of a project folder (read only) in that format and
                         print the font substitutions. --verify reads the written file back and
                         checks that every word of the book is in it (exit 1 when words are
                         missing; the file is kept).
  check DIR [--resave]   Load a project and print its load diagnostics as JSON (exit 1 when
                         anything failed to load); --resave writes it back in canonical form.

Options:
  --help                 Show this help.
  --version              Print the version.

Environment:
  FOLIOFORGE_DATA_DIR    Keep settings and application data in this folder.
)";
}

bool isCliCommand(const std::string& command) {
  return command == "archive" || command == "restore" || command == "check" || command == "import" ||
         command == "export";
}

int runCli(const std::string& command, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err) {
  if (command == "import") return runImportCli(args, out, err);
  if (command == "export") return runExport(args, out, err);
  const Parsed p = parse(args);
  if (!p.error.empty()) {
    err << p.error << " Run folioforge --help.\n";
    return 2;
  }
  if (command == "archive") return archive(p, out, err);
  if (command == "restore") return restore(p, out, err);
  if (command == "check") return check(p, out, err);
  err << "Unknown command \"" << command << "\". Run folioforge --help.\n";
  return 2;
}

} // namespace folio::host
