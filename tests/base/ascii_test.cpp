/*
 * Pins down the ASCII helpers for classifying, folding, trimming and comparing text. Bytes outside
 * ASCII must never be classified as letters or altered, so UTF-8 text passes through intact.
 */
#include "base/ascii.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

TEST(Ascii, ClassifiesOnlyAsciiCharacters) {
  // The sv suffix leaves out the literal's closing NUL, which a plain literal would feed into the
  // loop.
  for (char c : " \t\n\r\f"sv)
    EXPECT_TRUE(folio::ascii::isSpace(c)) << int(c);
  // Vertical tab and the bytes of a UTF-8 no-break space are not HTML whitespace.
  for (char c : "\v\xC2\xA0x0"sv)
    EXPECT_FALSE(folio::ascii::isSpace(c)) << int(c);
  EXPECT_TRUE(folio::ascii::isAlpha('a'));
  EXPECT_TRUE(folio::ascii::isAlpha('Z'));
  // '@' and '[' sit directly before 'A' and after 'Z', so they catch a range that is off by one.
  EXPECT_FALSE(folio::ascii::isAlpha('@'));
  EXPECT_FALSE(folio::ascii::isAlpha('['));
  EXPECT_FALSE(folio::ascii::isAlpha('\xC3'));
  EXPECT_TRUE(folio::ascii::isDigit('0'));
  EXPECT_TRUE(folio::ascii::isDigit('9'));
  EXPECT_FALSE(folio::ascii::isDigit('/'));
  EXPECT_FALSE(folio::ascii::isDigit(':'));
}

TEST(Ascii, FoldsOnlyLatinLetters) {
  EXPECT_EQ(folio::ascii::toLower('A'), 'a');
  EXPECT_EQ(folio::ascii::toLower('Z'), 'z');
  // Adding 32 without a range check would turn '@' into '`' and '[' into '{'.
  EXPECT_EQ(folio::ascii::toLower('@'), '@');
  EXPECT_EQ(folio::ascii::toLower('['), '[');
  // "ÉCOLE.DOCX": the UTF-8 bytes of É stay as they are.
  EXPECT_EQ(folio::ascii::lower("\xC3\x89"
                                "COLE.DOCX"),
            "\xC3\x89"
            "cole.docx");
  EXPECT_EQ(folio::ascii::lower(""), "");
}

TEST(Ascii, TrimsHtmlWhitespaceOnly) {
  EXPECT_EQ(folio::ascii::trim(" \t\r\n\f text here \n"), "text here");
  EXPECT_EQ(folio::ascii::trim("   "), "");
  EXPECT_EQ(folio::ascii::trim(""), "");
  EXPECT_EQ(folio::ascii::trim("\vx\v"), "\vx\v");
}

TEST(Ascii, ComparesWithoutCase) {
  EXPECT_TRUE(folio::ascii::iequals("Chapter", "cHAPTER"));
  EXPECT_FALSE(folio::ascii::iequals("Chapter", "Chapters"));
  // '@' (0x40) and '`' (0x60) differ only in the bit that separates upper from lower case, so
  // comparing with that bit masked out would wrongly match them.
  EXPECT_FALSE(folio::ascii::iequals("a@", "a`"));
  EXPECT_TRUE(folio::ascii::iequals("", ""));
  EXPECT_TRUE(folio::ascii::istartsWith("DATA:image/png", "data:"));
  // The text is shorter than the prefix, so the answer must be false without reading past its end.
  EXPECT_FALSE(folio::ascii::istartsWith("dat", "data:"));
  EXPECT_TRUE(folio::ascii::istartsWith("anything", ""));
}

} // namespace
