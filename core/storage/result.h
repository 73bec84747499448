#pragma once
// Errors as values for the storage layer. Every operation that touches the disk answers a
// Result: the value, or an Error with a stable code, one sentence for the author and the
// operating system's own text for the log.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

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

struct Error {
  std::string code;
  /// One short sentence for the author.
  std::string message;
  /// What the operating system or parser said, for the log and for callers that show it.
  std::string detail;

  bool is(const char* c) const { return code == c; }
};

template <class T> class [[nodiscard]] Result {
public:
  Result(T value) : state_(std::move(value)) {}     // NOLINT: implicit on purpose
  Result(Error error) : state_(std::move(error)) {} // NOLINT: implicit on purpose

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  const Error& error() const {
    assert(!ok());
    return std::get<1>(state_);
  }

private:
  std::variant<T, Error> state_;
};

template <> class [[nodiscard]] Result<void> {
public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {} // NOLINT: implicit on purpose

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const {
    assert(failed_);
    return error_;
  }

private:
  Error error_;
  bool failed_ = false;
};

using Status = Result<void>;

/// An error for a failed system call: the code follows errno, the sentence names what was being
/// done and to which path (as the caller wants it shown, usually project-relative).
Error systemError(int errorNumber, std::string_view action, std::string_view shownPath);

/// The operating system's text for errno, e.g. "No such file or directory".
std::string systemErrorText(int errorNumber);

} // namespace folio::storage
