/*
 * Packs a project into a time-stamped zip outside the project folder and deletes the oldest of
 * that project's zips beyond a limit. No index is kept: backupPrefix builds the part of the name
 * that identifies the project, backupFileName adds the stamp, and prune recognises files by the
 * same prefix and pattern, so writer and matcher must change together. resolveBackupDirectory
 * picks the configured folder or the given default, which defaultBackupDirectory derives from the
 * environment. writeBackup then checks the target, builds the archive, makes the folder, writes
 * the file and prunes, in that order.
 */
#include "storage/backups.h"

#include "storage/archive.h"
#include "storage/file_io.h"
#include "storage/folder_format.h"
#include "storage/paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <system_error>

namespace folio::storage {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBackupMark = "_backup_";
constexpr std::string_view kZipExtension = ".zip";
constexpr std::size_t kIdPrefixLength = 8;
// A shape, not a value: each '0' stands for any digit and the other characters must match exactly.
// It has to mirror the format string in backupFileName, or prune would stop recognising the
// backups written there.
constexpr std::string_view kStampPattern = "0000-00-00_00-00-00";
// A title's slug has no length limit of its own; a name longer than the file system allows
// would make every backup of that project fail.
constexpr std::size_t kMaxSlugLength = 100;

bool isIdCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// With slug "my-book" and id "a1b2c3d4e5" the result is "my-book_a1b2c3d4_backup_". An id shorter
// than eight characters is used whole. The title is part of the prefix, so backups made under a
// different slug don't match and are left out of retention.
Result<std::string> backupPrefix(std::string_view title, std::string_view projectId) {
  if (projectId.empty() || !std::all_of(projectId.begin(), projectId.end(), isIdCharacter)) {
    return Error{codes::kInvalidPath,
                 "The project has no valid id, so its backups cannot be named.",
                 "invalid project id"};
  }
  std::string slug = slugify(title);
  if (slug.size() > kMaxSlugLength) {
    // The cut can land just after a hyphen, so trailing hyphens are dropped to keep the slug
    // ending in a word.
    slug.resize(kMaxSlugLength);
    while (!slug.empty() && slug.back() == '-')
      slug.pop_back();
  }
  if (slug.empty())
    slug = "untitled";
  return fmt::format("{}_{}{}", slug, projectId.substr(0, kIdPrefixLength), kBackupMark);
}

bool isStamp(std::string_view text) {
  // Equal length is what makes indexing both strings with the same i valid below.
  if (text.size() != kStampPattern.size())
    return false;
  // Only the shape is checked, not the calendar: "9999-99-99_99-99-99" passes, while a letter in
  // place of a digit or a different separator fails.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digitWanted = kStampPattern[i] == '0';
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (digitWanted ? !digit : text[i] != kStampPattern[i])
      return false;
  }
  return true;
}

bool isBackupName(std::string_view name, std::string_view prefix) {
  // The exact length leaves no room for extra text between prefix, stamp and extension, so a name
  // such as "..._copy.zip" is rejected. It also guarantees that the substr below yields a full
  // stamp.
  if (name.size() != prefix.size() + kStampPattern.size() + kZipExtension.size())
    return false;
  if (!name.starts_with(prefix) || !name.ends_with(kZipExtension))
    return false;
  return isStamp(name.substr(prefix.size(), kStampPattern.size()));
}

// The result lies between 1 and 100: 0 and -5 give 10, 7 stays 7, 250 becomes 100. prune relies on
// the lower bound when it subtracts one.
int normalisedMaxBackups(int maxBackups) {
  if (maxBackups <= 0)
    return kDefaultMaxBackups;
  return std::min(maxBackups, kMaxBackupsLimit);
}

/// The form two paths are compared in: links of the existing part resolved, the rest normalised.
fs::path comparable(const fs::path& path) {
  // Each step falls back to the previous form on failure, so there is always a path to compare.
  // weakly_canonical is used because the backup folder may not exist yet, and canonical would fail
  // on it.
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec)
    absolute = path;
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  if (ec)
    canonical = absolute;
  return canonical.lexically_normal();
}

// The project is the outer folder and the backup folder the inner one; swapping the arguments
// would test the opposite relation. Both go through comparable, so a link that leads back into the
// project is caught as well.
Status checkOutsideProject(const fs::path& backupDir, const fs::path& projectDir) {
  if (isWithin(comparable(projectDir), comparable(backupDir))) {
    return Error{codes::kInvalidPath, "The backup folder cannot be inside the project folder.",
                 "backup folder inside the project"};
  }
  return {};
}

