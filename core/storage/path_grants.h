#pragma once
// Places outside the open project that a page may name. The page cannot be trusted with a
// path of its own (anything that can reach the bridge could send one), so a path counts only
// when a picker answered it in this run: the author chose it.

#include "storage/result.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folio::storage {

enum class GrantScope {
  /// The chosen file or folder itself.
  Exact,
  /// A folder chosen to create things in: the folder and every path below it.
  Inside,
};

/// The sentence for a path no picker answered.
inline constexpr const char* kNotGrantedMessage =
    "Choose that location with the file picker first.";
inline constexpr const char* kNotGrantedCode = "not_granted";

class PathGrants {
public:
  /// Records a picker's answer. A path that is not a clean absolute path is ignored.
  void grant(std::string_view path, GrantScope scope);

  /// The path, normalised, when it was granted (or lies below a folder granted with
  /// GrantScope::Inside); else an error with kNotGrantedMessage. A path with "..", a NUL byte
  /// or a relative form is refused as an invalid path before grants are looked at.
  Result<std::filesystem::path> check(std::string_view path) const;

  /// True when `path` lies at or below `folder` (both absolute, compared after normalising).
  static bool insideFolder(std::string_view folder, const std::filesystem::path& path);

private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::filesystem::path, GrantScope>> grants_;
};

/// What the picker called `picker` grants with its answer ("openContainerDirectory" grants the
/// folder to create projects in, "saveExportFile" the one file, and so on). Unknown names grant
/// nothing.
void grantPickerAnswer(PathGrants& grants, std::string_view picker,
                       const std::vector<std::string>& paths);

} // namespace folio::storage
