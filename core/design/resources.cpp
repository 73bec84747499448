/*
 * Works out the data folder afresh on each call, from the environment or the Linux link
 * /proc/self/exe.
 */
#include "design/resources.h"

#include <cstdlib>
#include <system_error>

namespace folio::design {

std::filesystem::path resourceDirectory() {
  if (const char* env = std::getenv("FOLIOFORGE_RESOURCES_DIR"); env && *env)
    return std::filesystem::path(env);
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Relative, so it resolves against the working directory.
  if (ec)
    return std::filesystem::path("resources");
  return exe.parent_path() / "resources";
}

} // namespace folio::design
