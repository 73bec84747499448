#pragma once
// Removal of the temporary files that a crash or a failed write left behind.

#include "storage/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::storage {

/// The subtrees swept recursively after the project root. Other folders (assets, snapshots)
/// hold many large files and no atomic writes that matter at open, so they are not walked.
const std::vector<std::string>& defaultSweepSubdirs();

/// Removes every plain file whose name marks it as a leftover temporary file: in the project
/// root (not recursively), then in each subtree recursively (its own list when given). Folders
/// whose names begin with "." and symbolic links are not entered; missing or unreadable folders
/// and failed removals are skipped. Answers the number of files removed.
std::size_t
cleanupStaleTempFiles(std::string_view projectDir,
                      const std::optional<std::vector<std::string>>& scanSubdirs = std::nullopt);

} // namespace folio::storage
