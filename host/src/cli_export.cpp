// `folioforge export DIR --format FORMAT --output FILE [--verify]`: the whole book of a project
// folder, loaded read-only, written by the format's exporter; with --verify the written book is
// read back and every word of the book looked for in it.

#include "cli.h"

#include "export/book_builder.h"
#include "export/docx_export.h"
#include "app/commands/epub_commands.h"
#include "export/epub_writer.h"
#include "export/pdf_export.h"
#include "export/word_check.h"
#include "import/readers.h"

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
  std::vector<std::string> warnings;
  /// With --verify: the text the written file holds, for the word check.
  std::string readBack;
};

struct ExportFormat {
  const char* name;
  /// How the word check names the file ("PDF", "EPUB", "DOCX").
  const char* shownName;
  /// The style variant the format is laid out with.
  const char* exportTarget;
  /// Writes the book built from `source`; the writer reads the pictures and the cover it places
  /// from the source's project folder, as the export dialog's commands do.
  /// With `verify`, the writer also fills `readBack`.
  std::function<Written(exporting::BookData, const exporting::BookSource&, const fs::path&,
                        bool verify)>
      write;
};

Written writePdf(exporting::BookData book, const exporting::BookSource&, const fs::path& output,
                 bool verify) {
  // The pages' text comes from the layout the PDF was written from: reading the file back
  // would cost a second pass over it and would see the same pages.
  exporting::PdfExportResult result = exporting::exportPdf(
      std::move(book), output, exporting::PdfExportOptions{.pageText = verify});
  Written written{result.error, {}, std::move(result.warnings), {}};
  for (const auto& [family, substitute] : result.substitutions) {
    written.notes.push_back("Font substitution: " + family + " -> " + substitute);
  }
  for (const std::string& page : result.pageTexts)
    written.readBack += page + "\n";
  return written;
}

/// The book text of an EPUB or DOCX as the core's import reader finds it.
void readBack(Written& written, const fs::path& output,
              importing::ReaderResult (*reader)(const fs::path&)) {
  if (!written.error.empty())
    return;
  importing::ReaderResult read = reader(output);
  if (!read.ok()) {
    written.error = "The file was written but could not be read back: " + read.error;
    return;
  }
  written.readBack = std::move(read.markdown);
}

const std::vector<ExportFormat>& formats() {
  static const std::vector<ExportFormat> list = {
      {"pdf", "PDF", "print", writePdf},
      {"docx", "DOCX", "print",
       [](exporting::BookData book, const exporting::BookSource& source, const fs::path& output,
          bool verify) {
         exporting::DocxExportResult r =
             exporting::exportDocx(book, source.projectDir, output.string());
         Written written{r.error, r.warnings, {}, {}};
         if (verify)
           readBack(written, output, importing::readDocx);
         return written;
       }},
      {"epub", "EPUB", "ebook",
       [](exporting::BookData book, const exporting::BookSource& source, const fs::path& output,
          bool verify) {
         std::vector<std::string> warnings;
         const exporting::EpubOptions options = exporting::epubExportOptions(
             book, source, exporting::folderHasApprovedCover(source.projectDir), warnings);
         exporting::EpubExport r = exporting::exportEpub(book, options, output);
         warnings.insert(warnings.end(), r.warnings.begin(), r.warnings.end());
         Written written{r.error, warnings, {}, {}};
         if (verify)
           readBack(written, output, importing::readEpub);
         return written;
       }},
  };
  return list;
}

int usage(std::ostream& err, const std::string& problem = {}) {
  if (!problem.empty())
    err << problem << '\n';
  err << "Usage: folioforge export DIR --format " << exportFormatNames()
      << " --output FILE [--verify]\n";
  return 2;
}

std::string absolute(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  return (ec ? fs::path(path) : p.lexically_normal()).string();
}

} // namespace

std::string exportFormatNames() {
  std::string names;
  for (const ExportFormat& f : formats())
    names += (names.empty() ? "" : "|") + std::string(f.name);
  return names;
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
  // The book's words are taken before the writer consumes the record.
  std::vector<exporting::WordUnit> units;
  if (verify)
    units = exporting::bookWords(*built.book);
  Written written =
      chosen->write(std::move(*built.book), *loaded.source, absolute(*output), verify);
  for (const std::string& warning : written.warnings)
    err << warning << '\n';
  if (!written.error.empty()) {
    err << written.error << '\n';
    return 1;
  }
  for (const std::string& note : written.notes)
    out << note << '\n';
  out << "Exported " << positional[0] << " to " << *output << ".\n";
  if (!verify)
    return 0;
  const exporting::WordCheck check = exporting::checkWords(units, written.readBack);
  out << exporting::describeWordCheck(check, chosen->shownName) << '\n';
  return check.complete() ? 0 : 1;
}

} // namespace folio::host
