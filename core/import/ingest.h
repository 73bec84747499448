#pragma once
// The first import stage: each file becomes one Markdown or text string. Word documents and
// EPUB books go through their readers; other files are text in UTF-8 (with or without a byte
// order mark) or UTF-16 with a byte order mark, and anything else is read as Windows-1252.

#include "base/result.h"
#include "import/metadata_block.h"
#include "storage/project_create.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace folio::importing {

struct IngestedFile {
  std::string path;
  std::string filename;
  /// Lower case; "md" for DOCX and EPUB, whose content has become Markdown.
  std::string extension;
  std::string content;
  std::vector<std::string> warnings;
  /// Pictures the file brings, referred to in `content` as assets/images/<fileName>.
  std::vector<storage::ImportImage> images;
  /// Title, subtitle and author from a Markdown file's metadata block (taken out of `content`).
  ManuscriptMetadata metadata;
};

/// Reads every file in order; the first failure stops the whole import.
Result<std::vector<IngestedFile>> ingestFiles(const std::vector<std::filesystem::path>& paths);

/// Text bytes as UTF-8. `legacy` is set when the bytes were neither UTF-8 nor UTF-16 with a
/// byte order mark and were read as Windows-1252.
std::string decodeText(std::string_view bytes, bool& legacy);

/// The text after the last "." of the name, lower-cased ("" without one).
std::string extensionOf(std::string_view filename);

/// Manuscript files (md, markdown, docx, epub in any case) below `folder`, sorted by their full
/// path. Names beginning with "." are skipped, and linked folders are not entered.
Result<std::vector<std::filesystem::path>>
collectManuscriptFiles(const std::filesystem::path& folder);

struct MarkdownImages {
  /// The text with each brought-in reference rewritten to assets/images/<name>.
  std::string markdown;
  /// The pictures read, each under its own name.
  std::vector<storage::ImportImage> images;
  /// One sentence for each reference that stays as written.
  std::vector<std::string> warnings;
};

/// Pictures a Markdown text refers to by a relative path inside `baseFolder`'s tree. What cannot
/// be brought in stays as written, with a warning.
MarkdownImages collectMarkdownImages(std::string_view markdown,
                                     const std::filesystem::path& baseFolder);

} // namespace folio::importing
