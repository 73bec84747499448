/*
 * Tests how structured AI answers are checked and how failures are recorded. The schema tests call
 * the checks directly on JSON values and compare the exact message, since the wording names the
 * field at fault. The log tests write through AnalysisLog into a temporary project and read the
 * lines back from disk. The validator tests join the two: raw text goes in, and checked data or
 * one error comes out, with a log line and a telemetry event for an unreadable answer. The warning
 * sink is shared by the whole process, so a test that sets it has to reset it to null.
 */
#include "ai/analysis_log.h"
#include "ai/extraction.h"
#include "ai/schemas.h"
#include "ai/schemas_validator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace folio::ai {
namespace {

using OJson = nlohmann::ordered_json;

TEST(ResponseSchemas, AllElevenUseOnlyTheAllowedKeywords) {
  const auto schemas = allResponseSchemas();
  EXPECT_EQ(schemas.size(), 11u);
  for (const auto& s : schemas) {
    // Adds the schema's name to a failure, which would otherwise not tell which pass of the loop
    // it came from.
    SCOPED_TRACE(std::string(s.name));
    EXPECT_EQ(schemaKeywordProblem(s.schema), std::nullopt);
    EXPECT_EQ(s.schema["type"], "object");
  }
  // Two bad schemas show that the check can fail: one has a keyword outside the allowed set, the
  // other an object that doesn't state additionalProperties. The message gives the path down from
  // the root, called "schema".
  EXPECT_EQ(schemaKeywordProblem(OJson::parse(R"({"type": "object", "properties": {
              "a": {"type": "string", "pattern": "x"}}, "additionalProperties": false})")),
            "schema.properties.a: keyword \"pattern\" is not allowed");
  EXPECT_EQ(schemaKeywordProblem(OJson::parse(R"({"type": "object", "properties": {}})")),
            "schema: an object without additionalProperties");
}

