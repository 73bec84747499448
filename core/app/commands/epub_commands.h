#pragma once
// The EPUB export as a command: `export_epub {outputPath, selection}` builds the book record of
// the open project for e-books and writes the EPUB atomically, on the job runner; one EPUB
// export runs at a time.

#include "app/dispatcher.h"
#include "app/session.h"
#include "editing/project_settings.h"
#include "export/book_builder.h"
#include "export/book_data.h"
#include "export/epub_writer.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace folio::exporting {

/// What the writer needs from the project folder beyond the record: the scene images the book
/// refers to (read through the project's path confinement) and, when `approvedCover` is set,
/// the final cover. Unreadable files are named in `warnings` and left out.
EpubOptions epubProjectFiles(const BookData& book, const std::filesystem::path& projectDir,
                             bool approvedCover, std::vector<std::string>& warnings);

/// Whether the author approved a generated cover (the cover then opens the e-book).
bool hasApprovedCover(const editing::ProjectSettings& settings);

/// hasApprovedCover from the settings stored in a project folder's project.json, for exports
/// that read the folder without opening the project; false when the file cannot be read.
bool folderHasApprovedCover(const std::filesystem::path& projectDir);

/// Everything the writer takes from the project for a book built from `source`: its files
/// (epubProjectFiles) and the families the author chose, which the style sheet keeps.
EpubOptions epubExportOptions(const BookData& book, const BookSource& source, bool approvedCover,
                              std::vector<std::string>& warnings);

/// The handlers keep a reference to `session`: it must outlive the dispatcher's use of them.
void registerEpubCommands(app::Dispatcher& dispatcher, app::Session& session);

} // namespace folio::exporting
