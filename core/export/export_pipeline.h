#pragma once
// Every book export, whatever the format, takes the same road: the output is checked, the one
// export slot taken, the book record built from the selection, the format's writer turns the
// record into bytes, and the file is replaced atomically. The writer table below is the only
// code that differs between formats; pictures and the cover reach every writer through the
// record, read once by the builder.

#include "base/result.h"
#include "export/book_builder.h"
#include "export/book_data.h"
#include "export/book_words.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folio::exporting {

struct ExportRequest {
  /// A writer's name: "pdf", "docx" or "epub".
  std::string format;
  ExportSelection selection;
  std::filesystem::path output;
  /// Keep what the written book shows (PDF: the pages' text; EPUB, DOCX: the file read back by
  /// the import reader) and the book's words, to check one against the other.
  bool readBack = false;
};

struct ExportReport {
  std::filesystem::path output;
  /// Sentences about a book that was written: pictures or ornaments left out, missing
  /// characters, one sentence each.
  std::vector<std::string> warnings;
  /// Catalogue family → the shipped face standing in for it (PDF).
  std::vector<std::pair<std::string, std::string>> substitutions;
  /// Where the writer knows it (PDF).
  std::optional<int> pageCount;
  /// With `readBack`: the written book's text and the record's words.
  std::string readBackText;
  std::vector<WordUnit> words;
};

/// Fraction done (0 to 1) and a label for the stage.
using ExportProgress = std::function<void(double, const std::string&)>;
/// Polled between stages and inside long ones; true stops the export with nothing written.
using ExportCancelled = std::function<bool()>;

/// What a writer gets beside the record.
struct WriterInput {
  /// Targets on which the author chose the font family (the EPUB style sheet keeps them).
  std::set<std::string, std::less<>> fontFamilyOverrides;
  bool pageText = false;
  /// Called as the writer goes, current (from 1) of total; may throw to cancel.
  std::function<void(int, int, const std::string&)> progress;
};

struct WriterOutput {
  std::string bytes;
  std::vector<std::string> warnings;
  std::vector<std::pair<std::string, std::string>> substitutions;
  std::vector<std::string> pageTexts;
};

struct ExportWriter {
  const char* name;
  /// How sentences name the file ("PDF", "EPUB", "DOCX").
  const char* shownName;
  /// The style variant the format is laid out with: "print" or "ebook".
  const char* exportTarget;
  /// Empty when `output` may be written; otherwise the format's sentence.
  std::string (*checkOutput)(const std::filesystem::path& output);
  /// The file's bytes with what the author should know, or why there are none.
  Result<WriterOutput> (*write)(BookData book, const WriterInput& input);
};

/// pdf, docx, epub: the formats every export surface offers, in this order.
const std::vector<ExportWriter>& exportWriters();
const ExportWriter* findExportWriter(std::string_view name);
/// "pdf|docx|epub".
std::string exportWriterNames(std::string_view separator = "|");

/// Whether an export holds the slot now.
bool exportRunning();

/// Holds the one export slot while alive, when it could be taken (`held()`).
class ExportSlotHold {
public:
  ExportSlotHold();
  ~ExportSlotHold();
  ExportSlotHold(const ExportSlotHold&) = delete;
  ExportSlotHold& operator=(const ExportSlotHold&) = delete;
  bool held() const { return held_; }

private:
  bool held_;
};

/// The whole export of `source`: the report of the written book, or why nothing was written
/// ("invalid_argument", "invalid_output", "export_running", "export_failed" or "cancelled").
/// A failed export's `detail` holds what the build said before it stopped, one warning a line.
Result<ExportReport> runExport(const BookSource& source, const ExportRequest& request,
                               const ExportProgress& progress = {},
                               const ExportCancelled& cancelled = {});

/// An export of a record built elsewhere (`request.selection` is not used): the output check
/// and the slot, then the writer and the write.
Result<ExportReport> runExportOfBook(BookData book, const ExportRequest& request,
                                     const ExportProgress& progress = {},
                                     const ExportCancelled& cancelled = {});

} // namespace folio::exporting
