#include "storage/temp_sweep.h"

#include "storage/file_io.h"
#include "storage/paths.h"

#include <filesystem>
#include <iostream>

#include <unistd.h>

namespace folio::storage {

namespace fs = std::filesystem;

const std::vector<std::string>& defaultSweepSubdirs() {
  static const std::vector<std::string> dirs = {"content/body", "reference", "styles",
                                                "knowledge/notebook", "knowledge/chat"};
  return dirs;
}

namespace {

std::size_t sweepFolder(const fs::path& dir, bool recursive) {
  std::size_t removed = 0;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec)
    return 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec)
      break;
    std::error_code entryError;
    fs::file_status st = it->symlink_status(entryError);
    if (entryError)
      continue;
    const std::string name = it->path().filename().string();
    if (fs::is_regular_file(st) && isLeftoverTempName(name)) {
      if (::unlink(it->path().c_str()) == 0)
        ++removed;
    } else if (recursive && fs::is_directory(st) && !name.starts_with(".")) {
      removed += sweepFolder(it->path(), true);
    }
  }
  return removed;
}

} // namespace

std::size_t cleanupStaleTempFiles(std::string_view projectDir,
                                  const std::optional<std::vector<std::string>>& scanSubdirs) {
  auto root = canonicalProjectRoot(projectDir);
  if (!root)
    return 0;
  std::size_t removed = sweepFolder(root.value(), false);
  for (const std::string& sub : scanSubdirs ? *scanSubdirs : defaultSweepSubdirs()) {
    auto dir = resolveUnderRoot(root.value(), sub);
    if (!dir) {
      if (!dir.error().is(codes::kNotFound)) {
        std::cerr << "[cleanupStaleTempFiles] skipped " << sub << ": " << dir.error().message
                  << '\n';
      }
      continue;
    }
    removed += sweepFolder(dir.value().path, true);
  }
  return removed;
}

} // namespace folio::storage
