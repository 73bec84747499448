#pragma once
// Errors as values, shared by every module: an operation that can fail answers a Result, which
// holds either its value or an Error. An Error carries a stable code for programs, one short
// sentence for the author and the technical detail for the log.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace folio {

struct Error {
  /// Stable and machine-readable, e.g. "not_found"; callers branch on it, never on the message.
  std::string code;
  /// One short sentence the author can read.
  std::string message;
  /// What the operating system, parser or library said; for the log, never shown alone.
  std::string detail;

  bool is(std::string_view c) const { return code == c; }
};

/// The value of a successful operation, or the Error of a failed one. Reading the wrong side
/// throws (std::bad_variant_access), so a forgotten check fails loudly instead of reading
/// garbage.
template <class T> class [[nodiscard]] Result {
  static_assert(!std::is_same_v<std::decay_t<T>, Error>, "a Result cannot hold an Error value");
  static_assert(!std::is_reference_v<T>, "a Result holds values, not references");

public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}     // NOLINT: implicit
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {} // NOLINT: implicit

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const Error& error() const { return std::get<1>(state_); }

  /// The value, or `fallback` when the operation failed.
  T valueOr(T fallback) const& { return ok() ? std::get<0>(state_) : std::move(fallback); }
  T valueOr(T fallback) && { return ok() ? std::get<0>(std::move(state_)) : std::move(fallback); }

private:
  std::variant<T, Error> state_;
};

/// Success without a value, or an Error.
template <> class [[nodiscard]] Result<void> {
public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {} // NOLINT: implicit on purpose

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  /// Throws std::bad_optional_access when the operation succeeded.
  const Error& error() const { return error_.value(); }

private:
  std::optional<Error> error_;
};

using Status = Result<void>;

} // namespace folio
