/*
 * Pins down how style values are written as text and read back from it. Numbers are formatted
 * briefly, JSON values are tried as a boolean, a number and a leading number, and lengths are
 * split into number and unit. Input that does not fit gives an empty optional instead of a
 * default.
 */
#include "design/style_values.h"

#include <gtest/gtest.h>

namespace folio::design {
namespace {

// Rounding turns 0.123456 into 0.1235. A tiny negative such as -0.00001 rounds to zero and must
// lose its sign too.
TEST(StyleValues, NumbersAreWrittenWithAtMostFourDecimals) {
  EXPECT_EQ(formatStyleNumber(0.85), "0.85");
  EXPECT_EQ(formatStyleNumber(144), "144");
  EXPECT_EQ(formatStyleNumber(1.5), "1.5");
  EXPECT_EQ(formatStyleNumber(0.123456), "0.1235");
  EXPECT_EQ(formatStyleNumber(-0.00001), "0");
  EXPECT_EQ(formatStyleNumber(-0.2), "-0.2");
  EXPECT_EQ(formatStyleNumber(0), "0");
}

// An empty optional means the value must be refused by that reader.
struct ReadCase {
  Json value;
  std::optional<bool> boolean;
  std::optional<double> number;
  std::optional<double> leading;
};
class ValueReading : public ::testing::TestWithParam<ReadCase> {};
TEST_P(ValueReading, TakesTextForWhatItMeans) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(booleanValue(c.value), c.boolean) << c.value;
  EXPECT_EQ(numberValue(c.value), c.number) << c.value;
  EXPECT_EQ(leadingNumber(c.value), c.leading) << c.value;
}
// Outer spaces are ignored but case counts, so "False" is refused. "144pt" is no number, yet its
// leading number is 144.
INSTANTIATE_TEST_SUITE_P(
    Style, ValueReading,
    ::testing::Values(ReadCase{true, true, std::nullopt, std::nullopt},
                      ReadCase{"false", false, std::nullopt, std::nullopt},
                      ReadCase{" true ", true, std::nullopt, std::nullopt},
                      ReadCase{"False", std::nullopt, std::nullopt, std::nullopt},
                      ReadCase{0, std::nullopt, 0.0, 0.0}, ReadCase{"1.4", std::nullopt, 1.4, 1.4},
                      ReadCase{"144pt", std::nullopt, std::nullopt, 144.0},
                      ReadCase{"-0.2em", std::nullopt, std::nullopt, -0.2},
                      ReadCase{"+2", std::nullopt, 2.0, 2.0},
                      ReadCase{"", std::nullopt, std::nullopt, std::nullopt},
                      ReadCase{"pt", std::nullopt, std::nullopt, std::nullopt},
                      ReadCase{nullptr, std::nullopt, std::nullopt, std::nullopt}));

TEST(StyleValues, LengthsKeepTheirUnit) {
  auto l = parseLength("0.85em");
  ASSERT_TRUE(l.has_value());
  EXPECT_EQ(l->number, 0.85);
  EXPECT_EQ(l->unit, "em");
  EXPECT_EQ(parseLength(" 144pt ")->unit, "pt");
  EXPECT_EQ(parseLength("1.5")->unit, "");
  EXPECT_EQ(parseLength("1in")->number, 1.0);
  // Spaces are accepted around a length but not before its unit.
  EXPECT_FALSE(parseLength("12 pt").has_value());
  EXPECT_FALSE(parseLength("12cm").has_value());
  EXPECT_FALSE(parseLength("wide").has_value());
}

} // namespace
} // namespace folio::design
