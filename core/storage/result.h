#pragma once
// Errors as values for the storage layer. Every operation that touches the disk answers a
// Result: the value, or an Error with a stable code, one sentence for the author and the
// operating system's own text for the log.

#include "base/result.h"

#include <string>
#include <string_view>

namespace folio::storage {

/// Stable error codes. The command layer passes them to the UI unchanged.
namespace codes {
inline constexpr const char* kInvalidPath = "invalid_path";
inline constexpr const char* kNotFound = "not_found";
inline constexpr const char* kAlreadyExists = "already_exists";
inline constexpr const char* kNotADirectory = "not_a_directory";
inline constexpr const char* kIsADirectory = "is_a_directory";
inline constexpr const char* kNotAFile = "not_a_file";
inline constexpr const char* kPermissionDenied = "permission_denied";
inline constexpr const char* kDiskFull = "disk_full";
inline constexpr const char* kReadOnly = "read_only";
inline constexpr const char* kInvalidUtf8 = "invalid_utf8";
inline constexpr const char* kInvalidJson = "invalid_json";
inline constexpr const char* kIo = "io_error";
} // namespace codes

using folio::Error;
using folio::Result;
using folio::Status;

/// An error for a failed system call: the code follows errno, the sentence names what was being
/// done and to which path (as the caller wants it shown, usually project-relative).
Error systemError(int errorNumber, std::string_view action, std::string_view shownPath);

/// The operating system's text for errno, e.g. "No such file or directory".
std::string systemErrorText(int errorNumber);

} // namespace folio::storage
