#pragma once
// Project archives: the project folder packed into one ZIP and unpacked elsewhere. Automatic
// backups use the same builder. The archive is a plain copy of the folder: no manifest.

#include "storage/result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace folio::storage {

/// Packs the project folder. Entries are sorted by path, carry the fixed time 2000-01-01
/// 00:00:00 and deflate level 6, so an unchanged project always gives the same bytes. Names
/// beginning with "." (at any depth), leftover temporary files, the transaction marker and
/// symbolic links are left out: a restore must never show a false interrupted save, and a
/// link could pull in files from outside the project.
Result<std::string> buildProjectArchive(std::string_view projectDir);

/// The archive of `projectDir` written to `outputPath` (absolute), for the export dialog's
/// "Project Archive" and `folioforge archive` alike: the archive's size in bytes, or an error
/// whose message is the whole sentence ("Archive export failed: …").
Result<std::size_t> exportProjectArchive(std::string_view projectDir, std::string_view outputPath);

/// "My Book: Part 2" → "my-book-part-2.zip"; "untitled.zip" when nothing is left.
std::string archiveFileNameFor(std::string_view projectTitle);

/// The folder name a restore creates for `archivePath`: the file name without a final ".zip"
/// (any case), or "restored-project" when that leaves nothing usable.
std::string restoredFolderNameFor(const std::filesystem::path& archivePath);

/// Limits that keep a hostile archive from filling the disk or memory.
struct ArchiveLimits {
  std::uint64_t maxEntries = 200'000;
  std::uint64_t maxEntryBytes = 1ULL << 30;
  std::uint64_t maxTotalBytes = 8ULL << 30;
};

/// Unpacks `archivePath` into `target`, which must not exist or be an empty folder. Entries
/// whose path is absolute or has a ".." segment are skipped; nothing is written outside
/// `target`, and links are never created. A restore that fails part-way leaves what it wrote.
Status restoreArchiveInto(const std::filesystem::path& archivePath,
                          const std::filesystem::path& target, const ArchiveLimits& limits = {});

/// The restore of the menu: a new folder named after the archive inside `destinationDir`.
/// Fails with `A folder named "<name>" already exists at this location.` when it exists.
Result<std::filesystem::path> restoreProjectArchive(const std::filesystem::path& archivePath,
                                                    const std::filesystem::path& destinationDir,
                                                    const ArchiveLimits& limits = {});

} // namespace folio::storage
