// The YAML of metadata and front matter: strings stay strings whatever they look like, the
// reader follows the core schema, hostile input fails cleanly, and the front-matter frame is
// recognised exactly.

#include "storage/folder_format_records.h"
#include "storage/folder_format_yaml.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <random>

namespace folio::storage {
namespace {

// Writes the value under the single key "v", because the writer and reader handle mappings rather
// than bare values, and returns what the reader makes of it. A failed parse is recorded with the
// YAML text and null is returned, so a caller that expects a string fails on its type check too.
OrderedJson roundTrip(const OrderedJson& value) {
  // The doubled braces matter: a list holding one pair that starts with a string becomes the
  // object {"v": value}, not an array.
  OrderedJson mapping = {{"v", value}};
  const std::string text = writeYamlMapping(mapping);
  auto parsed = parseYamlMapping(text);
  EXPECT_TRUE(parsed.ok()) << text;
  // EXPECT_TRUE does not stop the function, so without this return the next line would read the
  // value of a failed parse.
  if (!parsed)
    return nullptr;
  return parsed.value().value["v"];
}

TEST(ProjectFormatYaml, StringsThatLookLikeOtherTypesStayStrings) {
  // The groups are: words that some YAML readers take as booleans or null, number and date
  // spellings, YAML indicator characters, and text whose spaces, line breaks or control bytes a
  // plain scalar would lose. The last entry is a backslash followed by the letter n, which must
  // not come back as a line break.
  const std::vector<std::string> values = {"No",
                                           "no",
                                           "NO",
                                           "Yes",
                                           "yes",
                                           "y",
                                           "N",
                                           "on",
                                           "Off",
                                           "true",
                                           "False",
                                           "null",
                                           "Null",
                                           "~",
                                           "",
                                           "1984",
                                           "-7",
                                           "+1",
                                           "0x1F",
                                           "0o17",
                                           "017",
                                           "1_000",
                                           "1e3",
                                           ".5",
                                           "0.1",
                                           ".inf",
                                           "-.inf",
                                           ".nan",
                                           "NaN",
                                           "1:20",
                                           "12:30:45",
                                           "2024-01-01",
                                           "2024-05-01T12:00:00.000Z",
                                           "<<",
                                           "=",
                                           "#x",
                                           "a #b",
                                           "a#b",
                                           "a: b",
                                           "key:",
                                           "a:b",
                                           "- item",
                                           "-",
                                           "?",
                                           "? x",
                                           ",",
                                           "[a]",
                                           "{a}",
                                           "*ref",
                                           "&anchor",
                                           "!tag",
                                           "%",
                                           "@at",
                                           "`tick`",
                                           "|",
                                           ">",
                                           "'quoted'",
                                           "\"double\"",
                                           " leading",
                                           "trailing ",
                                           "  both  ",
                                           "tab\there",
                                           "\tlead tab",
                                           "Café Noir",
                                           "日本語",
                                           "ends with colon:",
                                           "multi\nline",
                                           "ends in newline\n",
                                           "\n\nleading newlines",
                                           "trailing newlines\n\n\n",
                                           "  indented first\nsecond",
                                           "blank\n\nline",
                                           "spaces only line\n   \nafter",
                                           "line\r\nwith crlf",
                                           "ctrl\x01char",
                                           "bom\xEF\xBB\xBFin",
                                           "nel\xC2\x85in",
                                           "ls\xE2\x80\xA8in",
                                           "\xC2\xA0nbsp lead",
                                           "a --- b",
                                           "---",
                                           "...",
                                           "x\n---\ny",
                                           "x\n...\ny",
                                           "back\\slash",
                                           "quote's",
                                           "\\n"};
  for (const std::string& value : values) {
    const OrderedJson back = roundTrip(value);
    EXPECT_TRUE(back.is_string()) << "value: [" << value << "] came back as " << back.dump();
    // get<std::string>() throws on any other type, so the comparison runs only once the type has
    // been confirmed. One wrong value is then reported without ending the loop.
    if (back.is_string()) {
      EXPECT_EQ(back.get<std::string>(), value);
    }
  }
}

TEST(ProjectFormatYaml, QuotingIsOnlyWhereNeeded) {
  struct Case {
    std::string value;
    std::string line;
  };
  // Plain text stays bare unless it would be read as something else. An apostrophe inside a word
  // needs no quotes, but a leading one does, and inner quotes are doubled, so 'x' becomes '''x'''.
  // The bell character needs double quotes, the style that has escapes. Multi-line text becomes a
  // block whose mark records the ending: |- for no final newline, | for one, |+ for more. A
  // leading space on the first line would confuse the block's indentation, so that value is
  // double-quoted instead.
  const std::vector<Case> cases = {
      {"Café Noir", "v: Café Noir\n"},
      {"The Storm, part two", "v: The Storm, part two\n"},
      {"No", "v: 'No'\n"},
      {"1984", "v: '1984'\n"},
      {"2024-01-01", "v: '2024-01-01'\n"},
      {"a: b", "v: 'a: b'\n"},
      {"it's", "v: it's\n"},
      {"'x'", "v: '''x'''\n"},
      {"", "v: ''\n"},
      {"tab\tin", "v: 'tab\tin'\n"},
      {"bell\x07", "v: \"bell\\x07\"\n"},
      {"one\ntwo", "v: |-\n  one\n  two\n"},
      {"one\ntwo\n", "v: |\n  one\n  two\n"},
      {"one\n\ntwo\n\n", "v: |+\n  one\n\n  two\n\n"},
      {" lead\nx", "v: \" lead\\nx\"\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(writeYamlMapping(OrderedJson{{"v", c.value}}), c.line) << c.value;
  }
}

// Joins random fragments so that quoting rules meet in combinations the fixed lists do not cover,
// such as a colon before a no-break space at the end of a line.
TEST(ProjectFormatYaml, RandomStringsRoundTrip) {
  // Entries are whole fragments, not bytes, so a multi-byte character such as é is never cut in
  // half and each generated string is valid UTF-8.
  const std::vector<std::string> alphabet = {
      "a",  "Z",  "1", " ",        "  ", "\n", "\t", ":", "#",    "-",  "'",
      "\"", "\\", ",", "[",        "{",  "*",  "&",  "!", "?",    "|",  ">",
      "%",  "@",  "é", "\xC2\xA0", "\r", "~",  ".",  "0", "true", "no", "---"};
  // The fixed seed and the plain modulo below give the same strings on every run and platform, so
  // a failure can be repeated. The standard library's distributions would not promise that.
  std::mt19937 rng(7);
  for (int i = 0; i < 4000; ++i) {
    std::string value;
    // Counts fragments, from 0 to 11. Zero gives the empty string, and the byte length can be
    // greater because "true" alone adds four.
    const int length = static_cast<int>(rng() % 12);
    for (int j = 0; j < length; ++j)
      value += alphabet[rng() % alphabet.size()];
    const OrderedJson back = roundTrip(value);
    // ASSERT stops at the first bad string instead of reporting thousands. The type test comes
    // first so that get is not called on a value that is no string.
    ASSERT_TRUE(back.is_string() && back.get<std::string>() == value)
        << "value: [" << value << "] wrote:\n"
        << writeYamlMapping(OrderedJson{{"v", value}});
  }
}

TEST(ProjectFormatYaml, NestedValuesAndNumbersRoundTrip) {
  // This object is itself the mapping to write, so it needs no "v" wrapper. It includes empty
  // containers at several depths, since an empty list or map has no child lines to show what it
  // is.
  const OrderedJson value = OrderedJson::parse(R"({
    "zero": 0, "half": 0.5, "whole": 3.0, "negative": -12, "big": 12345678901234,
    "yes": true, "no": false, "nothing": null,
    "list": [1, "two", {"b": 1, "a": [true, null]}, [], {}, ["x", ["y"]]],
    "map": {"z": {"deep": "value: with colon"}, "a": "x\ny"},
    "empty": {}, "none": []
  })");
  const std::string text = writeYamlMapping(value);
  auto parsed = parseYamlMapping(text);
  ASSERT_TRUE(parsed.ok()) << text;
  // The 3.0 given here is written as 3 and so reads back as a whole number; the comparison has to
  // treat the two as equal.
  EXPECT_TRUE(sameJson(parsed.value().value, value)) << text;
  // Key order survives, and whole numbers are written without a fraction.
  EXPECT_EQ(parsed.value().value["map"].begin().key(), "z");
  // The newline in the search text rules out "3.0", which would otherwise match on its first
  // character.
  EXPECT_NE(text.find("whole: 3\n"), std::string::npos) << text;
  // An object inside a list starts on the dash line and its further keys line up below the first,
  // with a nested list two spaces deeper than its key. The text also shows b before a, so key
  // order holds inside lists as well.
  EXPECT_NE(text.find("  - b: 1\n    a:\n      - true\n      - null\n"), std::string::npos) << text;
}

TEST(ProjectFormatYaml, ReaderFollowsTheCoreSchema) {
  // The word yes and the date stay strings because the core schema gives neither a special type.
  // 0x10 is 16, 0o17 is 1 * 8 + 7 = 15, and the !!str tag turns 12 into text.
  auto parsed = parseYamlMapping(
      "a: yes\nb: true\nc: 0x10\nd: 1.50\ne: '1984'\nf: ~\ng:\nh: 2024-01-01\ni: 0o17\n"
      "j: !!str 12\nk: \"x\\ty\"\nl: |\n  one\n  two\n");
  ASSERT_TRUE(parsed.ok());
  // The const reference keeps the lookups from inserting. Through a non-const operator[] a missing
  // "g" would be created as null and pass the null check below.
  const OrderedJson& v = parsed.value().value;
  EXPECT_EQ(v["a"], "yes");
  EXPECT_EQ(v["b"], true);
  EXPECT_EQ(v["c"], 16);
  EXPECT_EQ(v["d"], 1.5);
  // The number 1.5 cannot show that the source had a trailing zero, so the reader also keeps the
  // scalar's original text by key.
  EXPECT_EQ(parsed.value().scalarText.at("d"), "1.50");
  EXPECT_EQ(v["e"], "1984");
  EXPECT_TRUE(v["f"].is_null());
  EXPECT_TRUE(v["g"].is_null());
  EXPECT_EQ(v["h"], "2024-01-01");
  EXPECT_EQ(v["i"], 15);
  EXPECT_EQ(v["j"], "12");
  EXPECT_EQ(v["k"], "x\ty");
  EXPECT_EQ(v["l"], "one\ntwo\n");
}

TEST(ProjectFormatYaml, MalformedAndHostileInputFails) {
  // Twenty thousand open brackets would take a reader that recurses once per level very deep into
  // the stack, so this has to end in an error and not a crash.
  std::string deep(20000, '[');
  // Starts a chain in which each list holds ten aliases to the one before. "a" has 10 items, "b"
  // stands for 100 and "k", the eleventh, for 10^11, so the input must be refused without being
  // expanded.
  std::string laughs = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  for (char c = 'b'; c <= 'k'; ++c) {
    // Subtracting from a char gives an int, which fmt would print as a number; the casts turn it
    // back into the previous letter.
    laughs +=
        fmt::format("{}: &{} [*{}, *{}, *{}, *{}, *{}, *{}, *{}, *{}, *{}, *{}]\n", c, c,
                    static_cast<char>(c - 1), static_cast<char>(c - 1), static_cast<char>(c - 1),
                    static_cast<char>(c - 1), static_cast<char>(c - 1), static_cast<char>(c - 1),
                    static_cast<char>(c - 1), static_cast<char>(c - 1), static_cast<char>(c - 1),
                    static_cast<char>(c - 1));
  }
  // Besides broken syntax, this covers YAML whose top level is a list or bare text, a key that is
  // itself a list, and an alias with no anchor.
  const std::vector<std::string> inputs = {
      "a: [1, 2",          "- a\n- b", "just text", "a: b\n c: d\n", "? [a]\n: b\n",
      "a: \"unterminated", deep,       laughs,      "a: *nowhere"};
  for (const std::string& input : inputs) {
    auto parsed = parseYamlMapping(input);
    // Only the first 60 characters are shown, so a failure on the bracket input does not print all
    // 20000.
    EXPECT_FALSE(parsed.ok()) << input.substr(0, 60);
    if (!parsed) {
      // YAML errors share the code used for invalid JSON, so callers need only one check.
      EXPECT_EQ(parsed.error().code, codes::kInvalidJson);
    }
  }
  // An empty or blank document is accepted, unlike bare text, which is refused above.
  EXPECT_TRUE(parseYamlMapping("").ok());
  EXPECT_TRUE(parseYamlMapping("  \n").ok());
}

TEST(ProjectFormatYaml, FrontMatterFrame) {
  struct Case {
    std::string text;
    bool framed;
    std::string yaml;
    std::string body;
  };
  // The opening line must be exactly --- at the very start, so two leading spaces mean no frame,
  // and ---- does not close one. Without a closing line the whole text is body and yaml is empty.
  // The body loses surrounding white space, including the indent of its first line, whether framed
  // or not, and CRLF line ends leave no stray carriage return in yaml.
  const std::vector<Case> cases = {
      {"---\nid: a\n---\n\nBody text.\n", true, "id: a", "Body text."},
      {"---\r\nid: a\r\n---\r\n\r\nBody\r\n", true, "id: a", "Body"},
      {"---\n---\nBody", true, "", "Body"},
      {"---\nid: a\n---", true, "id: a", ""},
      {"No frame at all\n", false, "", "No frame at all"},
      {"---\nid: a\nnever closed\n", false, "", "---\nid: a\nnever closed"},
      {"---\nid: a\n----\nmore: b\n---\nrest", true, "id: a\n----\nmore: b", "rest"},
      {"  ---\nid: a\n---\n", false, "", "---\nid: a\n---"},
      {"---\ntitle: x\n---\n\n\n  Indented start\n\n", true, "title: x", "Indented start"},
  };
  for (const Case& c : cases) {
    const FrontMatterText split = splitFrontMatter(c.text);
    EXPECT_EQ(split.framed, c.framed) << c.text;
    EXPECT_EQ(split.yaml, c.yaml) << c.text;
    EXPECT_EQ(split.body, c.body) << c.text;
  }
  // Joining adds the blank line and the final newline itself. The result has the shape of the
  // first case above, so splitting it gives back "id: a" and "Body".
  EXPECT_EQ(joinFrontMatter("id: a\n", "Body"), "---\nid: a\n---\n\nBody\n");
}

} // namespace
} // namespace folio::storage
