#pragma once
// Parsing one file's text into parts, chapters with scenes, and front- and back-matter
// sections, from headings, keywords and scene-break lines.

#include "import/detect.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::importing {

struct ParsedSection {
  std::string type;
  std::string content;
};

struct ParsedPart {
  std::string title;
};

struct ParsedChapter {
  std::string title;
  std::vector<std::string> scenes;
  std::optional<std::size_t> partIndex;
  /// Set only for a special chapter (prologue, epilogue …).
  std::optional<std::string> chapterType;
};

struct ParsedStructure {
  std::vector<ParsedSection> frontMatter;
  std::vector<ParsedSection> backMatter;
  std::vector<ParsedPart> parts;
  std::vector<ParsedChapter> chapters;
  std::vector<std::string> warnings;
};

ParsedStructure parseStructure(std::string_view content, Format format);

/// Every section's and scene's text cleaned for its format; titles tidied.
ParsedStructure normalizeStructure(ParsedStructure structure, Format format);

/// A chapter body's scenes: split at scene-break lines, trimmed, empty ones dropped; at least
/// one (possibly empty) scene.
std::vector<std::string> splitIntoScenes(std::string_view body);

enum class KeywordTable { FrontMatter, BackMatter, ChapterType };

struct KeywordMatch {
  std::string keyword;
  std::string type;
};

/// The first keyword the title equals or starts with (lower-cased, leading "#"s and whitespace
/// removed).
std::optional<KeywordMatch> matchKeyword(KeywordTable table, std::string_view title);

struct ClassifiedSection {
  bool back = false;
  std::string type;
};

/// Short unheaded text recognised by its content (a copyright notice, a dedication …).
std::optional<ClassifiedSection> classifyContent(std::string_view text);

} // namespace folio::importing
