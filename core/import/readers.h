#pragma once
// Readers for manuscript containers. Each turns one file into Markdown (the form every later
// import stage works on), with the reader's warnings and the pictures the file carries. Pictures
// are referred to in the Markdown by their project path, assets/images/<fileName>, which is where
// the new project stores them.

#include "base/result.h"
#include "storage/project_create.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace folio::importing {

namespace codes {
/// The file is not of its format, is damaged or refused; the message says which.
inline constexpr const char* kUnreadableFile = "unreadable_file";
} // namespace codes

/// What a reader made of a file it could read.
struct ReaderOutput {
  std::string markdown;
  std::vector<std::string> warnings;
  std::vector<storage::ImportImage> images;
};

/// A Word document: paragraph styles mapped by name, scene breaks normalised, then Markdown.
Result<ReaderOutput> readDocx(const std::filesystem::path& file);

/// An EPUB 2 or 3 book: its spine's content documents in reading order, as Markdown.
Result<ReaderOutput> readEpub(const std::filesystem::path& file);

/// The manuscript formats an import reads, in the order they are offered.
struct ImportFormat {
  /// How help names the format: "Markdown", "text", "DOCX", "EPUB".
  const char* name;
  /// File extensions in lower case, without the dot.
  std::vector<std::string_view> extensions;
  /// A container's reader, which yields Markdown; null for text read as it is.
  Result<ReaderOutput> (*read)(const std::filesystem::path& file);
  /// Whether importing a folder picks these files up.
  bool inFolders;
};
const std::vector<ImportFormat>& importFormats();
/// The format of a lower-case extension; null when no format claims it.
const ImportFormat* importFormatForExtension(std::string_view extension);

} // namespace folio::importing
