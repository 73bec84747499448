#pragma once
// Readers for manuscript containers. Each turns one file into Markdown (the form every later
// import stage works on), with the reader's warnings and the pictures the file carries. Pictures
// are referred to in the Markdown by their project path, assets/images/<fileName>, which is where
// the new project stores them.

#include "storage/project_create.h"

#include <filesystem>
#include <string>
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

} // namespace folio::importing
