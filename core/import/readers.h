#pragma once
// Readers for manuscript containers. Each turns one file into Markdown (the form every later
// import stage works on), with the reader's warnings and the pictures the file carries. Pictures
// are referred to in the Markdown by their project path, assets/images/<fileName>, which is where
// the new project stores them.

#include "storage/project_create.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace folio::importing {

struct ReaderResult {
  /// Empty on success; otherwise one sentence for the author, and nothing else is set.
  std::string error;
  std::string markdown;
  std::vector<std::string> warnings;
  std::vector<storage::ImportImage> images;

  bool ok() const { return error.empty(); }
};

/// A Word document: paragraph styles mapped by name, scene breaks normalised, then Markdown.
ReaderResult readDocx(const std::filesystem::path& file);

/// An EPUB 2 or 3 book: its spine's content documents in reading order, as Markdown.
ReaderResult readEpub(const std::filesystem::path& file);

/// The manuscript formats an import reads, in the order they are offered.
struct ImportFormat {
  /// How help names the format: "Markdown", "text", "DOCX", "EPUB".
  const char* name;
  /// File extensions in lower case, without the dot.
  std::vector<std::string_view> extensions;
  /// A container's reader, which yields Markdown; null for text read as it is.
  ReaderResult (*read)(const std::filesystem::path& file);
  /// Whether importing a folder picks these files up.
  bool inFolders;
};
const std::vector<ImportFormat>& importFormats();
/// The format of a lower-case extension; null when no format claims it.
const ImportFormat* importFormatForExtension(std::string_view extension);

} // namespace folio::importing
