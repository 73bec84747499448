#pragma once
// The whole import: files (or a folder of them) read, detected, parsed, cleaned, mapped and
// merged into one book, with the counts the summary shows.

#include "base/result.h"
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

namespace codes {
/// `ImportOptions::cancelled` stopped the import.
inline constexpr const char* kCancelled = "cancelled";
} // namespace codes

/// The book an import made of its files.
struct ImportOutcome {
  storage::ImportData data;
  ImportSummary summary;
};

/// The book, or the sentence that stopped the import (code `cancelled` when it was cancelled).
Result<ImportOutcome> importFiles(const std::vector<std::filesystem::path>& paths,
                                  const ImportOptions& options = {});

/// Every manuscript file below `folder`; none found gives an empty book and the single warning
/// "No importable files found in the selected folder.".
Result<ImportOutcome> importFolder(const std::filesystem::path& folder,
                                   const ImportOptions& options = {});

ImportSummary summarize(const storage::ImportData& data);

inline constexpr const char* kNoFilesInFolder = "No importable files found in the selected folder.";

} // namespace folio::importing
