/*
 * Decides from the text of a path whether it lies in a known sync folder directly below the home
 * folder. The path and home are brought to one form, the home part is cut off, and the rest is
 * compared with the folder names listed for the platform. The disk is never consulted, so links
 * and ".." are not resolved. The one-argument form supplies the home folder from the environment
 * and the platform from the build.
 */
#include "platform/cloud_folders.h"

#include "content/typography.h"

#include <cstdlib>
#include <vector>

namespace folio::storage {

namespace {

struct SyncService {
  std::string_view name;
  std::vector<std::string_view> segments;
  /// Business accounts get a folder named "OneDrive - <organisation>".
  bool tenantSuffix = false;
};

// First match wins, so the order of each list matters.
const std::vector<SyncService>& servicesFor(std::string_view platform) {
  // The lists are built once and returned by reference; their views point at string literals,
  // which live as long as the program.
  static const std::vector<SyncService> apple = {
      {"iCloud Drive", {"Library/Mobile Documents"}},
      {"Dropbox", {"Dropbox"}},
      {"Google Drive", {"Google Drive", "GoogleDrive"}},
      {"OneDrive", {"OneDrive"}, true},
      {"Box", {"Box Sync", "Box"}},
  };
  static const std::vector<SyncService> windows = {
      {"OneDrive", {"OneDrive"}, true},
      {"Dropbox", {"Dropbox"}},
      {"Google Drive", {"Google Drive", "GoogleDrive"}},
      {"Box", {"Box"}},
      {"iCloud Drive", {"iCloudDrive"}},
  };
  static const std::vector<SyncService> linuxServices = {
      {"Dropbox", {"Dropbox"}},
      {"OneDrive", {"OneDrive"}},
      {"Google Drive", {"Google Drive", "GoogleDrive"}},
  };
  static const std::vector<SyncService> none;
  if (platform == "macos" || platform == "darwin")
    return apple;
  if (platform == "windows")
    return windows;
  if (platform == "linux")
    return linuxServices;
  return none;
}

// "C:\Users\ann\" becomes "C:/Users/ann". A bare "/" becomes empty, which the caller treats as no
// path.
std::string normalised(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\')
      c = '/';
  }
  while (!out.empty() && out.back() == '/')
    out.pop_back();
  return out;
}

// Expects `relative` to be lower-cased already when `foldCase` is set; only the segment is folded
// here.
bool matches(std::string_view relative, std::string_view segment, bool tenantSuffix,
             bool foldCase) {
  const std::string folded = foldCase ? content::toLowerCase(segment) : std::string(segment);
  if (!relative.starts_with(folded))
    return false;
  const std::string_view after = relative.substr(folded.size());
  // The name must end at a folder boundary: "dropbox/book" matches and "dropbox2/book" does not.
  // With the suffix allowed, "onedrive - acme/book" matches too.
  return after.empty() || after.front() == '/' || (tenantSuffix && after.starts_with(" - "));
}

} // namespace

std::optional<std::string> detectCloudSyncRoot(std::string_view projectPath,
                                               std::string_view homeDir,
                                               std::string_view platform) {
  const auto& services = servicesFor(platform);
  if (services.empty())
    return std::nullopt;
  std::string path = normalised(projectPath);
  std::string home = normalised(homeDir);
  if (path.empty() || home.empty())
    return std::nullopt;
  const bool foldCase = platform != "linux";
  if (foldCase) {
    path = content::toLowerCase(path);
    home = content::toLowerCase(home);
  }
  // The added slash keeps a home of "/home/ann" from matching "/home/anna/book".
  home += '/';
  if (path.size() <= home.size() || !path.starts_with(home))
    return std::nullopt;
  // A view into the local `path`, so the result has to be returned as a string of its own.
  const std::string_view relative = std::string_view(path).substr(home.size());
  for (const auto& service : services) {
    for (std::string_view segment : service.segments) {
      if (matches(relative, segment, service.tenantSuffix, foldCase))
        return std::string(service.name);
    }
  }
  return std::nullopt;
}

std::optional<std::string> detectCloudSyncRoot(std::string_view projectPath) {
#if defined(_WIN32)
  const char* home = std::getenv("USERPROFILE");
  constexpr std::string_view platform = "windows";
#elif defined(__APPLE__)
  const char* home = std::getenv("HOME");
  constexpr std::string_view platform = "macos";
#else
  const char* home = std::getenv("HOME");
  constexpr std::string_view platform = "linux";
#endif
  // An unset variable must stop here, since a string_view cannot be built from a null pointer. One
  // that is set but empty is turned away by the other overload.
  if (!home)
    return std::nullopt;
  return detectCloudSyncRoot(projectPath, home, platform);
}

} // namespace folio::storage