/// Retention with one name exempt: a clock set back must not make the backup just written the
/// oldest one and delete it on the spot.
Result<std::vector<fs::path>> prune(const fs::path& backupDir, std::string_view title,
                                    std::string_view projectId, int maxBackups,
                                    std::string_view keepName) {
  auto prefix = backupPrefix(title, projectId);
  if (!prefix)
    return prefix.error();

  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(backupDir, ec);
  if (ec)
    return systemError(ec.value(), "read the backup folder", backupDir.string());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec)
      return systemError(ec.value(), "read the backup folder", backupDir.string());
    std::string name = it->path().filename().string();
    // The kept name never enters the list, so it can neither be deleted nor take one of the places
    // counted below.
    if (name == keepName || !isBackupName(name, prefix.value()))
      continue;
    std::error_code statError;
    // symlink_status looks at the entry itself, so a link with a matching name counts as a link
    // and is skipped even when it points to a regular file.
    if (!fs::is_regular_file(it->symlink_status(statError)) || statError)
      continue;
    names.push_back(std::move(name));
  }

  std::size_t keep = static_cast<std::size_t>(normalisedMaxBackups(maxBackups));
  // The exempt backup takes one of the places. With a limit of 3 and four other backups, keep
  // becomes 2, the two oldest go, and three files remain with the new one. A limit of 1 gives 0,
  // which removes all the others.
  if (!keepName.empty())
    --keep;
  std::vector<fs::path> removed;
  if (names.size() <= keep)
    return removed;
  // The names differ only in their stamp, which has fixed width and runs from year down to second,
  // so descending text order is newest first. File times play no part.
  std::sort(names.begin(), names.end(), std::greater<>());
  for (std::size_t i = keep; i < names.size(); ++i) {
    const fs::path victim = backupDir / names[i];
    std::error_code removeError;
    // Checked again right before removal: a link put in its place is never followed or deleted.
    if (!fs::is_regular_file(fs::symlink_status(victim, removeError)) || removeError)
      continue;
    // A file that cannot be deleted is passed over and the loop goes on; only files really removed
    // are reported.
    if (fs::remove(victim, removeError) && !removeError)
      removed.push_back(victim);
  }
  return removed;
}

// getenv answers null for an unset variable, and a string must not be built from null. Callers
// therefore see unset and empty as the same.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

/// Reads one shell-quoted value of user-dirs.dirs: the text between double quotes with
/// backslash escapes undone, or the bare text up to white space.
std::string unquoteShellValue(std::string_view text) {
  std::string out;
  if (text.empty() || text.front() != '"') {
    const auto end = text.find_first_of(" \t\r");
    // Without white space, end is npos and substr returns the whole text.
    return std::string(text.substr(0, end));
  }
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"')
      break;
    // The character after a backslash is taken literally, so an escaped quote doesn't end the
    // value. A backslash at the very end has nothing to escape and is kept.
    if (c == '\\' && i + 1 < text.size()) {
      out += text[++i];
      continue;
    }
    out += c;
  }
  return out;
}

std::optional<fs::path> documentsFromUserDirs(const fs::path& home, const fs::path& configDir) {
  if (configDir.empty())
    return std::nullopt;
  auto bytes = readFileBytes(configDir / "user-dirs.dirs", "user-dirs.dirs");
  if (!bytes)
    return std::nullopt;
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
  std::optional<fs::path> found;
  // rest and line are views into the bytes held by the result above, which must stay alive for the
  // whole loop.
  std::string_view rest = bytes.value();
  while (!rest.empty()) {
    const auto lineEnd = rest.find('\n');
    std::string_view line = rest.substr(0, lineEnd);
    rest = lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
      line.remove_prefix(1);
    // The key must come first after any indentation, so a line commented out with '#' is skipped.
    if (!line.starts_with(kKey))
      continue;
    const std::string value = unquoteShellValue(line.substr(kKey.size()));
    // Later lines win, as when the file is sourced by a shell.
    if (value == "$HOME") {
      found = home;
    } else if (value.starts_with("$HOME/")) {
      // Drops the six characters of "$HOME/" and then any further slashes. Joining a path that
      // starts with '/' would discard home, so "$HOME//Docs" has to become home plus "Docs".
      std::string_view below = std::string_view(value).substr(6);
      while (!below.empty() && below.front() == '/')
        below.remove_prefix(1);
      found = home / below;
    } else if (!value.empty() && value.front() == '/') {
      // Any other value, such as a relative path or a different variable, leaves what an earlier
      // line set.
      found = fs::path(value);
    }
  }
  return found;
}

} // namespace

int effectiveIntervalMinutes(const editing::AutoBackup& settings) {
  return settings.intervalMinutes > 0 ? settings.intervalMinutes : kDefaultBackupIntervalMinutes;
}

std::chrono::minutes effectiveInterval(const editing::AutoBackup& settings) {
  return std::chrono::minutes(effectiveIntervalMinutes(settings));
}

int effectiveMaxBackups(const editing::AutoBackup& settings) {
  return normalisedMaxBackups(settings.maxBackups);
}

