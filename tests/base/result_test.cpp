/*
 * Checks the two outcome types: Result, which holds a value or an error, and Status, which holds
 * an error or nothing. Reading the side that is not held must throw.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace {

// Both returns convert implicitly to Result<int>. Zero counts as an error, and the rejected number
// goes into the detail text, so -2 gives "got -2".
folio::Result<int> parsePositive(int n) {
  if (n <= 0)
    return folio::Error{"not_positive", "Enter a number above zero.", "got " + std::to_string(n)};
  return n;
}

TEST(Result, HoldsTheValueOrTheError) {
  const folio::Result<int> good = parsePositive(3);
  ASSERT_TRUE(good.ok());
  EXPECT_TRUE(static_cast<bool>(good));
  EXPECT_EQ(good.value(), 3);
  EXPECT_EQ(good.valueOr(7), 3);

  const folio::Result<int> bad = parsePositive(-2);
  ASSERT_FALSE(bad.ok());
  EXPECT_FALSE(static_cast<bool>(bad));
  EXPECT_TRUE(bad.error().is("not_positive"));
  EXPECT_EQ(bad.error().message, "Enter a number above zero.");
  EXPECT_EQ(bad.error().detail, "got -2");
  EXPECT_EQ(bad.valueOr(7), 7);
}

TEST(Result, ReadingTheWrongSideThrowsInsteadOfReadingGarbage) {
  const folio::Result<std::string> good = std::string("text");
  EXPECT_THROW((void)good.error(), std::bad_variant_access);
  const folio::Result<std::string> bad =
      folio::Error{"io_error", "The file could not be read.", ""};
  EXPECT_THROW((void)bad.value(), std::bad_variant_access);

  // A default-built Status means success. It has no error to read, and throws a different
  // exception type from Result.
  const folio::Status fine;
  EXPECT_THROW((void)fine.error(), std::bad_optional_access);
}

TEST(Result, MovesOutValuesThatCannotBeCopied) {
  folio::Result<std::unique_ptr<int>> r = std::make_unique<int>(5);
  ASSERT_TRUE(r.ok());
  // std::move makes value() run on an rvalue, so the pointer can be moved out; a unique_ptr cannot
  // be copied.
  std::unique_ptr<int> taken = std::move(r).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 5);
}

TEST(Status, SuccessOrError) {
  const folio::Status fine;
  EXPECT_TRUE(fine.ok());
  const folio::Status failed = folio::Error{"disk_full", "The disk is full.", "ENOSPC"};
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().code, "disk_full");
  EXPECT_EQ(failed.error().detail, "ENOSPC");
}

} // namespace