TEST(ResponseSchemas, FirstProblemInSchemaOrder) {
  const OJson& m2 = M2_SCENE_ANALYSIS_SCHEMA();
  // A valid answer that the cases below damage one at a time. continuity_facts holds both accepted
  // forms, a plain string and an object. The field "extra" is not in the schema: the check lets it
  // pass, and keepSchemaFields drops it.
  OJson good = OJson::parse(R"({"synopsis": "s", "characters_present": ["A"],
      "pov_character": null, "scene_purpose": [], "tension_level": 4, "narrative_beats": [],
      "continuity_facts": ["x", {"detail": "d", "category": "c"}], "inferred_location": null,
      "inferred_date": "May", "inferred_timeline_position": null, "extra": 1})");
  EXPECT_EQ(firstSchemaProblem(good, m2), std::nullopt);
  EXPECT_EQ(keepSchemaFields(good, m2).contains("extra"), false);

  struct Row {
    const char* patch; // merged into `good`
    const char* message;
  };
  // Only one problem is reported per answer. The last row has two, and synopsis wins because it
  // comes first in the schema. Array positions in the messages count from 0.
  const Row rows[] = {
      {R"({"tension_level": 11})", "\"tension_level\" must be an integer between 1 and 10."},
      {R"({"tension_level": 2.5})", "\"tension_level\" must be an integer between 1 and 10."},
      {R"({"pov_character": 3})", "\"pov_character\" must be a string or null."},
      {R"({"characters_present": ["A", 2]})", "\"characters_present[1]\" must be a string."},
      {R"({"continuity_facts": [{"category": "c"}]})",
       "\"continuity_facts[0]\" has an unexpected shape."},
      {R"({"synopsis": 1, "tension_level": 0})", "\"synopsis\" must be a string."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.patch);
    // A fresh copy for each row, so that patches don't add up.
    OJson v = good;
    // A merge patch replaces an array as a whole, and a null in it deletes the key, so a row can't
    // be used to set a field to null.
    v.merge_patch(OJson::parse(r.patch));
    EXPECT_EQ(firstSchemaProblem(v, m2), r.message);
  }
  // Presence is checked for every field before any type.
  OJson v = good;
  // synopsis has a wrong type and comes earlier, yet the missing inferred_date is what gets
  // reported.
  v["synopsis"] = 1;
  v.erase("inferred_date");
  EXPECT_EQ(firstSchemaProblem(v, m2), "Missing required field: \"inferred_date\".");
  EXPECT_EQ(firstSchemaProblem(OJson::array(), m2), "Response is not a JSON object.");

  const OJson conflict = OJson::parse(R"({"conflicts": [{"description": "d",
      "category": "timeline", "chapterIndices": [1], "evidence": ["e"], "confidence": "high"}]})");
  EXPECT_EQ(firstSchemaProblem(conflict, CONTINUITY_VERIFICATION_SCHEMA()),
            "\"conflicts[0].chapterIndices\" must have at least 2 items.");
  const OJson pacing = OJson::parse(R"({"pacing": "quick"})");
  // The keys of character_tracking are names chosen by the model, so the schema can't list them.
  // Each entry is still checked, and the name becomes part of the path in the message.
  OJson m3 = OJson::parse(R"({"synopsis": null, "arc_summary": null, "tension_curve": [],
      "pacing": null, "continuity_facts": [], "character_tracking": {"Ann": {"role": "lead",
      "arc_contribution": "grows"}}, "narrative_voice": null, "tone": [],
      "pacing_classification": null, "style_consistency": null, "anomalies": [],
      "chapter_style_summary": null})");
  EXPECT_EQ(firstSchemaProblem(m3, M3_CHAPTER_ANALYSIS_SCHEMA()), std::nullopt);
  m3.merge_patch(pacing);
  EXPECT_EQ(firstSchemaProblem(m3, M3_CHAPTER_ANALYSIS_SCHEMA()),
            "\"pacing\" must be one of \"slow\", \"moderate\", \"fast\", \"variable\" or null.");
  // Repaired first, because the bad pacing value would otherwise be reported ahead of the problem
  // in character_tracking.
  m3["pacing"] = "fast";
  m3["character_tracking"]["Bo"] = OJson{{"role", "x"}};
  EXPECT_EQ(firstSchemaProblem(m3, M3_CHAPTER_ANALYSIS_SCHEMA()),
            "Missing required field: \"character_tracking.Bo.arc_contribution\".");
}

// Gives a test a project folder of its own on disk and removes it afterwards.
class TempProject : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs out of each other's folder.
    dir = std::filesystem::temp_directory_path() /
          ("ff-ai-log-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id may have left behind.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "reference");
    // canonical() fails on a path that doesn't exist, so it has to come after the folders are
    // made. It resolves links, for instance where the temporary directory is itself one.
    dir = std::filesystem::canonical(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A missing log file gives an empty list. Blank lines are kept as empty strings, so a count also
  // notices those.
  std::vector<std::string> logLines() const {
    std::ifstream in(dir / "reference" / "analysis-log.jsonl");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
      lines.push_back(l);
    return lines;
  }
  std::filesystem::path dir;
};

// captureWarning is a plain function without captures and finds the test's vector through this
// pointer. While it is null, warnings are dropped.
std::vector<std::string>* gWarnings = nullptr;
void captureWarning(std::string_view text) {
  if (gWarnings)
    gWarnings->emplace_back(text);
}

using AnalysisLogTest = TempProject;

TEST_F(AnalysisLogTest, LinesCarryTheFixedFieldsThenTheDetail) {
  // A fixed clock makes the line predictable; the last three digits, 123, come back as the
  // milliseconds of "ts".
  AnalysisLog log({}, [] { return model::TimePoint(std::chrono::milliseconds(1767225600123)); });
  log.setProject(dir);
  // The detail has a "message" of its own, which replaces "request.error" but keeps its place in
  // the line. The order of the keys can be compared as text because ordered_json keeps them as
  // inserted.
  log.logAnalysisEvent("error", "AIRequestRouter", "request.error",
                       OJson{{"message", "HTTP 500"}, {"attempt", 2}});
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], R"({"ts":"2026-01-01T00:00:00.123Z","level":"error",)"
                      R"("source":"AIRequestRouter","message":"HTTP 500","attempt":2})");
}

