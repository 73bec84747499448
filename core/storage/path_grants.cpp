#include "storage/path_grants.h"

#include "storage/paths.h"

#include <map>

namespace folio::storage {

namespace fs = std::filesystem;

void PathGrants::grant(std::string_view path, GrantScope scope) {
  auto checked = checkAbsolutePath(path);
  if (!checked)
    return;
  std::lock_guard lock(mutex_);
  grants_.emplace_back(checked.value(), scope);
}

bool PathGrants::insideFolder(std::string_view folder, const fs::path& path) {
  auto root = checkAbsolutePath(folder);
  return root && isWithin(root.value(), path);
}

namespace {

/// The path with every link in its existing part resolved, so a link inside a granted folder
/// cannot lead a path out of it.
fs::path resolved(const fs::path& path) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(path, ec);
  return ec ? path : real;
}

} // namespace

Result<fs::path> PathGrants::check(std::string_view path) const {
  auto checked = checkAbsolutePath(path);
  if (!checked)
    return checked.error();
  const fs::path& candidate = checked.value();
  const fs::path real = resolved(candidate);
  std::lock_guard lock(mutex_);
  for (const auto& [granted, scope] : grants_) {
    const fs::path grantedReal = resolved(granted);
    if (scope == GrantScope::Exact && (granted == candidate || grantedReal == real))
      return candidate;
    if (scope == GrantScope::Inside && isWithin(granted, candidate) && isWithin(grantedReal, real))
      return candidate;
  }
  return Error{kNotGrantedCode, kNotGrantedMessage, "not chosen with a picker"};
}

void grantPickerAnswer(PathGrants& grants, std::string_view picker,
                       const std::vector<std::string>& paths) {
  // Folders chosen as a place to create into (a new project, a restored archive, backups, a
  // duplicate) grant what lies below them; everything else grants exactly what was chosen.
  static const std::map<std::string, GrantScope, std::less<>> scopes{
      {"openProjectDirectory", GrantScope::Inside}, {"openContainerDirectory", GrantScope::Inside},
      {"openRestoreLocation", GrantScope::Inside},  {"openBackupDirectory", GrantScope::Inside},
      {"openImportFolder", GrantScope::Exact},      {"openFilesForImport", GrantScope::Exact},
      {"openArchiveFile", GrantScope::Exact},       {"openImageFile", GrantScope::Exact},
      {"openResearchFile", GrantScope::Exact},      {"saveExportFile", GrantScope::Exact},
  };
  auto it = scopes.find(picker);
  if (it == scopes.end())
    return;
  for (const std::string& path : paths)
    grants.grant(path, it->second);
}

} // namespace folio::storage
