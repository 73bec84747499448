/*
 * Works out the application's data folder and tries to create it. An override from the environment
 * wins over the platform's conventional place, and the result is then made absolute and
 * normalized.
 */
#include "platform/data_directory.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace folio::storage {

namespace fs = std::filesystem;

namespace {

// An unset variable and an empty one look the same to the callers, so both fall through to the
// next choice.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

fs::path conventionalDataDirectory() {
#if defined(_WIN32)
  std::string base = environment("LOCALAPPDATA");
  if (base.empty())
    base = environment("APPDATA");
  return fs::path(base) / "Folioforge";
#elif defined(__APPLE__)
  return fs::path(environment("HOME")) / "Library" / "Application Support" / "Folioforge";
#else
  // XDG: a relative XDG_DATA_HOME is invalid and must be ignored.
  std::string xdg = environment("XDG_DATA_HOME");
  if (!xdg.empty() && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "Folioforge";
  return fs::path(environment("HOME")) / ".local" / "share" / "Folioforge";
#endif
}

} // namespace

fs::path applicationDataDirectory() {
  std::string overridden = environment("FOLIOFORGE_DATA_DIR");
  fs::path dir = overridden.empty() ? conventionalDataDirectory() : fs::path(overridden);
  std::error_code ec;
  fs::path absolute = fs::absolute(dir, ec);
  if (!ec)
    dir = absolute.lexically_normal();
  // A trailing separator leaves an empty last component, so /data/x/ becomes /data/x; a bare root
  // is kept as it is.
  if (!dir.has_filename() && dir != dir.root_path())
    dir = dir.parent_path();
  fs::create_directories(dir, ec);
  return dir;
}

} // namespace folio::storage
