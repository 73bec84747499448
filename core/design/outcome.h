#pragma once
// Errors as values for the design module: a value, or a stable code with one sentence for the
// author.

#include <optional>
#include <string>
#include <utility>

namespace folio::design {

struct Error {
  std::string code;
  std::string message;
};

template <typename T> struct [[nodiscard]] Outcome {
  std::optional<T> value;
  Error error;

  static Outcome success(T v) { return Outcome{std::move(v), {}}; }
  static Outcome failure(std::string code, std::string message) {
    return Outcome{std::nullopt, Error{std::move(code), std::move(message)}};
  }
  bool ok() const { return value.has_value(); }
};

} // namespace folio::design
