// Our lenient reader against the npm json5 package, and its strict form against JSON.parse, on
// fixed edge cases and on generated (partly corrupted) texts. Runs node with the package e2e/
// installs.

#include "ai/json5.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace folio::ai {
namespace {

using OJson = nlohmann::ordered_json;

const std::filesystem::path kSource(FOLIO_SOURCE_DIR);

class Gen {
public:
  explicit Gen(unsigned seed) : rng_(seed) {}

  std::string value(int depth) {
    switch (pick(depth > 3 ? 4 : 6)) {
    case 0:
      return number();
    case 1:
    case 2:
      return string();
    case 3:
      return std::vector<std::string>{"true", "false", "null"}[pick(3)];
    case 4:
      return object(depth + 1);
    default:
      return array(depth + 1);
    }
  }

  std::string corrupt(std::string s) {
    if (s.empty())
      return s;
    static const std::string junk = "{}[],:'\"\\/*x0.\n";
    const std::size_t at = pick(static_cast<unsigned>(s.size()));
    // Only whole characters are cut or copied, so the text stays UTF-8.
    if (static_cast<unsigned char>(s[at]) >= 0x80)
      return s;
    switch (pick(3)) {
    case 0:
      s.erase(at, 1);
      break;
    case 1:
      s.insert(at, 1, junk[pick(static_cast<unsigned>(junk.size()))]);
      break;
    default:
      s.insert(at, s.substr(at, 1));
    }
    return s;
  }

private:
  unsigned pick(unsigned n) { return n ? static_cast<unsigned>(rng_() % n) : 0; }

  std::string space() {
    static const std::vector<std::string> pieces = {"",
                                                    "",
                                                    " ",
                                                    "\n",
                                                    "\t",
                                                    "\r\n",
                                                    "\xC2\xA0",
                                                    "\xE2\x80\xA8",
                                                    "\xEF\xBB\xBF",
                                                    "// note\n",
                                                    "/* c */",
                                                    "\xE2\x80\x83"};
    return pieces[pick(static_cast<unsigned>(pieces.size()))];
  }

  std::string number() {
    static const std::vector<std::string> forms = {
        "0",      "7",    "-12",       "+3",    ".5",      "5.",       "1e3",
        "2.5E-2", "-0",   "0x1F",      "0XaB",  "-0x10",   "Infinity", "-Infinity",
        "NaN",    "+NaN", "123456789", "1e400", "0.000001"};
    return forms[pick(static_cast<unsigned>(forms.size()))];
  }

  std::string string() {
    const char quote = pick(2) ? '"' : '\'';
    std::string s(1, quote);
    static const std::vector<std::string> parts = {"a",
                                                   "word ",
                                                   "\\n",
                                                   "\\t",
                                                   "\\x41",
                                                   "\\u00e9",
                                                   "\\'",
                                                   "\\\"",
                                                   "\\\\",
                                                   "\\0",
                                                   "\\q",
                                                   "\\\n",
                                                   "\xC3\xA9",
                                                   "\xF0\x9F\x98\x80",
                                                   "\xE2\x80\xA8",
                                                   "\\u2028",
                                                   "\\ud83d\\ude00",
                                                   "'",
                                                   "\"",
                                                   "\\/",
                                                   "\\v"};
    const unsigned n = pick(5);
    for (unsigned i = 0; i < n; ++i) {
      std::string p = parts[pick(static_cast<unsigned>(parts.size()))];
      if (p.size() == 1 && p[0] == quote)
        p = "\\" + p;
      s += p;
    }
    return s + quote;
  }

  std::string key() {
    static const std::vector<std::string> keys = {
        "a",        "$id",   "_x",    "k9",   "\xC3\xA9t\xC3\xA9",
        "\\u0061b", "'q k'", "\"d\"", "\"\"", "\xE2\x85\xA0"};
    return keys[pick(static_cast<unsigned>(keys.size()))];
  }

  std::string object(int depth) {
    std::string s = "{" + space();
    const unsigned n = pick(4);
    for (unsigned i = 0; i < n; ++i) {
      if (i)
        s += "," + space();
      s += key() + space() + ":" + space() + value(depth) + space();
    }
    if (n && pick(3) == 0)
      s += ",";
    return s + space() + "}";
  }