TEST_F(AnalysisLogTest, KeepsTheNewest500AndSkipsBlankLines) {
  {
    // The inner block closes the stream, so the lines are on disk before the log reads the file.
    std::ofstream out(dir / "reference" / "analysis-log.jsonl");
    for (int i = 0; i < 500; ++i)
      out << "{\"n\":" << i << "}\n\n";
  }
  AnalysisLog log;
  log.setProject(dir);
  log.logAnalysisEvent("info", "test", "501st");
  const auto lines = logLines();
  // 500 old entries and one new make 501, so the oldest, n = 0, goes and n = 1 comes first. The
  // blank lines don't count towards the 500 and are gone afterwards.
  ASSERT_EQ(lines.size(), 500u);
  EXPECT_EQ(lines.front(), "{\"n\":1}");
  EXPECT_NE(lines.back().find("\"message\":\"501st\""), std::string::npos);
}

TEST_F(AnalysisLogTest, ConcurrentAppendsAreAllKeptThroughTheSaveQueue) {
  std::mutex saveLock;
  int queued = 0;
  // Stands in for the save queue: it runs each task at once on the calling thread, but under a
  // lock, so one write ends before the next begins. The lock also protects the counter.
  AnalysisLog log([&](const std::function<void()>& task) {
    std::lock_guard lock(saveLock);
    ++queued;
    task();
  });
  log.setProject(dir);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i)
        log.logAnalysisEvent("info", "t" + std::to_string(t), std::to_string(i));
    });
  for (auto& th : threads)
    th.join();
  // 8 threads with 10 events each make 80 tasks, one per event. The threads are joined first, so
  // the counter can be read without the lock.
  EXPECT_EQ(queued, 80);
  const auto lines = logLines();
  EXPECT_EQ(lines.size(), 80u);
  // Each writer's own lines stay in call order.
  for (int t = 0; t < 8; ++t) {
    // The next number expected from this writer. Lines of other writers may stand in between, but
    // its own must run from 0 to 9 without a gap.
    int next = 0;
    for (const auto& l : lines) {
      const OJson j = OJson::parse(l);
      if (j["source"] == "t" + std::to_string(t)) {
        EXPECT_EQ(j["message"], std::to_string(next++));
      }
    }
    EXPECT_EQ(next, 10);
  }
}

TEST_F(AnalysisLogTest, NoProjectOnlyWarns) {
  std::vector<std::string> warnings;
  gWarnings = &warnings;
  setAIWarningSink(&captureWarning);
  AnalysisLog log;
  log.logAnalysisEvent("info", "x", "y");
  // Both are reset before the assertions, since a failed ASSERT leaves the test at once and
  // gWarnings would then point at a vector that is gone.
  setAIWarningSink(nullptr);
  gWarnings = nullptr;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "[analysisLogger] No projectHandle \u2014 skipping log write");
}

// Keeps tracked events for the test to look at and ignores the other two kinds of report. The name
// is copied into a string because a string_view doesn't own its text.
class RecordingSink final : public platform::TelemetrySink {
public:
  void trackEvent(std::string_view name, const nlohmann::json& properties) override {
    events.emplace_back(std::string(name), properties);
  }
  void reportPersistence(std::string_view, std::string_view, const nlohmann::json&) override {}
  void captureError(std::string_view, const nlohmann::json&) override {}
  std::vector<std::pair<std::string, nlohmann::json>> events;
};

using ValidatorTest = TempProject;