Result<std::string> backupFileName(std::string_view projectTitle, std::string_view projectId,
                                   std::chrono::system_clock::time_point utc) {
  auto prefix = backupPrefix(projectTitle, projectId);
  if (!prefix)
    return prefix.error();
  using namespace std::chrono;
  // floor rounds towards the earlier second, also for times before 1970, so the remainder of the
  // day is never negative. A time of 07:08:09.9 is stamped "07-08-09", and two calls within the
  // same second give the same name.
  const auto seconds = floor<std::chrono::seconds>(utc);
  const auto day = floor<days>(seconds);
  const year_month_day date{day};
  const hh_mm_ss time{seconds - day};
  // The zero padding keeps every field at the width isStamp expects and makes text order equal
  // time order.
  return fmt::format("{}{:04}-{:02}-{:02}_{:02}-{:02}-{:02}{}", prefix.value(),
                     static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                     static_cast<unsigned>(date.day()), time.hours().count(),
                     time.minutes().count(), time.seconds().count(), kZipExtension);
}

fs::path defaultBackupDirectory(const fs::path& home, const fs::path& configDir) {
  // An empty result means no default exists; resolveBackupDirectory turns it into an error only
  // when no folder is configured.
  if (home.empty() || !home.is_absolute())
    return {};
  fs::path documents = documentsFromUserDirs(home, configDir).value_or(home / "Documents");
  return (documents / kBackupFolderName).lexically_normal();
}

fs::path defaultBackupDirectory() {
#ifdef _WIN32
  const std::string home = environment("USERPROFILE");
#else
  const std::string home = environment("HOME");
#endif
  if (home.empty())
    return {};
#if defined(__APPLE__) || defined(_WIN32)
  // An empty configuration folder skips the user-dirs.dirs lookup, which leaves home plus
  // "Documents".
  return defaultBackupDirectory(home, {});
#else
  std::string configDir = environment("XDG_CONFIG_HOME");
  // The XDG rules ignore a relative value.
  if (configDir.empty() || configDir.front() != '/')
    configDir = home + "/.config";
  return defaultBackupDirectory(home, configDir);
#endif
}

Result<fs::path> resolveBackupDirectory(const editing::AutoBackup& settings,
                                        const fs::path& projectDir, const fs::path& defaultDir) {
  fs::path chosen;
  if (!settings.directory.empty()) {
    chosen = fs::path(settings.directory);
    if (!chosen.is_absolute()) {
      return Error{codes::kInvalidPath,
                   "The backup folder must be a full path, not a relative one.",
                   "relative backup folder"};
    }
  } else {
    if (defaultDir.empty()) {
      return Error{codes::kNotFound,
                   "No documents folder was found for backups; choose a backup folder in the "
                   "project settings.",
                   "no home folder"};
    }
    chosen = defaultDir;
  }
  chosen = chosen.lexically_normal();
  // Links are resolved only for this comparison; the caller gets the chosen path as configured,
  // merely normalised.
  if (auto outside = checkOutsideProject(chosen, projectDir); !outside)
    return outside.error();
  return chosen;
}

Result<BackupOutcome> writeBackup(const fs::path& projectDir, const fs::path& backupDir,
                                  std::string_view title, std::string_view projectId,
                                  std::chrono::system_clock::time_point utc, int maxBackups) {
  auto name = backupFileName(title, projectId, utc);
  if (!name)
    return name.error();
  // Repeated here because callers may pass a folder that did not come from resolveBackupDirectory.
  if (!backupDir.is_absolute()) {
    return Error{codes::kInvalidPath, "The backup folder must be a full path, not a relative one.",
                 "relative backup folder"};
  }
  if (auto outside = checkOutsideProject(backupDir, projectDir); !outside)
    return outside.error();

  // Built before the folder is made, so an unreadable project leaves no empty folder behind.
  auto archive = buildProjectArchive(projectDir.string());
  if (!archive)
    return archive.error();
  if (auto made = createDirectories(backupDir, backupDir.string()); !made)
    return made.error();

  BackupOutcome outcome;
  outcome.path = backupDir / name.value();
  if (auto written = atomicWriteFile(outcome.path, archive.value(), outcome.path.string());
      !written) {
    return written.error();
  }
  // The backup exists once it is written; a folder that cannot be listed only delays pruning.
  if (auto removed = prune(backupDir, title, projectId, maxBackups, name.value()); removed) {
    outcome.removed = std::move(removed).value();
  }
  return outcome;
}

Result<std::vector<fs::path>> pruneBackups(const fs::path& backupDir, std::string_view title,
                                           std::string_view projectId, int maxBackups) {
  // With no exempt name, the full limit applies to all matching backups, and the newest stamps
  // win.
  return prune(backupDir, title, projectId, maxBackups, {});
}

} // namespace folio::storage
