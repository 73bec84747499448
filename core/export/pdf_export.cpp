/*
 * Produces a PDF from a book record in one pass: check the path, collect the pictures, generate
 * the Typst document, compile it, then write the file. Any step that fails returns at once with a
 * sentence in `error`, and the output file is touched only by the last one.
 */
#include "export/pdf_export.h"

#include "export/ornament_collection.h"
#include "export/typst_content.h"
#include "export/typst_generator.h"
#include "storage/file_io.h"
#include "storage/paths.h"
#include "typeset/typeset.h"

#include <cerrno>
#include <system_error>

namespace folio::exporting {

namespace {

std::string writeFailure(const storage::Error& error) {
  // The detail is preferred because it says more than the general message, which serves when there
  // is none.
  return "Failed to write PDF: " + (error.detail.empty() ? error.message : error.detail);
}

} // namespace

std::map<std::string, std::string> ornamentFiles(BookData& book) {
  std::map<std::string, std::string> files;
  for (auto& [id, ornament] : book.ornamentLibrary) {
    if (!ornament.imageData)
      continue;
    ornament.imageExt = detectImageKind(*ornament.imageData);
    files["ornament-" + id + "." + ornament.imageExt] = *ornament.imageData;
  }
  return files;
}

PdfExportResult exportPdf(BookData book, const std::filesystem::path& outputPath) {
  PdfExportResult result;
  auto target = storage::checkAbsolutePath(outputPath.string());
  if (!target) {
    result.error = "Failed to write PDF: the output path must be an absolute path.";
    return result;
  }
  // This must run before the document is generated, since it sets the `imageExt` values in `book`
  // that go with these file names.
  std::map<std::string, std::string> files = ornamentFiles(book);
  // `emplace` keeps an existing entry, so an ornament file would win over a scene image of the
  // same name. The lookup relies on each `src` being a key of `book.images`.
  for (const auto& [src, file] : typst::sceneImageFiles(book.images))
    files.emplace(file, book.images.find(src)->second.bytes);
  const std::string document = generateTypstDocument(book);
  typeset::CompileResult compiled = typeset::compilePdf(document, files);
  if (!compiled.ok()) {
    result.error = std::move(compiled.error);
    return result;
  }

  // The PDF goes into an existing folder only: a mistyped path must not grow folders.
  const std::filesystem::path folder = target.value().parent_path();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    // Something that exists but is not a folder gets a different message from a path that is not
    // there.
    const int code = std::filesystem::exists(folder, ec) ? ENOTDIR : ENOENT;
    result.error = "Failed to write PDF: " + storage::systemErrorText(code);
    return result;
  }
  const std::string shown = storage::displayPath(target.value());
  if (auto written = storage::atomicWriteFile(target.value(), compiled.pdf, shown); !written) {
    result.error = writeFailure(written.error());
    return result;
  }
  result.substitutions = typeset::fontSet().substitutions;
  return result;
}

} // namespace folio::exporting
