#pragma once
// The primitives under every project file access: whole-file reads that never block on odd
// files, crash-safe replacement of a file's content, and the temporary-name convention that
// lets a later open sweep what a crash left behind. Callers pass paths that have already been
// confined; `shownPath` is how the path appears in messages (usually project-relative).

#include "storage/result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace folio::storage {

/// Reads a whole regular file (following a final symbolic link). A folder fails with
/// is_a_directory, a FIFO or device with not_a_file, so a stray special file cannot hang a read.
Result<std::string> readFileBytes(const std::filesystem::path& path, std::string_view shownPath);

/// readFileBytes, then a check that the bytes are UTF-8.
Result<std::string> readTextFile(const std::filesystem::path& path, std::string_view shownPath);

/// Creates `dir` with every missing parent and makes the new entries durable. An existing
/// folder is fine; an existing file in the way is an error.
Status createDirectories(const std::filesystem::path& dir, std::string_view shownPath);

/// Replaces `target`'s content so that a crash at any moment leaves either the old or the new
/// content there: write a fresh temporary file beside it, flush it to disk, rename it over the
/// target, flush the folder. Missing parent folders are created. On failure the temporary file
/// is removed and the target is untouched. An existing target's permission bits are kept.
Status atomicWriteFile(const std::filesystem::path& target, std::string_view bytes,
                       std::string_view shownPath);

/// Flushes a folder's entries (a rename or a removal inside it) to disk.
Status syncDirectory(const std::filesystem::path& dir);

/// The temporary name for a write to `targetName`: the name, ".ff-tmp-", a per-process counter
/// and "-" with six random lower-case base-36 characters. Two writes never share one.
std::string temporaryNameFor(std::string_view targetName);

/// True for a name that a crashed or failed write may have left behind: it ends in ".ff-tmp",
/// optionally followed by "-", digits, "-" and lower-case letters or digits.
bool isLeftoverTempName(std::string_view name);

/// Milliseconds since the epoch, the unit of stored times in the settings.
std::int64_t nowMilliseconds();

} // namespace folio::storage
