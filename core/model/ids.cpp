/*
 * Draws random record ids and converts time points to and from the stored UTC text. Both
 * conversions handle whole seconds and a separate millisecond part through gmtime_r and timegm, so
 * the local time zone has no influence. A time with a four-digit year that formatTimestamp writes
 * comes back from parseTimestamp at the same millisecond; finer clock digits are dropped.
 */
#include "model/ids.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <random>

#include <fmt/format.h>

namespace folio::model {

// Each random byte picks one symbol: 200 & 63 is 8, which gives 'I'. The mask relies on the
// alphabet holding exactly 64 symbols.
std::string newId() {
  std::array<unsigned char, kIdLength> bytes{};
  // RAND_bytes returns 1 on success; after any other result the whole array is drawn again from
  // the fallback.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    // The kernel source behind random_device is cryptographic on the platforms we ship.
    std::random_device device;
    for (auto& b : bytes)
      b = static_cast<unsigned char>(device());
  }
  std::string id(kIdLength, '\0');
  // 64 symbols: the low six bits of a uniform byte are uniform, so no symbol is favoured.
  for (std::size_t i = 0; i < kIdLength; ++i)
    id[i] = kIdAlphabet[bytes[i] & 63];
  return id;
}

bool isValidId(std::string_view id) {
  return id.size() == kIdLength && std::all_of(id.begin(), id.end(), [](char c) {
           return kIdAlphabet.find(c) != std::string_view::npos;
         });
}

std::string formatTimestamp(TimePoint time) {
  using namespace std::chrono;
  const auto millis = duration_cast<milliseconds>(time.time_since_epoch()).count();
  // Floor division, so times before 1970 keep a millisecond part in 0..999.
  long long seconds = millis / 1000;
  long long ms = millis % 1000;
  // C++ division truncates towards zero: -1500 ms first gives -1 s and -500 ms, corrected here to
  // -2 s and 500 ms, printed as 1969-12-31T23:59:58.500Z.
  if (ms < 0) {
    ms += 1000;
    --seconds;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
}

std::string nowTimestamp() { return formatTimestamp(std::chrono::system_clock::now()); }

std::optional<TimePoint> parseTimestamp(std::string_view s) {
  // Accepts plain digits only, so a sign or space inside a field makes the timestamp malformed.
  auto digits = [&](std::size_t pos, std::size_t count) -> std::optional<int> {
    if (pos + count > s.size())
      return std::nullopt;
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
      if (s[i] < '0' || s[i] > '9')
        return std::nullopt;
      value = value * 10 + (s[i] - '0');
    }
    return value;
  };
  // The shortest form, without milliseconds, has 20 characters; this check comes first so that the
  // fixed positions up to s[19] can be read.
  if (s.size() < 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') {
    return std::nullopt;
  }
  const auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
  const auto hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
  if (!year || !month || !day || !hour || !minute || !second)
    return std::nullopt;
  int ms = 0;
  std::size_t pos = 19;
  if (s[pos] == '.') {
    const auto frac = digits(pos + 1, 3);
    if (!frac)
      return std::nullopt;
    ms = *frac;
    pos += 4;
  }
  // pos is 23 after a fraction and 19 without one. The 'Z' must be the last character, so offsets
  // such as "+02:00" and trailing text are refused.
  if (pos + 1 != s.size() || s[pos] != 'Z')
    return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 ||
      *second > 60) {
    return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = *year - 1900;
  tm.tm_mon = *month - 1;
  tm.tm_mday = *day;
  tm.tm_hour = *hour;
  tm.tm_min = *minute;
  tm.tm_sec = *second;
  const std::time_t t = timegm(&tm);
  // timegm normalises 31 February into March; a real date survives the trip unchanged.
  std::tm check{};
  gmtime_r(&t, &check);
  if (check.tm_mday != *day || check.tm_mon != *month - 1)
    return std::nullopt;
  return std::chrono::system_clock::from_time_t(t) + std::chrono::milliseconds(ms);
}

} // namespace folio::model
