#pragma once
// The ornaments a book uses and what every exporter needs to draw them: the ids named by the
// resolved styles, the content and the chapters' own overrides, and for each id its entry with
// the image bytes (the sanitised SVG text, or the picture read from the project folder).

#include "design/ornament.h"
#include "design/ornament_library.h"
#include "export/book_data.h"

#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folio::exporting {

/// From every style's ornamentation `ornament`, `ornamentAbove`, `ornamentBelow`,
/// `ornamentLeft`, `ornamentRight` and `cornerOrnament`; every ornament node of the chapters'
/// and sections' content; and the chapters' ornament overrides.
std::set<std::string, std::less<>> collectUsedOrnamentIds(const ResolvedStyles& styles,
                                                          const BookData& book);

/// The kind of a picture from its first bytes: "png", "jpg", "gif", "webp" or "svg"; anything
/// unrecognised counts as "png".
std::string detectImageKind(std::string_view bytes);

struct OrnamentSources {
  const design::OrnamentLibrary* library = nullptr;
  std::span<const design::OrnamentDefinition> custom;
  /// Where image ornaments are read from; empty: they get no bytes.
  std::filesystem::path projectDir;
};

struct OrnamentCollection {
  std::map<std::string, OrnamentData, std::less<>> ornaments;
  /// One sentence for each ornament left out because its picture or markup cannot be read.
  std::vector<std::string> warnings;
};

/// The entry of every id that resolves (the one ornament resolution of the design module);
/// unknown ids are skipped.
OrnamentCollection buildOrnamentLibrary(const std::set<std::string, std::less<>>& ids,
                                        const OrnamentSources& sources);

} // namespace folio::exporting
