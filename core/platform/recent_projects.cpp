/*
 * Keeps the recent projects list and the two last-used folders in the settings store. Nothing is
 * cached here: each read goes to the store, and each change to the list reads it whole, edits a
 * copy and sets it again. `mutex_` covers that sequence in the methods that change the list, so
 * two of them cannot overwrite each other's result; reads do not take it. Entries are matched by
 * normalised path. Exceptions from the store are logged and not passed on.
 */
#include "platform/recent_projects.h"

#include "storage/file_io.h"
#include "storage/paths.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>

namespace folio::storage {

namespace fs = std::filesystem;

namespace {

// An empty answer stands for an entry with no usable path, whether it is not an object or its
// "path" is missing or not a string.
std::string storedPath(const OrderedJson& entry) {
  if (!entry.is_object())
    return {};
  auto it = entry.find("path");
  if (it == entry.end() || !it->is_string())
    return {};
  return normalizePath(it->get<std::string>());
}

// A missing or non-numeric time gives 0, which puts the entry behind those with a real time.
std::int64_t storedLastOpened(const OrderedJson& entry) {
  auto it = entry.find("lastOpened");
  if (it == entry.end() || !it->is_number())
    return 0;
  return it->is_number_float() ? static_cast<std::int64_t>(it->get<double>())
                               : it->get<std::int64_t>();
}

// A value that is not an array reads as an empty list, so the next `addRecentProject` replaces it.
OrderedJson storedList(SettingsStore& settings) {
  auto list = settings.get(kRecentProjectsKey);
  if (!list || !list->is_array())
    return OrderedJson::array();
  return *list;
}

} // namespace

OrderedJson RecentProject::toJson() const {
  OrderedJson out = {{"path", path}, {"lastOpened", lastOpened}};
  if (title)
    out["title"] = *title;
  return out;
}

// An empty `now` falls back to the system-wide `nowMilliseconds`, so `now_` can be called without
// a check.
RecentProjects::RecentProjects(SettingsStore& settings, NowMs now)
    : settings_(settings), now_(now ? std::move(now) : NowMs(nowMilliseconds)) {}

void RecentProjects::addRecentProject(std::string_view path) {
  std::lock_guard lock(mutex_);
  try {
    const std::string normalized = normalizePath(path);
    if (normalized.empty())
      return;
    OrderedJson list = storedList(settings_);
    OrderedJson next = OrderedJson::array();
    // The opened project goes to the front: with A, B, C stored, opening C gives C, A, B. The new
    // entry starts without a title; `updateRecentProjectTitle` adds one afterwards.
    next.push_back({{"path", normalized}, {"lastOpened", now_()}});
    for (const auto& entry : list) {
      // Entries without a usable path compare as empty, never equal to `normalized` here, so they
      // are carried over and count towards the limit.
      if (storedPath(entry) != normalized)
        next.push_back(entry);
    }
    // Trimmed from the back, where the entries that were added longest ago sit.
    while (next.size() > kMaxRecentProjects)
      next.erase(next.size() - 1);
    settings_.set(kRecentProjectsKey, std::move(next));
  } catch (const std::exception& e) {
    std::cerr << "Failed to store recent project: " << e.what() << '\n';
  }
}

std::vector<RecentProject> RecentProjects::getRecentProjects() {
  try {
    std::vector<RecentProject> out;
    // Maps each path to its place in `out`, so that duplicates in the stored list collapse into
    // the one with the later time. A at 10, B at 20 and A at 30 give A at 30 and B at 20.
    std::map<std::string, std::size_t> index;
    for (const auto& entry : storedList(settings_)) {
      std::string path = storedPath(entry);
      if (path.empty())
        continue;
      RecentProject project{path, storedLastOpened(entry), std::nullopt};
      if (auto t = entry.find("title"); t != entry.end() && t->is_string())
        project.title = t->get<std::string>();
      auto [it, inserted] = index.emplace(path, out.size());
      if (inserted) {
        out.push_back(std::move(project));
      } else if (project.lastOpened > out[it->second].lastOpened) {
        out[it->second] = std::move(project);
      }
    }
    // Sorted by time, newest first, whatever the stored order; equal times keep the stored order.
    std::stable_sort(out.begin(), out.end(), [](const RecentProject& a, const RecentProject& b) {
      return a.lastOpened > b.lastOpened;
    });
    return out;
  } catch (const std::exception& e) {
    std::cerr << "Failed to get recent projects: " << e.what() << '\n';
    return {};
  }
}

void RecentProjects::removeRecentProject(std::string_view path) {
  std::lock_guard lock(mutex_);
  try {
    const std::string normalized = normalizePath(path);
    OrderedJson list = storedList(settings_);
    OrderedJson next = OrderedJson::array();
    for (const auto& entry : list) {
      if (storedPath(entry) != normalized)
        next.push_back(entry);
    }
    // An unchanged size means the path was not listed, and then nothing is written.
    if (next.size() != list.size())
      settings_.set(kRecentProjectsKey, std::move(next));
  } catch (const std::exception& e) {
    std::cerr << "Failed to remove recent project: " << e.what() << '\n';
  }
}

// Sets the title on every entry with this path. A project that is not listed is not added, and the
// store is left alone.
void RecentProjects::updateRecentProjectTitle(std::string_view path, std::string_view title) {
  std::lock_guard lock(mutex_);
  try {
    const std::string normalized = normalizePath(path);
    OrderedJson list = storedList(settings_);
    bool changed = false;
    for (auto& entry : list) {
      if (storedPath(entry) == normalized) {
        entry["title"] = std::string(title);
        changed = true;
      }
    }
    if (changed)
      settings_.set(kRecentProjectsKey, std::move(list));
  } catch (const std::exception& e) {
    std::cerr << "Failed to update project title: " << e.what() << '\n';
  }
}

// Answers the newest entry without looking at the disk; `reopenProject` makes that check.
std::optional<std::string> RecentProjects::getLastProjectHandle() {
  auto list = getRecentProjects();
  if (list.empty())
    return std::nullopt;
  return list.front().path;
}

std::optional<std::string> RecentProjects::reopenProject(std::string_view path) {
  try {
    auto folder = checkAbsolutePath(path);
    if (!folder)
      return std::nullopt;
    // With an error code, a folder that is gone or cannot be read answers false instead of
    // throwing. Either file is enough to count as a project.
    std::error_code ec;
    if (!fs::is_regular_file(folder.value() / "project.json", ec) &&
        !fs::is_regular_file(folder.value() / "series.json", ec))
      return std::nullopt;
    const std::string normalized = normalizePath(path);
    // Recorded only after the checks, so a folder that fails them is not moved to the front. It is
    // not removed from the list either.
    addRecentProject(normalized);
    return normalized;
  } catch (const std::exception& e) {
    std::cerr << "[reopenProject] " << e.what() << '\n';
    return std::nullopt;
  }
}

std::optional<std::string> RecentProjects::reopenLastProject() {
  auto last = getLastProjectHandle();
  if (!last)
    return std::nullopt;
  return reopenProject(*last);
}

// An unset key, another type and an empty string all answer nothing, so callers need a single test
// before using the path.
std::optional<std::string> RecentProjects::stringSetting(const char* key, const char* failureLog) {
  try {
    auto value = settings_.get(key);
    if (!value || !value->is_string() || value->get<std::string>().empty())
      return std::nullopt;
    return value->get<std::string>();
  } catch (const std::exception& e) {
    std::cerr << failureLog << ' ' << e.what() << '\n';
    return std::nullopt;
  }
}

std::optional<std::string> RecentProjects::getLastProjectDirectory() {
  return stringSetting(kLastProjectDirectoryKey, "[getLastProjectDirectory]");
}

void RecentProjects::setLastProjectDirectory(std::string_view path) {
  try {
    settings_.set(kLastProjectDirectoryKey, normalizePath(path));
  } catch (const std::exception& e) {
    std::cerr << "Failed to store last project directory: " << e.what() << '\n';
  }
}

// Has its own key, so importing from a download folder does not change where the project dialogs
// open.
std::optional<std::string> RecentProjects::getLastImportDirectory() {
  return stringSetting(kLastImportDirectoryKey, "[getLastImportDirectory]");
}

void RecentProjects::setLastImportDirectory(std::string_view path) {
  try {
    settings_.set(kLastImportDirectoryKey, normalizePath(path));
  } catch (const std::exception& e) {
    std::cerr << "Failed to store last import directory: " << e.what() << '\n';
  }
}

// Path and creation errors go back to the caller, and the project is listed only once its folder
// exists. `addRecentProject` logs its own store failures, so these do not turn a created folder
// into an error.
Result<std::string> RecentProjects::createProjectDirectory(std::string_view path) {
  auto folder = checkAbsolutePath(path);
  if (!folder)
    return folder.error();
  const std::string normalized = normalizePath(path);
  if (auto made = createDirectories(folder.value(), normalized); !made)
    return made.error();
  addRecentProject(normalized);
  return normalized;
}

} // namespace folio::storage
