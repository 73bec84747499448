/*
 * Pins the mapping from AI failures to categories and user-facing sentences, and the building and
 * classification of rewrite errors. friendlyError also emits a console warning, which is caught by
 * installing captureWarning as the sink; it appends to whatever vector gWarnings points at, so the
 * test that reads warnings sets both before its calls and clears both afterwards.
 */
#include "ai/errors.h"
#include "ai/extraction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folio::ai {
namespace {

std::vector<std::string>* gWarnings = nullptr;
// Copies the text, since a string_view does not own the characters it points to.
void captureWarning(std::string_view text) {
  if (gWarnings)
    gWarnings->emplace_back(text);
}

TEST(FriendlyError, ClassifiesByCodeFirstThenByText) {
  struct Row {
    const char* code;
    const char* message;
    const char* category;
  };
  // A known code settles the category whatever the text says: cancelled stays default although its
  // message mentions a timeout. An empty or unknown code leaves the choice to the text, so
  // some_other_code with HTTP 429 becomes rate_limit.
  const Row rows[] = {
      {"timeout", "network unreachable", "timeout"},
      {"network_error", "", "network"},
      {"cancelled", "Request timed out", "default"},
      {"rate_limited", "", "rate_limit"},
      {"invalid_response", "", "parse"},
      {"unauthorized", "", "auth"},
      {"", "Unexpected token < in JSON at position 0", "parse"},
      {"", "Request timed out after 60s", "timeout"},
      {"some_other_code", "HTTP 429 Too Many Requests", "rate_limit"},
      {"", "Rate-limit exceeded", "rate_limit"},
      {"", "TypeError: fetch failed", "network"},
      {"", "Character does not appear in any scene", "not_found"},
      {"", "Elena is not present in any analyzed scene", "not_found"},
      {"", "No scene content available", "content"},
      {"", "Analysis already running", "concurrent"},
      {"", "Invalid API key", "auth"},
      {"", "HTTP 403", "auth"},
      {"", "Something odd", "default"},
      {"", "", "default"},
      // A line break ends what "." may stand for.
      {"", "rate\nlimit", "default"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.message);
    EXPECT_EQ(classifyAIError(Error{r.code, r.message, {}}), r.category);
  }
  EXPECT_EQ(classifyAIError(std::string_view("ECONNREFUSED 127.0.0.1")), "network");
}

TEST(FriendlyError, SentencesPerOperationAndConsoleLine) {
  std::vector<std::string> warnings;
  gWarnings = &warnings;
  setAIWarningSink(&captureWarning);
  EXPECT_EQ(friendlyError(Error{"timeout", "network blip", {}}, "chapter_analysis"),
            "This chapter took too long to analyze. Try again \u2014 longer chapters may need a "
            "moment.");
  // Without an operation the scene wording is used, and the warning is labelled scene_analysis.
  EXPECT_EQ(friendlyError(std::string_view("Scene has too little content to analyze.")),
            "This scene does not have enough content to analyze yet.");
  EXPECT_EQ(friendlyError(std::string_view("not found"), "character_analysis"),
            "This character was not found in any analyzed scenes. Run scene analysis first, then "
            "try again.");
  // An unknown operation borrows the scene wording too, but the warning keeps the name it was
  // given.
  EXPECT_EQ(friendlyError(Error{"", "weird", {}}, "unknown_type"),
            "Something went wrong analyzing this scene. Try again.");
  EXPECT_EQ(friendlyError(Error{"auth_error", "", {}}, "chapter_analysis"),
            "Your API key appears to be invalid or expired. Check your key in Settings.");
  // Cleared before the ASSERT below, which can leave the function early and would keep gWarnings
  // pointing at a destroyed local.
  setAIWarningSink(nullptr);
  gWarnings = nullptr;
  ASSERT_EQ(warnings.size(), 5u);
  // An Error puts its code in brackets before the message, or no-code when it is empty; plain
  // text, as in the next line, has no such part.
  EXPECT_EQ(warnings[0], "[AI:chapter_analysis:timeout] [timeout] network blip");
  EXPECT_EQ(warnings[1], "[AI:scene_analysis:content] Scene has too little content to analyze.");
  EXPECT_EQ(warnings[3], "[AI:unknown_type:default] [no-code] weird");
}

TEST(RewriteErrors, BuildAndClassify) {
  EXPECT_FALSE(buildRewriteError("bogus"));
  const auto e = buildRewriteError("voice");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->description, "An error occurred in the Rewrite Engine");
  EXPECT_EQ(e->cause, "unknown");
  const auto f = buildRewriteError("meaning", {"Changed the plot", "model", {"a"}, {"b", "c"}});
  ASSERT_TRUE(f);
  // Comparing the dumped text fixes the order of the keys as well as their values.
  EXPECT_EQ(f->toJson().dump(),
            R"({"errorType":"meaning","description":"Changed the plot","cause":"model",)"
            R"("requiredConditions":["a"],"safeNextSteps":["b","c"]})");
  EXPECT_EQ(rewriteErrorTypes().size(), 9u);
  EXPECT_EQ(rewriteErrorComponentOrder().front(), "errorType");

  using J = nlohmann::json;
  EXPECT_FALSE(classifyRewriteError(J("hallucination")));
  EXPECT_FALSE(classifyRewriteError(J::object()));
  EXPECT_FALSE(classifyRewriteError(J{{"hallucination", false}}));
  EXPECT_EQ(classifyRewriteError(J{{"unsafeOutput", true}}), "safety");
  // The first matching pair in the fixed order wins, whatever the record's order.
  EXPECT_EQ(classifyRewriteError(J{{"unclearIntent", true}, {"missingSection", true}}),
            "structural");
  // The number 1 counts as set, just as true does.
  EXPECT_EQ(classifyRewriteError(J{{"incompleteContext", 1}}), "missing_input");
  EXPECT_EQ(classifyRewriteError(nlohmann::ordered_json{{"styleInconsistency", true}}), "voice");
}

} // namespace
} // namespace folio::ai
