/*
 * Checks new ids against the validator, and timestamp formatting against parsing, with fixed
 * values and with round trips.
 */
#include "model/ids.h"

#include <gtest/gtest.h>

#include <set>

namespace folio::model {
namespace {

TEST(Ids, AreRandomAndUseTheWholeAlphabet) {
  std::set<std::string> ids;
  std::set<char> seen;
  for (int i = 0; i < 5'000; ++i) {
    const std::string id = newId();
    ASSERT_TRUE(isValidId(id)) << id;
    ids.insert(id);
    seen.insert(id.begin(), id.end());
  }
  EXPECT_EQ(ids.size(), 5'000u);
  // At 21 characters an id, the loop sees 105,000 characters, so one missing from the set means
  // newId cannot produce it, not bad luck.
  EXPECT_EQ(seen.size(), kIdAlphabet.size());
}

TEST(Ids, Validation) {
  EXPECT_TRUE(isValidId("V1StGXR8_Z5jdHi6B-myT"));
  EXPECT_FALSE(isValidId("V1StGXR8_Z5jdHi6B-my"));
  EXPECT_FALSE(isValidId("V1StGXR8_Z5jdHi6B-my!"));
  EXPECT_FALSE(isValidId(""));
}

TEST(Timestamps, FormatUtcWithMilliseconds) {
  using namespace std::chrono;
  EXPECT_EQ(formatTimestamp(TimePoint{}), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(formatTimestamp(TimePoint{milliseconds(1714564800123)}), "2024-05-01T12:00:00.123Z");
  // A time before the epoch must round down to the earlier second: -1 ms is 23:59:59 plus 999 ms,
  // not second 0 with a negative fraction.
  EXPECT_EQ(formatTimestamp(TimePoint{milliseconds(-1)}), "1969-12-31T23:59:59.999Z");
  EXPECT_EQ(nowTimestamp().size(), 24u);
}

TEST(Timestamps, Parse) {
  using namespace std::chrono;
  EXPECT_EQ(parseTimestamp("2024-05-01T12:00:00.123Z"), TimePoint{milliseconds(1714564800123)});
  EXPECT_EQ(parseTimestamp("2024-05-01T12:00:00Z"), TimePoint{milliseconds(1714564800000)});
  const std::string now = nowTimestamp();
  ASSERT_TRUE(parseTimestamp(now));
  EXPECT_EQ(formatTimestamp(*parseTimestamp(now)), now);
  // 30 February and month 13 have the right shape but name no day. A fraction has three digits or,
  // as above, is absent.
  for (const char* bad :
       {"", "2024-05-01", "2024-05-01T12:00:00.123", "2024-02-30T00:00:00.000Z",
        "2024-13-01T00:00:00.000Z", "2024-05-01 12:00:00.000Z", "2024-05-01T12:00:00.1Z"}) {
    EXPECT_FALSE(parseTimestamp(bad)) << bad;
  }
}

} // namespace
} // namespace folio::model
