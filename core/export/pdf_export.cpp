/*
 * Turns a book record into a PDF, either in memory or written to disk. exportPdf first has
 * checkPdfOutput vet the path, then typesetPdf gathers the picture files, generates the Typst
 * document and compiles the two together, and last the bytes go to disk through an atomic write.
 * The book is passed by value, so ornamentFiles can rewrite extensions in it without touching the
 * caller's record, and the document is generated from that changed copy. Failures come back as
 * errors, while characters without a font only add a warning to a finished PDF.
 */
#include "export/pdf_export.h"

#include "export/book_words.h"
#include "export/ornament_collection.h"
#include "export/typst_content.h"
#include "export/typst_generator.h"
#include "storage/file_io.h"
#include "storage/paths.h"
#include "typeset/typeset.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace folio::exporting {

namespace {

std::string writeFailure(const storage::Error& error) {
  return "Failed to write PDF: " + (error.detail.empty() ? error.message : error.detail);
}

/// The characters of a UTF-8 text, each as its own string.
std::vector<std::string> charactersOf(std::string_view text) {
  std::vector<std::string> characters;
  int32_t i = 0;
  const auto length = static_cast<int32_t>(text.size());
  while (i < length) {
    const int32_t start = i;
    UChar32 c = 0;
    // U8_NEXT moves i past one whole sequence and yields a negative value for ill-formed bytes,
    // which are then left out of the list.
    U8_NEXT(text.data(), i, length, c);
    if (c >= 0)
      characters.emplace_back(
          text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  return characters;
}

std::string quotedList(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items)
    out += (out.empty() ? "\"" : ", \"") + item + "\"";
  return out;
}

} // namespace

std::string missingCharactersWarning(const BookData& book, std::string_view missingCharacters) {
  const std::vector<std::string> characters = charactersOf(missingCharacters);
  if (characters.empty())
    return {};
  // Gathered only once there is something to look up, since an empty character list has already
  // returned.
  const std::vector<WordUnit> units = bookWords(book);
  std::vector<std::string> where;
  for (const std::string& character : characters) {
    for (std::string& name : unitsContaining(units, character)) {
      // A unit holding several of the characters is named once, in the order first found.
      if (std::find(where.begin(), where.end(), name) == where.end())
        where.push_back(std::move(name));
    }
  }
  const bool one = characters.size() == 1;
  std::string sentence = std::string("No font has the character") + (one ? " " : "s ") +
                         quotedList(characters) + ", so the PDF shows " +
                         (one ? "a box in its place" : "boxes in their place");
  if (!where.empty())
    sentence += " (in " + quotedList(where) + ")";
  return sentence + ".";
}

std::map<std::string, std::string> ornamentFiles(BookData& book) {
  std::map<std::string, std::string> files;
  for (auto& [id, ornament] : book.ornamentLibrary) {
    if (!ornament.imageData)
      continue;
    // Set from the bytes, since the file name below and the document generated later must agree on
    // it.
    ornament.imageExt = detectImageKind(*ornament.imageData);
    files["ornament-" + id + "." + ornament.imageExt] = *ornament.imageData;
  }
  return files;
}

Result<TypesetPdf> typesetPdf(BookData book, PdfExportOptions options) {
  TypesetPdf result;
  // Has to run before generateTypstDocument, which would otherwise see the old extensions.
  std::map<std::string, std::string> files = ornamentFiles(book);
  // emplace keeps an ornament file if a scene image has the same name. The lookup is dereferenced
  // unchecked, so each src must be a key of book.images.
  for (const auto& [src, file] : typst::sceneImageFiles(book.images))
    files.emplace(file, book.images.find(src)->second.bytes);
  const std::string document = generateTypstDocument(book);
  Result<typeset::CompiledPdf> typeset =
      typeset::compilePdf(document, files, typeset::CompileOptions{.pageText = options.pageText});
  if (!typeset.ok())
    return typeset.error();
  typeset::CompiledPdf& compiled = typeset.value();
  result.pdf = std::move(compiled.pdf);
  // Read from the font set as a whole, not from this compile's result.
  result.substitutions = typeset::fontSet().substitutions;
  if (std::string warning = missingCharactersWarning(book, compiled.missingCharacters);
      !warning.empty())
    result.warnings.push_back(std::move(warning));
  result.pageTexts = std::move(compiled.pageTexts);
  return result;
}

std::string checkPdfOutput(const std::filesystem::path& outputPath) {
  auto target = storage::checkAbsolutePath(outputPath.string());
  if (!target)
    return "Failed to write PDF: the output path must be an absolute path.";
  const std::filesystem::path folder = target.value().parent_path();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    // The error_code overloads report failure without throwing. For /a/b.txt/out.pdf with b.txt a
    // plain file the code is ENOTDIR; for a folder that isn't there it is ENOENT.
    const int code = std::filesystem::exists(folder, ec) ? ENOTDIR : ENOENT;
    return "Failed to write PDF: " + storage::systemErrorText(code);
  }
  return {};
}

Result<WrittenPdf> exportPdf(BookData book, const std::filesystem::path& outputPath,
                             PdfExportOptions options) {
  // Checked before typesetting: a wrong path is refused at once, not after the whole book.
  if (std::string refused = checkPdfOutput(outputPath); !refused.empty())
    return Error{"invalid_output", std::move(refused), {}};
  Result<TypesetPdf> typesetBook = typesetPdf(std::move(book), options);
  if (!typesetBook.ok())
    return typesetBook.error();
  TypesetPdf& typeset = typesetBook.value();
  // value() relies on checkPdfOutput having accepted this same path above.
  const std::filesystem::path target = storage::checkAbsolutePath(outputPath.string()).value();
  const std::string shown = storage::displayPath(target);
  if (auto written = storage::atomicWriteFile(target, typeset.pdf, shown); !written)
    return Error{"export_failed", writeFailure(written.error()), written.error().detail};
  WrittenPdf result;
  result.substitutions = std::move(typeset.substitutions);
  result.warnings = std::move(typeset.warnings);
  result.pageTexts = std::move(typeset.pageTexts);
  return result;
}

} // namespace folio::exporting
