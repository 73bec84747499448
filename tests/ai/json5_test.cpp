#include "ai/json5.h"

#include <gtest/gtest.h>

#include <cmath>

namespace folio::ai {
namespace {

using OJson = nlohmann::ordered_json;

TEST(Json5Reader, ReadsTheRelaxedForms) {
  struct Row {
    const char* text;
    const char* expected;
  };
  const Row rows[] = {
      {"{unquoted: 1, 'single': 'it\\'s', \"double\": \"x\"}",
       R"({"unquoted":1,"single":"it's","double":"x"})"},
      {"[1, 2, 3,]", "[1,2,3]"},
      {"{a: 1,}", R"({"a":1})"},
      {"// a comment\n{/* inline */ a: // trailing\n 2}", R"({"a":2})"},
      {"[0x1F, -0XfF, +1, .5, 5., 1e3, -2.5E-1]", "[31,-255,1,0.5,5.0,1000.0,-0.25]"},
      {"'line \\\ncontinued'", R"("line continued")"},
      {R"("\x41\u00e9\ud83d\ude00\v\0")", "\"A\u00e9\U0001F600\\u000b\\u0000\""},
      {"{$id: 1, _x: 2, \u00e9t\u00e9: 3}", "{\"$id\":1,\"_x\":2,\"\u00e9t\u00e9\":3}"},
      {"{a: 1, a: 2}", R"({"a":2})"},
      {"\u00a0\u2028[null, true, false]\ufeff", "[null,true,false]"},
      {"\"\u2028\"", "\"\u2028\""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    auto v = parseJson5(r.text);
    ASSERT_TRUE(v) << v.error().detail;
    EXPECT_EQ(v.value(), OJson::parse(r.expected));
  }
}

TEST(Json5Reader, InfinityAndNaN) {
  auto v = parseJson5("[Infinity, -Infinity, NaN, +NaN]");
  ASSERT_TRUE(v);
  EXPECT_TRUE(std::isinf(v.value()[0].get<double>()) && v.value()[0].get<double>() > 0);
  EXPECT_TRUE(std::isinf(v.value()[1].get<double>()) && v.value()[1].get<double>() < 0);
  EXPECT_TRUE(std::isnan(v.value()[2].get<double>()));
  EXPECT_TRUE(std::isnan(v.value()[3].get<double>()));
}

TEST(Json5Reader, RejectsWhatIsNotJson5AndNamesThePlace) {
  struct Row {
    const char* text;
    const char* detail;
  };
  const Row rows[] = {
      {"", "invalid end of input at 1:1"},
      {"{a: 1", "invalid end of input at 1:6"},
      {"[1,,2]", "invalid character ',' at 1:4"},
      {"{a: 1}\n x", "invalid character 'x' at 2:2"},
      {"'unterminated\n'", "invalid character '\n' at 1:14"},
      {"[01]", "invalid character '1' at 1:3"},
      {"[\"\\1\"]", "invalid character '1' at 1:4"},
      {"{1a: 2}", "invalid character '1' at 1:2"},
      {"[function(){}]", "invalid character 'u' at 1:3"},
      {"[new Date()]", "invalid character 'e' at 1:3"},
      {"/* open", "invalid end of input at 1:8"},
      {"{a: 1} /", "invalid end of input at 1:9"},
      {"[.]", "invalid character ']' at 1:3"},
      {"[1e]", "invalid character ']' at 1:4"},
      {"[0x]", "invalid character ']' at 1:4"},
      {"[truth]", "invalid character 't' at 1:5"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    auto v = parseJson5(r.text);
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error().detail, r.detail);
    EXPECT_EQ(v.error().code, "parse_error");
  }
}

TEST(Json5Reader, DeepNestingFailsInsteadOfExhaustingTheStack) {
  auto v = parseJson5(std::string(200000, '['));
  ASSERT_FALSE(v);
  EXPECT_NE(v.error().detail.find("too deeply nested"), std::string::npos);
}

TEST(Json5Reader, IllFormedBytesNeverCrash) {
  auto v = parseJson5("['\xFF\xFE', \xC3]");
  EXPECT_FALSE(v);
  auto w = parseJson5("'\xC3\xA9\xFF'");
  ASSERT_TRUE(w);
  EXPECT_EQ(w.value().get<std::string>(), "\u00e9\uFFFD");
}

} // namespace
} // namespace folio::ai
