/*
 * Turns a book into a PDF, DOCX or EPUB file on disk and reports how that went. Both entry points
 * go through admit, which checks the request and takes the single export slot, and then hand the
 * record to writeBook, which calls the chosen writer, saves its bytes and can read the text back.
 * Warnings from the build and the writer gather in one list that ends in the report or in the
 * error's detail. The slot is one atomic flag, held by a local object of the entry point, so a
 * slot that was taken is freed however that function returns.
 */
#include "export/export_pipeline.h"

#include "export/docx_writer.h"
#include "export/epub_writer.h"
#include "export/pdf_export.h"
#include "import/readers.h"
#include "storage/file_io.h"
#include "storage/paths.h"
#include "typeset/typeset.h"

#include <atomic>
#include <cerrno>
#include <system_error>

namespace folio::exporting {

namespace {

namespace fs = std::filesystem;

std::atomic<bool> slotTaken{false};

/// Thrown from a writer's progress callback to stop it; caught by the pipeline.
struct Cancelled {};

/// An absolute path in a folder that exists: an export never grows folders from a mistyped
/// path. `relative` is the sentence for a path that is not absolute.
std::string checkFolder(const fs::path& output, const std::string& relative,
                        const char* shownName) {
  // The caller's own sentence replaces the storage message for any path refused here; with an
  // empty `relative`, as for DOCX, the storage message is passed on.
  auto target = storage::checkAbsolutePath(output.string());
  if (!target)
    return relative.empty() ? target.error().message : relative;
  // The error_code overloads keep the file system from throwing. A folder that cannot be examined
  // counts as no directory, and then as missing.
  std::error_code ec;
  const fs::path folder = target.value().parent_path();
  if (!fs::is_directory(folder, ec)) {
    // For "notes.txt/book.epub", where notes.txt is a file, the parent exists but is no folder, so
    // the code is ENOTDIR; a parent that is not there gives ENOENT.
    const int code = fs::exists(folder, ec) ? ENOTDIR : ENOENT;
    return std::string("Failed to write ") + shownName + ": " + storage::systemErrorText(code);
  }
  return {};
}

std::string checkEpubOutput(const fs::path& output) {
  return checkFolder(output, "Choose a full path for the EPUB file.", "EPUB");
}

std::string checkDocxOutput(const fs::path& output) { return checkFolder(output, {}, "DOCX"); }

Result<WriterOutput> writePdf(BookData book, const WriterInput& input) {
  // Only `pageText` is passed on. The progress callback is not, so a cancellation during
  // typesetting is noticed once writeBook polls again after the writer returns.
  Result<TypesetPdf> typesetBook = typesetPdf(std::move(book), PdfExportOptions{input.pageText});
  if (!typesetBook)
    return typesetBook.error();
  TypesetPdf& typeset = typesetBook.value();
  return WriterOutput{std::move(typeset.pdf), std::move(typeset.warnings),
                      std::move(typeset.substitutions), std::move(typeset.pageTexts)};
}

Result<WriterOutput> writeEpubBook(BookData book, const WriterInput& input) {
  EpubOptions options;
  // A cover that is absent or was left out leaves `coverPng` unset, and the EPUB is still written.
  if (auto cover = book.images.find(kApprovedCoverPath);
      cover != book.images.end() && !cover->second.leftOut())
    options.coverPng = cover->second.bytes;
  options.fontFamilyOverrides = input.fontFamilyOverrides;
  // This callback may throw Cancelled through writeEpub; writeBook catches it.
  options.progress = input.progress;
  Result<EpubBook> epub = writeEpub(book, options);
  if (!epub)
    return epub.error();
  return WriterOutput{std::move(epub.value().bytes), std::move(epub.value().warnings), {}, {}};
}

Result<WriterOutput> writeDocxBook(BookData book, const WriterInput&) {
  DocxOptions options;
  options.rasterizeSvg = typeset::svgToPng;
  Result<DocxDocument> docx = generateDocx(book, options);
  if (!docx)
    return docx.error();
  return WriterOutput{std::move(docx.value().bytes), std::move(docx.value().warnings), {}, {}};
}

// The PDF sentence prefers the error's detail and adds its own prefix; the other formats show the
// storage message unchanged.
std::string writeFailure(const ExportWriter& writer, const storage::Error& error) {
  if (std::string_view(writer.name) == "pdf")
    return "Failed to write PDF: " + (error.detail.empty() ? error.message : error.detail);
  return error.message;
}

/// Why nothing was written, with what the build had said so far as the detail, a warning a line.
Error failed(std::string code, std::string message, const std::vector<std::string>& warnings = {}) {
  std::string said;
  // The separator goes in front of every warning but the first, so "a" and "b" become "a\nb" with
  // no newline at the end.
  for (const std::string& warning : warnings)
    said += (said.empty() ? "" : "\n") + warning;
  return Error{std::move(code), std::move(message), std::move(said)};
}

Error cancelledError(const std::vector<std::string>& warnings = {}) {
  return failed("cancelled", "The operation was cancelled.", warnings);
}

/// The stages after the record: writer, write, read-back. The slot is held by the caller.
Result<ExportReport> writeBook(const ExportWriter& writer, BookData book,
                               const ExportRequest& request, const WriterInput& baseInput,
                               std::vector<std::string> warnings, const ExportProgress& progress,
                               const ExportCancelled& cancelled) {
  // Both callbacks may be empty, and calling an empty std::function throws, so these two wrappers
  // test first.
  auto stop = [&] { return cancelled && cancelled(); };
  auto report = [&](double fraction, const std::string& label) {
    if (progress)
      progress(fraction, label);
  };
  ExportReport result;
  result.output = request.output;
  // The words must be taken now, because the record is moved into the writer below.
  if (request.readBack)
    result.words = bookWords(book);

  WriterInput input = baseInput;
  input.pageText = request.readBack;
  // The lambda holds references to locals of this function, so a writer may call it only until
  // `write` returns. The writer's share of the bar runs from 0.2 to 0.9: step 5 of 10 reports 0.2
  // + 0.7 * 0.5 = 0.55. A total of zero reports 0.5 and avoids the division.
  input.progress = [&](int current, int total, const std::string& label) {
    if (stop())
      throw Cancelled{};
    report(total > 0 ? 0.2 + 0.7 * double(current) / total : 0.5, label);
  };
  report(0.2, std::string("Writing the ") + writer.shownName);
  // The optional lets the result be declared before the try block and filled inside it. Past the
  // catch it holds a value, since a cancelled writer has already returned and any other exception
  // leaves the function.
  std::optional<Result<WriterOutput>> output;
  try {
    output = writer.write(std::move(book), input);
  } catch (const Cancelled&) {
    return cancelledError(warnings);
  }
  if (!*output)
    return failed("export_failed", output->error().message, warnings);
  WriterOutput& written = output->value();
  warnings.insert(warnings.end(), written.warnings.begin(), written.warnings.end());
  // This is the last poll. Once saving starts, a cancellation no longer has any effect.
  if (stop())
    return cancelledError(warnings);

  report(0.9, "Saving the file");
  // Taking the value unchecked relies on admit having accepted this same path through the writer's
  // output check.
  const fs::path target = storage::checkAbsolutePath(request.output.string()).value();
  if (auto saved = storage::atomicWriteFile(target, written.bytes, storage::displayPath(target));
      !saved)
    return failed("export_failed", writeFailure(writer, saved.error()), warnings);

  result.substitutions = std::move(written.substitutions);
  // The EPUB and DOCX writers return no page texts, so their page count stays absent and is not
  // reported as 0.
  if (!written.pageTexts.empty())
    result.pageCount = static_cast<int>(written.pageTexts.size());
  if (request.readBack) {
    if (std::string_view(writer.name) == "pdf") {
      for (const std::string& page : written.pageTexts)
        result.readBackText += page + "\n";
    } else {
      // Whatever is neither "pdf" nor "epub" goes to the DOCX reader, so a further format needs
      // its own branch here.
      Result<importing::ReaderOutput> read = std::string_view(writer.name) == "epub"
                                                 ? importing::readEpub(target)
                                                 : importing::readDocx(target);
      if (!read.ok())
        return failed("export_failed",
                      "The file was written but could not be read back: " + read.error().message,
                      warnings);
      result.readBackText = std::move(read.value().markdown);
    }
  }
  result.warnings = std::move(warnings);
  report(1.0, "Done");
  return result;
}

/// What both entries check before any work: the format, the output, the one export slot (taken
/// into `slot` for the caller to hold) and a cancellation. Nothing when the export may go on.
std::optional<Error> admit(const ExportWriter* writer, const ExportRequest& request,
                           std::optional<ExportSlotHold>& slot, const ExportCancelled& cancelled) {
  // This test comes first because the next one dereferences `writer`. The slot is tried only after
  // the output check, so a refused path never occupies it.
  if (!writer)
    return failed("invalid_argument", "Unknown export format \"" + request.format + "\".");
  if (std::string refused = writer->checkOutput(request.output); !refused.empty())
    return failed("invalid_output", std::move(refused));
  // The hold can be neither copied nor moved, so it is built in place inside the caller's optional
  // and outlives this function.
  slot.emplace();
  if (!slot->held())
    return failed("export_running", "An export is already running.");
  if (cancelled && cancelled())
    return cancelledError();
  return std::nullopt;
}

} // namespace

const std::vector<ExportWriter>& exportWriters() {
  // Built on the first call and kept until the program ends, so the pointers given out by
  // findExportWriter stay valid. writeBook and writeFailure compare these names literally, so
  // renaming a row means changing them too.
  static const std::vector<ExportWriter> writers = {
      {"pdf", "PDF", "print", checkPdfOutput, writePdf},
      {"docx", "DOCX", "print", checkDocxOutput, writeDocxBook},
      {"epub", "EPUB", "ebook", checkEpubOutput, writeEpubBook},
  };
  return writers;
}

const ExportWriter* findExportWriter(std::string_view name) {
  for (const ExportWriter& writer : exportWriters()) {
    // Compares the characters exactly, so "PDF" does not find "pdf".
    if (name == writer.name)
      return &writer;
  }
  return nullptr;
}

std::string exportWriterNames(std::string_view separator) {
  std::string names;
  for (const ExportWriter& writer : exportWriters())
    names += (names.empty() ? "" : std::string(separator)) + writer.name;
  return names;
}

bool exportRunning() { return slotTaken.load(); }

// The exchange sets the flag and returns its old value in one step, so of two threads arriving
// together just one sees false and holds the slot.
ExportSlotHold::ExportSlotHold() : held_(!slotTaken.exchange(true)) {}

ExportSlotHold::~ExportSlotHold() {
  // A hold that was refused must leave the flag alone, or it would free the slot under the export
  // that is still running.
  if (held_)
    slotTaken.store(false);
}

Result<ExportReport> runExport(const BookSource& source, const ExportRequest& request,
                               const ExportProgress& progress, const ExportCancelled& cancelled) {
  const ExportWriter* writer = findExportWriter(request.format);
  // Declared here so that the slot stays taken through the build, the write and the read-back.
  std::optional<ExportSlotHold> slot;
  if (auto refused = admit(writer, request, slot, cancelled))
    return *refused;
  if (progress)
    progress(0.0, "Building the book");
  Result<BookBuild> build = buildBookData(source, request.selection, writer->exportTarget);
  if (!build)
    return failed("export_failed", build.error().message);
  BookBuild& built = build.value();
  if (cancelled && cancelled())
    return cancelledError(built.warnings);
  WriterInput input;
  input.fontFamilyOverrides = authorFontFamilies(source.styles);
  // The record and the warnings are moved out, so `built` must not be used afterwards. `writer` is
  // not null, since admit refuses a null one.
  return writeBook(*writer, std::move(built.book), request, input, std::move(built.warnings),
                   progress, cancelled);
}

Result<ExportReport> runExportOfBook(BookData book, const ExportRequest& request,
                                     const ExportProgress& progress,
                                     const ExportCancelled& cancelled) {
  const ExportWriter* writer = findExportWriter(request.format);
  std::optional<ExportSlotHold> slot;
  if (auto refused = admit(writer, request, slot, cancelled))
    return *refused;
  // With no source styles at hand, the font family overrides stay empty, and the warnings start
  // with none from a build.
  return writeBook(*writer, std::move(book), request, {}, {}, progress, cancelled);
}

} // namespace folio::exporting
