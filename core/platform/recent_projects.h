#pragma once
// The author's bookkeeping outside any project: recently opened projects and the folders last
// used in the pickers, kept in the settings store. Failures here never reach the caller; they
// are logged and reads fall back to nothing.

#include "platform/settings_store.h"
#include "storage/result.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::storage {

inline constexpr const char* kRecentProjectsKey = "recentProjects";
inline constexpr const char* kLastProjectDirectoryKey = "lastProjectDirectory";
inline constexpr const char* kLastImportDirectoryKey = "lastImportDirectory";
inline constexpr std::size_t kMaxRecentProjects = 5;

struct RecentProject {
  /// Normalised absolute folder.
  std::string path;
  /// Milliseconds since the epoch.
  std::int64_t lastOpened = 0;
  std::optional<std::string> title;

  OrderedJson toJson() const;
  bool operator==(const RecentProject&) const = default;
};

class RecentProjects {
public:
  using NowMs = std::function<std::int64_t()>;
  explicit RecentProjects(SettingsStore& settings, NowMs now = {});

  /// Puts the folder first with the current time (one entry per normalised path, at most five).
  void addRecentProject(std::string_view path);
  /// Newest first, duplicates collapsed to their latest opening, empty paths dropped.
  std::vector<RecentProject> getRecentProjects();
  void removeRecentProject(std::string_view path);
  void updateRecentProjectTitle(std::string_view path, std::string_view title);
  /// The newest entry's path.
  std::optional<std::string> getLastProjectHandle();
  /// The normalised folder when it holds project.json or series.json (recorded as opened now);
  /// else nothing.
  std::optional<std::string> reopenProject(std::string_view path);
  std::optional<std::string> reopenLastProject();

  std::optional<std::string> getLastProjectDirectory();
  void setLastProjectDirectory(std::string_view path);
  std::optional<std::string> getLastImportDirectory();
  void setLastImportDirectory(std::string_view path);

  /// Normalises, creates the folder with its parents, records it as a recent project and
  /// answers the normalised path.
  Result<std::string> createProjectDirectory(std::string_view path);

  SettingsStore& settings() { return settings_; }

private:
  std::optional<std::string> stringSetting(const char* key, const char* failureLog);

  SettingsStore& settings_;
  NowMs now_;
  /// Pickers (GUI thread) and commands (session thread) both edit the list.
  std::mutex mutex_;
};

} // namespace folio::storage
