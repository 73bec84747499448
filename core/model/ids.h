#pragma once
// Record identity and time: random 21-character ids and ISO 8601 UTC timestamps with
// milliseconds, the two forms every stored record uses.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace folio::model {

inline constexpr std::size_t kIdLength = 21;
/// The URL-safe alphabet of ids: A-Z, a-z, 0-9, "_" and "-".
inline constexpr std::string_view kIdAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";

/// A new id from the system's cryptographic random source.
std::string newId();

/// True for 21 characters of the id alphabet.
bool isValidId(std::string_view id);

using TimePoint = std::chrono::system_clock::time_point;

/// "2024-05-01T12:00:00.000Z": UTC, milliseconds, always 24 characters.
std::string formatTimestamp(TimePoint time);

/// The current time as a timestamp.
std::string nowTimestamp();

/// Reads a timestamp in the stored form (milliseconds optional); nothing when malformed.
std::optional<TimePoint> parseTimestamp(std::string_view text);

} // namespace folio::model