TEST_F(ValidatorTest, UnreadableAnswerIsLoggedAndReportedWithoutItsText) {
  setAIWarningSink([](std::string_view) {});
  AnalysisLog log;
  log.setProject(dir);
  RecordingSink sink;
  const ValidatorConfig config{"M2", "M2", &M2_SCENE_ANALYSIS_SCHEMA(), {}};
  // The JSON breaks off inside a string, so no object can be extracted. The names in it are there
  // to be searched for in the telemetry event.
  const std::string answer = "I refuse, Secret Name: {\"synopsis\": \"Elena Vance";
  const ValidatorResult r =
      validateStructuredResponse(answer, config, {"model-x", "anthropic", &log, &sink});
  setAIWarningSink(nullptr);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Failed to extract JSON from response.");
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  const OJson entry = OJson::parse(lines[0]);
  EXPECT_EQ(entry["source"], "M2Validator");
  EXPECT_EQ(entry["message"], "Failed to extract JSON from response");
  EXPECT_EQ(entry["responseLength"], answer.size());
  // The project's own log does keep the end of the answer, which for one this short is the whole
  // text.
  EXPECT_EQ(entry["responseTail"], answer);

  ASSERT_EQ(sink.events.size(), 1u);
  const auto& [name, props] = sink.events[0];
  EXPECT_EQ(name, "analysis_error");
  EXPECT_EQ(props["validator"], "M2");
  EXPECT_EQ(props["model"], "model-x");
  EXPECT_EQ(props["app_version"], "0.1.0");
  EXPECT_TRUE(props.contains("strategies_tried"));
  EXPECT_TRUE(props["errors"].contains("direct"));
  // The event is searched as one text, so that a name hidden in a nested value, such as a parser
  // message under "errors", is found as well.
  const std::string dumped = props.dump();
  EXPECT_EQ(dumped.find("Elena"), std::string::npos) << dumped;
  EXPECT_EQ(dumped.find("Secret"), std::string::npos) << dumped;
}

TEST(Validator, ObjectChecksAndNormalisation) {
  const ValidatorConfig config{"blurb", "Blurb", &BLURB_GENERATION_SCHEMA(), {}};
  EXPECT_EQ(validateStructuredResponse("[1]", config).error, "Response is not a JSON object.");
  EXPECT_EQ(validateStructuredResponse(R"({"back_cover": "b", "tagline": "t"})", config).error,
            "Missing required field: \"retailer_description\".");
  EXPECT_EQ(validateStructuredResponse(
                R"({"back_cover": "", "retailer_description": "r", "tagline": "t"})", config)
                .error,
            "\"back_cover\" must be a non-empty string.");
  // A code fence, a trailing comma and an unknown field are tolerated together. The result holds
  // only the schema's fields, so "note" is gone.
  const auto ok = validateStructuredResponse(
      "```json\n{\"back_cover\": \"b\", \"retailer_description\": \"r\", \"tagline\": \"t\", "
      "\"note\": 1,}\n```",
      config);
  ASSERT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(ok.data, (OJson{{"back_cover", "b"}, {"retailer_description", "r"}, {"tagline", "t"}}));

  ValidatorConfig coerced = config;
  // The hook returns a message to reject the answer or nullopt to accept it. It reads tagline as a
  // string without looking first, so it relies on the schema check having passed. "too long" has 8
  // characters, more than the 5 allowed here.
  coerced.normalize = [](OJson& data) -> std::optional<std::string> {
    if (data["tagline"].get<std::string>().size() > 5)
      return "\"tagline\" is too long.";
    return std::nullopt;
  };
  EXPECT_EQ(
      validateStructuredResponse(
          R"({"back_cover": "b", "retailer_description": "r", "tagline": "too long"})", coerced)
          .error,
      "\"tagline\" is too long.");
}

// A parser's message can quote the answer, here 'Elena', so only the kind of error and its
// position are kept. A message without the library's error id gets the plain name "parse_error".
TEST(Validator, ParserMessagesLoseTheQuotedText) {
  EXPECT_EQ(parserMessageWithoutText("[json.exception.parse_error.101] parse error at line 1, "
                                     "column 5: syntax error while parsing value - invalid "
                                     "literal; last read: 'Elena'"),
            "parse_error.101 at line 1, column 5");
  EXPECT_EQ(parserMessageWithoutText("invalid character 'E' at 3:9"), "parse_error at 3:9");
}

} // namespace
} // namespace folio::ai
