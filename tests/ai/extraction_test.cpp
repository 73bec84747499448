/*
 * Checks how JSON is recovered from model answers that wrap, damage or only resemble it.
 * extractJSONWithDiagnostics starts with direct parsing, ends with the lenient eval reader, stops
 * at the first strategy that works and records its attempts; the tests pin the winner, the result
 * and those records. The single text passes are then tested alone. The fixture collects warnings
 * in a vector of its own, reached through a global pointer that is set and cleared around each of
 * its tests.
 */
#include "ai/extraction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folio::ai {
namespace {

using OJson = nlohmann::ordered_json;

std::vector<std::string>* gWarnings = nullptr;
void captureWarning(std::string_view text) {
  if (gWarnings)
    gWarnings->emplace_back(text);
}

class ExtractionTest : public ::testing::Test {
protected:
  void SetUp() override {
    gWarnings = &warnings;
    setAIWarningSink(&captureWarning);
  }
  // Runs after a fatal assertion too, so gWarnings is not left pointing into a destroyed fixture.
  void TearDown() override {
    setAIWarningSink(nullptr);
    gWarnings = nullptr;
  }
  std::vector<std::string> warnings;
};

struct Case {
  const char* name;
  std::string raw;
  const char* strategy; // "" when nothing can be read
  const char* expected; // the result as JSON
  bool repairChanged;
};

TEST_F(ExtractionTest, AnswersModelsReallySend) {
  // A wrong closer is swapped for the one the open bracket calls for, so [1, 2} becomes [1, 2].
  // The row with a missing closer gives null, because swapping its only closer would still leave
  // "b": 3 inside a list.
  const std::vector<Case> cases = {
      {"plain object", R"({"a": 1})", "direct", R"({"a":1})", false},
      {"bare list", R"([1, {"b": 2}])", "direct", R"([1,{"b":2}])", false},
      {"fenced block between sentences",
       "Here is the analysis:\n```json\n{\"synopsis\": \"A storm.\"}\n```\nHope this helps!",
       "fence", R"({"synopsis":"A storm."})", false},
      {"untagged fence", "```\n[\"x\"]\n```", "fence", R"(["x"])", false},
      {"prose around the object", "Sure! {\"a\": [1, 2]} Let me know.", "brace", R"({"a":[1,2]})",
       false},
      {"list enclosing the first object", "Result: [{\"a\": 1}, {\"a\": 2}] done", "brace",
       R"([{"a":1},{"a":2}])", false},
      {"trailing comma", R"({"a": [1, 2,], "b": 3,})", "repair", R"({"a":[1,2],"b":3})", true},
      {"curly quotes as JSON quotes", "{\u201ca\u201d: \u201cb\u201d}", "direct", R"({"a":"b"})",
       false},
      {"curly quote inside a value", "{\"quote\": \"She said \u201chello\u201d to me\"}", "repair",
       R"({"quote":"She said \"hello\" to me"})", true},
      {"raw line break in a string", "{\"text\": \"line one\nline two\"}", "repair",
       R"({"text":"line one\nline two"})", true},
      {"invalid escape", R"({"path": "C:\data\x"})", "repair", R"({"path":"C:datax"})", true},
      {"invisible characters", "\xEF\xBB\xBF{\"a\":\xE2\x80\x8B 1}\xE2\x80\x8B", "direct",
       R"({"a":1})", false},
      {"inner list closed by a brace", R"({"a": [1, 2}, "b": 3})", "structural",
       R"({"a":[1,2],"b":3})", false},
      {"two wrong closers", R"({"a": [1, 2}, "b": [3}})", "structural", R"({"a":[1,2],"b":[3]})",
       false},
      {"a missing closer is not guessed", R"({"a": [1, 2, "b": 3})", "", "null", false},
      {"stray symbol outside strings", "{\"a\": 1 \xE2\x9C\x93, \"b\": \"\xC3\xA9\"}", "nuclear",
       R"({"a":1,"b":"é"})", false},
      {"single-quoted keys", "{'a': 'b', c: [1, 2,], /* note */ d: 0x10}", "eval",
       R"({"a":"b","c":[1,2],"d":16})", true},
      {"code is never run", "{\"a\": (function(){ return 1; })()}", "", "null", false},
      {"no JSON at all", "I could not analyse this scene.", "", "null", false},
      {"a number alone", "42", "", "null", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Extraction x = extractJSONWithDiagnostics(c.raw);
    EXPECT_EQ(x.strategy, c.strategy);
    EXPECT_EQ(x.result, OJson::parse(c.expected));
    // Tells whether the repair pass altered the text, even if another strategy gave the result:
    // the single-quoted row loses a trailing comma in repair yet is read by eval.
    EXPECT_EQ(x.diagnostics.repair_changed, c.repairChanged);
    // The list ends with the winner; when nothing could be read, the empty strategy name is
    // replaced here by eval, the last one tried.
    EXPECT_EQ(x.diagnostics.strategies_tried.back(),
              std::string(*c.strategy ? c.strategy : "eval"));
    EXPECT_EQ(extractJSON(c.raw), x.result);
  }
}

TEST_F(ExtractionTest, EmptyInputHasEmptyDiagnostics) {
  const Extraction x = extractJSONWithDiagnostics("");
  EXPECT_TRUE(x.result.is_null());
  EXPECT_TRUE(x.diagnostics.strategies_tried.empty());
  EXPECT_TRUE(x.diagnostics.errors.empty());
  EXPECT_EQ(x.diagnostics.response_length, 0u);
}

TEST_F(ExtractionTest, StructuralErrorNamesThePositionInUtf16Units) {
  // "😀" is two UTF-16 units and four bytes; "ï" one unit and two bytes.
  const Extraction x =
      extractJSONWithDiagnostics("{\"na\xC3\xAFve\xF0\x9F\x98\x80\": [1, 2}, \"b\": 3}");
  ASSERT_EQ(x.strategy, "structural");
  ASSERT_TRUE(x.diagnostics.structural_error);
  // The wrong } follows 17 units but 20 bytes: ï adds one byte and the emoji two.
  EXPECT_EQ(x.diagnostics.structural_error->pos, 17u);
  EXPECT_EQ(x.diagnostics.structural_error->error,
            "Mismatched closer: found '}' but expected ']' to close '[' at 12");
  // fence and repair are absent: the text has no fence, and repair changed nothing.
  EXPECT_EQ(x.diagnostics.strategies_tried,
            (std::vector<std::string>{"direct", "brace", "structural"}));
  EXPECT_FALSE(x.diagnostics.repair_changed);
  EXPECT_EQ(x.diagnostics.response_length, 27u);
}

TEST_F(ExtractionTest, CheapStrategiesLeaveStructuralErrorEmpty) {
  const Extraction x = extractJSONWithDiagnostics("```json\n{\"a\": 1}\n```");
  EXPECT_FALSE(x.diagnostics.structural_error);
  EXPECT_FALSE(x.diagnostics.nuclear_changed);
  EXPECT_EQ(x.diagnostics.strategies_tried, (std::vector<std::string>{"direct", "fence"}));
}

TEST_F(ExtractionTest, TotalFailureReportsEveryAttemptAndWarns) {
  const Extraction x = extractJSONWithDiagnostics("Result: {\"a\": [1, 2 \xC3\xA9");
  EXPECT_TRUE(x.result.is_null());
  ASSERT_TRUE(x.diagnostics.structural_error);
  // The innermost open bracket is named, the [ at 14, not the { at 8.
  EXPECT_EQ(x.diagnostics.structural_error->error, "Unclosed '[' opened at position 14");
  EXPECT_EQ(x.diagnostics.structural_error->pos, 14u);
  // The é outside any string is dropped by this pass, which counts as a change.
  EXPECT_TRUE(x.diagnostics.nuclear_changed);
  const auto& tried = x.diagnostics.strategies_tried;
  EXPECT_EQ(tried, (std::vector<std::string>{"direct", "brace", "structural", "nuclear", "eval"}));
  std::vector<std::string> labels;
  for (const auto& [label, message] : x.diagnostics.errors) {
    labels.push_back(label);
    EXPECT_FALSE(message.empty()) << label;
  }
  // Brace and structural were tried as well but add no error entry of their own.
  EXPECT_EQ(labels, (std::vector<std::string>{"direct", "nuclear-direct", "eval"}));
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings.back().find("eval:"), std::string::npos);
  const OJson j = x.diagnostics.toJson();
  EXPECT_EQ(j["structural_error"]["pos"], 14);
  EXPECT_TRUE(j["errors"].contains("direct"));
}