  std::string array(int depth) {
    std::string s = "[" + space();
    const unsigned n = pick(4);
    for (unsigned i = 0; i < n; ++i) {
      if (i)
        s += "," + space();
      s += value(depth) + space();
    }
    if (n && pick(3) == 0)
      s += ",";
    return s + "]";
  }

  std::mt19937 rng_;
};

/// Our value in the reference's terms: non-finite numbers as their names.
nlohmann::json comparable(const OJson& v) {
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::isnan(d))
      return "NaN";
    if (std::isinf(d))
      return d > 0 ? "Infinity" : "-Infinity";
    return d;
  }
  if (v.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : v)
      out.push_back(comparable(e));
    return out;
  }
  if (v.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [k, e] : v.items())
      out[k] = comparable(e);
    return out;
  }
  return nlohmann::json(v);
}

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return out;
  char buf[65536];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
    out.append(buf, n);
  pclose(pipe);
  return out;
}

TEST(Json5Reference, AgreesWithTheNpmPackage) {
  const auto package = kSource / "e2e" / "node_modules" / "json5";
  if (!std::filesystem::exists(package))
    GTEST_SKIP() << "e2e/node_modules/json5 is not installed (scripts/setup installs it)";

  std::vector<std::string> texts = {
      "{}",
      "[]",
      "01",
      "[1,,]",
      "'\\1'",
      "'\\01'",
      "1e",
      ".",
      "+-1",
      "0x",
      "'a\nb'",
      "\"\xE2\x80\xA8\"",
      "/**/1",
      "/* open",
      "// only",
      "{a:1,,}",
      "{'a':1}",
      "[1]x",
      "{a b: 1}",
      "{\\u0061: 1}",
      "{\\u0031: 1}",
      "Infinityx",
      "nul",
      "[-Infinity]",
      "- 1",
      "0.e1",
      ".e1",
      "1_000",
      "\"\\u12\"",
      "'\\x4'",
      "{$: 1, _: 2}",
      "\xEF\xBB\xBF{}",
      "[\xE2\x80\x83]",
      "[1 2]",
      "{\"a\":1 \"b\":2}",
      "'\\\r\n'",
      "0b101",
      "1.5e+3",
      "[+.5]",
  };
  Gen gen(20270103);
  for (int i = 0; i < 3000; ++i) {
    std::string t = gen.value(0);
    if (i % 3 == 0)
      t = gen.corrupt(t);
    texts.push_back(std::move(t));
  }
  const auto dir = std::filesystem::temp_directory_path();
  const auto corpus = dir / ("ff-json5-corpus-" + std::to_string(::getpid()) + ".json");
  std::ofstream(corpus, std::ios::binary) << nlohmann::json(texts).dump();
  const std::string script = (kSource / "tests" / "ai" / "json5_reference.mjs").string();
  const std::string out =
      run("node '" + script + "' '" + corpus.string() + "' '" + package.string() + "'");
  std::filesystem::remove(corpus);
  nlohmann::json reference;
  try {
    reference = nlohmann::json::parse(out);
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
  ASSERT_TRUE(reference.is_array()) << out.substr(0, 500);
  ASSERT_EQ(reference.size(), texts.size());

  int accepted = 0, strictAccepted = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto strict = parseStrictJson(texts[i]);
    const bool jsonParse = reference[i]["strict"].get<bool>();
    ASSERT_EQ(strict.ok(), jsonParse)
        << "strict case " << i << ": " << texts[i]
        << (strict ? std::string() : "\n ours: " + strict.error().detail);
    if (jsonParse) {
      ++strictAccepted;
      EXPECT_EQ(comparable(strict.value()), reference[i]["strictValue"]) << "case " << i;
    }
    const auto ours = parseJson5(texts[i]);
    const bool theirs = reference[i]["ok"].get<bool>();
    ASSERT_EQ(ours.ok(), theirs) << "case " << i << ": " << texts[i]
                                 << (ours ? std::string() : "\n ours: " + ours.error().detail);
    if (!theirs)
      continue;
    ++accepted;
    EXPECT_EQ(comparable(ours.value()), reference[i]["value"]) << "case " << i << ": " << texts[i];
  }
  // The corpus exercises both sides.
  EXPECT_GT(accepted, 1000);
  EXPECT_GT(strictAccepted, 100);
  EXPECT_LT(accepted, static_cast<int>(texts.size()) - 300);
}

} // namespace
} // namespace folio::ai
