/*
 * Runs one table of inputs through both percent decoders, then checks the hex digit reader. The
 * decoders agree on well-formed input and part ways only on malformed escapes.
 */
#include "base/percent.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

struct Case {
  std::string_view input;
  std::string lenient;               // percentDecode
  // nullopt means the whole input is refused, even if other escapes in it are valid.
  std::optional<std::string> strict; // percentDecodeStrict
};

TEST(Percent, DecodesEscapesAndTreatsMalformedOnesByMode) {
  const Case cases[] = {
      {"", "", ""},
      {"plain/path.png", "plain/path.png", "plain/path.png"},
      {"a%20b", "a b", "a b"},
      {"%2e%2E/%2F", "..//", "..//"},
      {"%41%62%7a", "Abz", "Abz"},
      {"%C3%A9", "\xC3\xA9", "\xC3\xA9"},
      {"x%00y"sv, std::string("x\0y", 3), std::string("x\0y", 3)},
      {"%25", "%", "%"},
      {"%2541", "%41", "%41"},
      // Malformed: not two hex digits after "%", or cut short at the end.
      {"%zz", "%zz", std::nullopt},
      {"%4", "%4", std::nullopt},
      {"%", "%", std::nullopt},
      {"a%2", "a%2", std::nullopt},
      {"%g0%20", "%g0 ", std::nullopt},
      {"%%41", "%A", std::nullopt},
  };
  for (const Case& c : cases) {
    // For "%%41" the first "%" lacks two hex digits and is kept, then scanning resumes at the very
    // next character, where "%41" gives "A". Output is not decoded again: "%2541" stops at "%41".
    EXPECT_EQ(folio::percentDecode(c.input), c.lenient) << c.input;
    EXPECT_EQ(folio::percentDecodeStrict(c.input), c.strict) << c.input;
  }
}

TEST(Percent, ReadsHexDigitsOfEitherCaseOnly) {
  EXPECT_EQ(folio::hexDigitValue('0'), 0);
  EXPECT_EQ(folio::hexDigitValue('9'), 9);
  EXPECT_EQ(folio::hexDigitValue('a'), 10);
  EXPECT_EQ(folio::hexDigitValue('F'), 15);
  // Mostly the direct neighbours of the valid ranges, such as '/' and ':' around the digits and
  // 'g' after 'f'.
  for (char c : "gG/:@`\xC3 "sv)
    EXPECT_EQ(folio::hexDigitValue(c), -1) << int(c);
}

} // namespace
