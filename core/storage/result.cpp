/*
 * Turns errno values into the storage layer's Error. systemErrorText fetches the system's wording
 * and hides the two forms of strerror_r; systemError picks the stable code and the author's
 * sentence, and keeps that wording as the detail.
 */
#include "storage/result.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace folio::storage {

std::string systemErrorText(int errorNumber) {
  char buffer[256];
  // The GNU strerror_r returns its text (possibly a static string); the XSI one fills buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  return strerror_r(errorNumber, buffer, sizeof buffer);
#else
  // A non-zero answer means no text could be had, so the number itself is shown.
  if (strerror_r(errorNumber, buffer, sizeof buffer) != 0)
    return fmt::format("error {}", errorNumber);
  return buffer;
#endif
}

Error systemError(int errorNumber, std::string_view action, std::string_view shownPath) {
  std::string detail = systemErrorText(errorNumber);
  // The action is put straight into the sentence, so it must read after "Could not": ENOENT with
  // "open" and "a.md" gives "Could not open a.md: it was not found."
  switch (errorNumber) {
  case ENOENT:
    return {codes::kNotFound, fmt::format("Could not {} {}: it was not found.", action, shownPath),
            detail};
  case EEXIST:
  case ENOTEMPTY:
    return {codes::kAlreadyExists,
            fmt::format("Could not {} {}: something is already there.", action, shownPath), detail};
  case ENOTDIR:
    return {codes::kNotADirectory,
            fmt::format("Could not {} {}: a part of the path is not a folder.", action, shownPath),
            detail};
  case EISDIR:
    return {codes::kIsADirectory,
            fmt::format("Could not {} {}: it is a folder.", action, shownPath), detail};
  case EACCES:
  case EPERM:
    return {codes::kPermissionDenied,
            fmt::format("Could not {} {}: permission denied.", action, shownPath), detail};
  case ENOSPC:
#ifdef EDQUOT
  // A used-up quota is reported as a full disk.
  case EDQUOT:
#endif
    return {codes::kDiskFull, fmt::format("Could not {} {}: the disk is full.", action, shownPath),
            detail};
  case EROFS:
    return {codes::kReadOnly,
            fmt::format("Could not {} {}: the disk is read-only.", action, shownPath), detail};
  // With no sentence of its own, any other errno shows the system text to the author too.
  default:
    return {codes::kIo, fmt::format("Could not {} {}: {}.", action, shownPath, detail), detail};
  }
}

} // namespace folio::storage
