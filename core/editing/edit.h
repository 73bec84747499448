#pragma once
// The answer of every editor operation: its value, what it changed, or why it did nothing.

#include "base/result.h"
#include "editing/change_set.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace folio::editing {

namespace codes {
inline constexpr const char* kNotFound = "not_found";
inline constexpr const char* kInvalidArgument = "invalid_argument";
} // namespace codes

struct Nothing {};

/// An operation's value and change set, or an error (and then no change at all).
template <class T = Nothing> struct [[nodiscard]] Edit {
  T value{};
  ChangeSet changes;
  std::optional<folio::Error> error;

  bool ok() const { return !error.has_value(); }
};

/// Time as the editor state sees it. Injected so tests are deterministic.
struct Clock {
  /// The timestamp stored in records (ISO 8601, UTC, milliseconds).
  std::function<std::string()> now;
  /// A monotonic time in milliseconds, for the navigation history's recording delay.
  std::function<std::int64_t()> monotonicMs;

  /// The system clock and the steady clock.
  static Clock system();
};

} // namespace folio::editing
