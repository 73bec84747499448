#pragma once
// Builds the book record from the open manuscript and its book design: the chapters the author
// kept in the export dialog, in reading order, with their composed headings, scene headers and
// content trees; the parts and sections around them; every style target resolved for the
// export target; and the ornaments the book uses with their image bytes.
//
// The build works on a copy of the project (`BookSource`), so a long export never holds the
// session's lock.

#include "design/ornament.h"
#include "design/style_store.h"
#include "editing/project_settings.h"
#include "export/book_data.h"
#include "model/records.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace folio::exporting {

/// What the author left out in the export dialog; everything else is included.
struct ExportSelection {
  std::set<std::string, std::less<>> excludedChapterIds;
  std::set<std::string, std::less<>> excludedFrontMatterIds;
  std::set<std::string, std::less<>> excludedBackMatterIds;
};

/// Reads `{excludedChapterIds?, excludedFrontMatterIds?, excludedBackMatterIds?}` (arrays of
/// strings; absent or null means none). Null or an absent selection is the whole book.
Result<ExportSelection> selectionFromJson(const Json& json);

/// Everything the record is built from.
struct BookSource {
  model::Manuscript manuscript;
  design::StyleStore styles;
  /// Location id → name, for the location lines of scene headers.
  std::map<std::string, std::string, std::less<>> locationNames;
  /// The project's own ornaments (`customOrnaments`).
  std::vector<design::OrnamentDefinition> customOrnaments;
  /// The project folder, where image ornaments live; empty: image ornaments get no bytes.
  std::filesystem::path projectDir;
  /// The application's structural labels, used where the project sets none.
  std::optional<model::StructuralLabels> globalLabels;
  /// The author approved a generated cover: the e-book opens with it.
  bool approvedCover = false;
};

/// Where the approved cover lives in the project; an e-book record carries its bytes in
/// `images` under this path.
inline constexpr std::string_view kApprovedCoverPath = "assets/covers/final-cover.png";

/// Whether project settings name an approved cover (`aiResults.approvedCoverId`).
bool settingsApproveCover(const editing::ProjectSettings& settings);

/// Targets on which the author set the typography font family under the active template.
std::set<std::string, std::less<>> authorFontFamilies(const design::StyleStore& styles);

/// The record and its warnings, which name ornaments and pictures that could not be read (they
/// are left out), one sentence each. Every picture the content places, and for "ebook" the
/// approved cover, is read here once for every format.
struct BookBuild {
  BookData book;
  std::vector<std::string> warnings;
};

/// The record, or the sentence that says why there is none. `exportTarget` is "print" (PDF,
/// DOCX) or "ebook" (EPUB).
Result<BookBuild> buildBookData(const BookSource& source, const ExportSelection& selection,
                                std::string_view exportTarget);

/// A target's resolved groups with every value of a record property converted to the record's
/// type: numbers written as text for string properties ("1.5"), numeric text read as a number
/// for number properties, "true"/"false" read as booleans; a value that cannot be converted is
/// null. A stored value of the wrong type therefore never fails an export.
ResolvedStyle toRecordStyle(const Json& resolvedGroups);

/// Location names from the project folder's "reference/locations" files; files that cannot be
/// read are skipped.
std::map<std::string, std::string, std::less<>>
readLocationNames(const std::filesystem::path& projectDir);

/// A project folder loaded read-only (no temporary-file sweep, nothing written) as a book
/// source, for the command line; the error when the folder holds no readable project.
Result<BookSource> loadBookSource(const std::filesystem::path& projectDir);

} // namespace folio::exporting