TEST_F(ExtractionTest, LenientParseWarnsThatItWasNotJson) {
  const Extraction x = extractJSONWithDiagnostics("{a: 1}");
  ASSERT_EQ(x.strategy, "eval");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "[extractJSON] Function() eval succeeded (valid JS but not valid JSON).");
}

TEST(ExtractionPasses, Cleaning) {
  // No-break spaces become plain ones, the soft hyphen goes, and typographic quotes turn into
  // ASCII. The literal is split because b is a hex digit and would be read as part of the \xAD
  // escape.
  EXPECT_EQ(cleanResponseText("\xC2\xA0 a\xC2\xA0\xC2\xAD"
                              "b \xE2\x80\x98x\xE2\x80\x99 \xE2\x80\xB3 "),
            "a b 'x' \"");
  EXPECT_EQ(cleanResponseText("\xE2\x80\xA8\xE2\x81\xA0x\xEF\xBF\xB9"), "x");
  // Ill-formed bytes become U+FFFD instead of breaking the later passes.
  EXPECT_EQ(cleanResponseText("{\"a\": \"\xFF\"}"), "{\"a\": \"\xEF\xBF\xBD\"}");
}

TEST(ExtractionPasses, RepairRules) {
  EXPECT_EQ(removeTrailingCommas("[1, ] {\"a\": \",}\"}"), "[1] {\"a\": \"}\"}");
  // Only the backslash of \q inside the string is dropped; the one after the closing brace is
  // outside any string and stays.
  EXPECT_EQ(fixInvalidEscapes(R"({"a": "\q\n\u00e9\/"} \q)"), R"({"a": "q\n\u00e9\/"} \q)");
  EXPECT_EQ(fixInvalidEscapes("{\"a\": \"x\\"), "{\"a\": \"x");
  // The final line break is between tokens, where JSON allows it, so it stays raw.
  EXPECT_EQ(escapeControlCharacters("{\"a\": \"1\n2\t3\r\x01\"}\n"),
            "{\"a\": \"1\\n2\\t3\\r\\u0001\"}\n");
  EXPECT_EQ(escapeInteriorQuotes(R"({"a": "say "hi" now", "b": "x"})"),
            R"({"a": "say \"hi\" now", "b": "x"})");
  // Inside the string é becomes one escape and the emoji a surrogate pair, but a character right
  // after a backslash is left alone. Outside strings the é is removed.
  EXPECT_EQ(asciiOnlyJson("{\"a\": \"\xC3\xA9\xF0\x9F\x98\x80\\\xC3\xA9\"} \xC3\xA9"),
            "{\"a\": \"\\u00e9\\ud83d\\ude00\\\xC3\xA9\"} ");
}

