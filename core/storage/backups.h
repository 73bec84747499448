#pragma once
// Automatic backups: a rolling set of project archives in a folder outside the project. Each
// backup is named after the project's title and id and the UTC time it was made, so retention
// can tell this project's backups from everything else in a shared folder by name alone.

#include "editing/project_settings.h"
#include "storage/result.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace folio::storage {

inline constexpr int kDefaultBackupIntervalMinutes = 30;
inline constexpr int kDefaultMaxBackups = 10;
inline constexpr int kMaxBackupsLimit = 100;
inline constexpr std::string_view kBackupFolderName = "Folioforge Backups";

/// The interval between backups; a zero or negative setting means the default.
std::chrono::minutes effectiveInterval(const editing::AutoBackup& settings);
/// effectiveInterval as a plain count of minutes.
int effectiveIntervalMinutes(const editing::AutoBackup& settings);

/// How many backups to keep: a zero or negative setting means the default, anything else is
/// held to 1..100.
int effectiveMaxBackups(const editing::AutoBackup& settings);

/// "<slug>_<first 8 characters of the id>_backup_YYYY-MM-DD_HH-MM-SS.zip" in UTC. The slug is
/// the title's, cut to 100 characters ("untitled" when empty). Fails for an id that is empty or
/// has characters outside A-Z, a-z, 0-9, "_" and "-": retention tells projects apart by it.
Result<std::string> backupFileName(std::string_view projectTitle, std::string_view projectId,
                                   std::chrono::system_clock::time_point utc);

/// "Folioforge Backups" in the user's documents folder, found from $HOME and the XDG user
/// folders file; empty when no home folder is known.
std::filesystem::path defaultBackupDirectory();

/// The same from a given home folder and XDG configuration folder (where user-dirs.dirs lives;
/// empty to use only home + "/Documents").
std::filesystem::path defaultBackupDirectory(const std::filesystem::path& home,
                                             const std::filesystem::path& configDir);

/// The folder backups go to: the configured one (it must be absolute), else `defaultDir`.
/// Refuses a folder that is the project folder or lies inside it, after resolving links.
Result<std::filesystem::path> resolveBackupDirectory(const editing::AutoBackup& settings,
                                                     const std::filesystem::path& projectDir,
                                                     const std::filesystem::path& defaultDir);

struct BackupOutcome {
  std::filesystem::path path;
  std::vector<std::filesystem::path> removed;
};

/// Archives the project into `backupDir` (created when missing) under backupFileName, written
/// atomically, then prunes the project's older backups. The backup just written is always kept.
/// `maxBackups` is read like the setting (effectiveMaxBackups).
Result<BackupOutcome> writeBackup(const std::filesystem::path& projectDir,
                                  const std::filesystem::path& backupDir, std::string_view title,
                                  std::string_view projectId,
                                  std::chrono::system_clock::time_point utc, int maxBackups);

/// Keeps the newest `maxBackups` (read like the setting) of this project's backups in
/// `backupDir`, by name, and deletes the rest as far as possible; answers what was deleted.
/// Only regular files named exactly in backupFileName's form for this title and id count;
/// links, folders, other projects' files and anything else are never touched.
Result<std::vector<std::filesystem::path>> pruneBackups(const std::filesystem::path& backupDir,
                                                        std::string_view title,
                                                        std::string_view projectId, int maxBackups);

} // namespace folio::storage
