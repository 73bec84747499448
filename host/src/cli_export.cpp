// `folioforge export DIR --format FORMAT --output FILE`: the whole book of a project folder,
// loaded read-only, written by the format's exporter.

#include "cli.h"

#include "export/book_builder.h"
#include "export/docx_export.h"
#include "app/commands/epub_commands.h"
#include "export/epub_writer.h"
#include "export/pdf_export.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

namespace folio::host {

namespace {

namespace fs = std::filesystem;

struct Written {
  std::string error;
  std::vector<std::string> notes;
};

struct ExportFormat {
  const char* name;
  /// The style variant the format is laid out with.
  const char* exportTarget;
  /// Writes the book built from `source`; the writer reads the pictures and the cover it places
  /// from the source's project folder, as the export dialog's commands do.
  std::function<Written(exporting::BookData, const exporting::BookSource&, const fs::path&)> write;
};

Written writePdf(exporting::BookData book, const exporting::BookSource&, const fs::path& output) {
  exporting::PdfExportResult result = exporting::exportPdf(std::move(book), output);
  Written written{result.error, {}};
  for (const auto& [family, substitute] : result.substitutions) {
    written.notes.push_back("Font substitution: " + family + " -> " + substitute);
  }
  return written;
}

const std::vector<ExportFormat>& formats() {
  static const std::vector<ExportFormat> list = {
      {"pdf", "print", writePdf},
      {"docx", "print",
       [](exporting::BookData book, const exporting::BookSource& source, const fs::path& output) {
         exporting::DocxExportResult r =
             exporting::exportDocx(book, source.projectDir, output.string());
         return Written{r.error, r.warnings};
       }},
      {"epub", "ebook",
       [](exporting::BookData book, const exporting::BookSource& source, const fs::path& output) {
         std::vector<std::string> warnings;
         const exporting::EpubOptions options = exporting::epubExportOptions(
             book, source, exporting::folderHasApprovedCover(source.projectDir), warnings);
         exporting::EpubExport r = exporting::exportEpub(book, options, output);
         warnings.insert(warnings.end(), r.warnings.begin(), r.warnings.end());
         return Written{r.error, warnings};
       }},
  };
  return list;
}

std::string formatNames() {
  std::string names;
  for (const ExportFormat& f : formats())
    names += (names.empty() ? "" : "|") + std::string(f.name);
  return names;
}

int usage(std::ostream& err, const std::string& problem = {}) {
  if (!problem.empty())
    err << problem << '\n';
  err << "Usage: folioforge export DIR --format " << formatNames() << " --output FILE\n";
  return 2;
}

std::string absolute(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  return (ec ? fs::path(path) : p.lexically_normal()).string();
}

} // namespace

int runExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> positional;
  std::optional<std::string> format;
  std::optional<std::string> output;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--format" || arg == "--output" || arg == "-o") {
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
  const ExportFormat* chosen = nullptr;
  for (const ExportFormat& f : formats()) {
    if (*format == f.name)
      chosen = &f;
  }
  if (!chosen)
    return usage(err, "Unknown format \"" + *format + "\".");

  exporting::LoadedBookSource loaded = exporting::loadBookSource(absolute(positional[0]));
  if (!loaded.source) {
    err << loaded.error << '\n';
    return 1;
  }
  exporting::BookBuild built = exporting::buildBookData(*loaded.source, {}, chosen->exportTarget);
  for (const std::string& warning : built.warnings)
    err << warning << '\n';
  if (!built.book) {
    err << built.error << '\n';
    return 1;
  }
  Written written = chosen->write(std::move(*built.book), *loaded.source, absolute(*output));
  if (!written.error.empty()) {
    err << written.error << '\n';
    return 1;
  }
  for (const std::string& note : written.notes)
    out << note << '\n';
  out << "Exported " << positional[0] << " to " << *output << ".\n";
  return 0;
}

} // namespace folio::host
