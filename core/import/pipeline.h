#pragma once
// The whole import: files (or a folder of them) read, detected, parsed, cleaned, mapped and
// merged into one book, with the counts the summary shows.

#include "storage/project_create.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace folio::importing {

struct ImportSummary {
  int wordCount = 0;
  int parts = 0;
  int chapters = 0;
  int scenes = 0;
  int frontMatter = 0;
  int backMatter = 0;
};

struct ImportOptions {
  /// The one timestamp of the import; the system clock when empty.
  std::function<std::string()> now;
  /// Called between files; answering true stops the import.
  std::function<bool()> cancelled;
  /// Called before each file with its index and the number of files.
  std::function<void(std::size_t index, std::size_t count)> progress;
};

struct ImportOutcome {
  /// Empty on success; otherwise the sentence that stopped the import (nothing else is set).
  std::string error;
  bool wasCancelled = false;
  storage::ImportData data;
  ImportSummary summary;

  bool ok() const { return error.empty(); }
};

ImportOutcome importFiles(const std::vector<std::filesystem::path>& paths,
                          const ImportOptions& options = {});

/// Every manuscript file below `folder`; none found gives an empty book and the single warning
/// "No importable files found in the selected folder.".
ImportOutcome importFolder(const std::filesystem::path& folder, const ImportOptions& options = {});

ImportSummary summarize(const storage::ImportData& data);

inline constexpr const char* kNoFilesInFolder = "No importable files found in the selected folder.";

} // namespace folio::importing