TEST(ExtractionPasses, BracketProblems) {
  struct Row {
    const char* text;
    const char* error; // null: none
    std::size_t at;
  };
  // Brackets inside strings do not count, and an escaped quote does not end a string, which is why
  // the first and last rows have no problem.
  const Row rows[] = {
      {R"({"a": "}"})", nullptr, 0},
      {"}", "Unexpected '}' with no matching opener", 0},
      {"[1]]", "Unexpected ']' with no matching opener", 3},
      {"{[}", "Mismatched closer: found '}' but expected ']' to close '[' at 1", 2},
      {"[{]", "Mismatched closer: found ']' but expected '}' to close '{' at 1", 2},
      {"{\"a\": [1, {", "Unclosed '{' opened at position 10", 10},
      {R"(["\"]"])", nullptr, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    const auto p = findBracketProblem(r.text);
    if (!r.error) {
      EXPECT_FALSE(p);
      continue;
    }
    ASSERT_TRUE(p);
    EXPECT_EQ(p->error, r.error);
    // A byte offset, unlike the UTF-16 position in the diagnostics.
    EXPECT_EQ(p->byteOffset, r.at);
  }
}

TEST(ExtractionPasses, LargeBrokenAnswerIsHandledWithoutRecursionLimits) {
  // Deep nesting must neither crash the strict parser's caller nor the lenient reader.
  std::string deep(100000, '[');
  const Extraction x = extractJSONWithDiagnostics(deep);
  EXPECT_TRUE(x.result.is_null());
  // Well-formed but absurdly deep: refused before it is built, so nothing that prints or
  // compares it later can run out of stack.
  const Extraction y = extractJSONWithDiagnostics(std::string(5000, '[') + std::string(5000, ']'));
  EXPECT_TRUE(y.result.is_null());
  ASSERT_FALSE(y.diagnostics.errors.empty());
  EXPECT_EQ(y.diagnostics.errors.front().second, "too deeply nested at 1:514");
  const Extraction ok = extractJSONWithDiagnostics(std::string(500, '[') + std::string(500, ']'));
  EXPECT_TRUE(ok.result.is_array());
}

} // namespace
} // namespace folio::ai
