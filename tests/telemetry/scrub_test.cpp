#include "telemetry/scrub.h"
#include "telemetry/telemetry.h"

#include <gtest/gtest.h>

namespace folio::telemetry {
namespace {

using Json = nlohmann::json;

struct ScrubCase {
  const char* input;
  const char* expected;
};

TEST(ScrubPaths, UserFoldersLoseTheirNamesOnly) {
  const ScrubCase cases[] = {
      {"/Users/anna/Documents/Novel/project.json", "/Users/<user>/Documents/Novel/project.json"},
      // The name runs to the next separator, spaces and all.
      {"C:\\Users\\Anna Lee\\Book", "C:\\Users\\<user>\\Book"},
      {"d:\\Users\\Anna Lee\\Book\\ch 1.md", "d:\\Users\\<user>\\Book\\ch 1.md"},
      {"/home/anna lee/books/x.md", "/home/<user>/books/x.md"},
      {"/Users/Anna Lee/Books", "/Users/<user>/Books"},
      // Without a separator after it the segment ends at white space or punctuation.
      {"could not open /home/anna: denied", "could not open /home/<user>: denied"},
      {"at /home/anna", "at /home/<user>"},
      {"'/home/anna/a.md', '/Users/bo/b.md'", "'/home/<user>/a.md', '/Users/<user>/b.md'"},
      {"file:///home/anna/x.js:3:9", "file:///home/<user>/x.js:3:9"},
      // Nothing to cut: relative paths, empty segments, other folders.
      {"Users/anna/x", "Users/anna/x"},
      {"/home/ and /Users/", "/home/ and /Users/"},
      {"/home//x", "/home//x"},
      {"/opt/folioforge/bin", "/opt/folioforge/bin"},
      {"C:\\Program Files\\Folioforge", "C:\\Program Files\\Folioforge"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scrubPaths(c.input), c.expected) << c.input;
}

TEST(Scrubber, CredentialsLinksAndQuotedTextAreCut) {
  Scrubber scrubber;
  const ScrubCase cases[] = {
      {"Authorization failed for Bearer eyJhbGciOi.J9x-Y_z",
       "Authorization failed for Bearer <token>"},
      {"authorization: Basic YWxhZGRpbjpvcGVu", "authorization: Basic <redacted>"},
      {"x-api-key: s3cr3tvalue", "x-api-key: <redacted>"},
      // A provider's 401 echoes part of the key.
      {"Incorrect API key provided: sk-proj-abc1***********wxyz. You can find",
       "Incorrect API key provided: <key>. You can find"},
      {"Incorrect API key provided: abcd1234****wxyz.", "Incorrect API key provided: <key>."},
      {"used sk-ant-api03-AbCdEf123456 here", "used <key> here"},
      {"gemini AIzaSyA-1234567890abcdefgh failed", "gemini <key> failed"},
      {"groq gsk_ABCDEF1234567890", "groq <key>"},
      {"folioforge://auth/callback?access_token=abc&refresh_token=def&state=s",
       "folioforge://auth/callback"},
      {"GET https://api.example.com/v1/models?key=AIzaXYZ#frag done",
       "GET https://api.example.com/v1/models done"},
      {"sent token=abc123&x=1", "sent token=<redacted>&x=1"},
      {"Scene \"The Dark Night\" could not be saved", "Scene \"<text>\" could not be saved"},
      {"Chapter \xE2\x80\x9CMy Secret\xE2\x80\x9D failed",
       "Chapter \xE2\x80\x9C<text>\xE2\x80\x9D failed"},
      // Ordinary words that only look like the start of a credential stay.
      {"Unexpected token when parsing", "Unexpected token when parsing"},
      {"Basic layout failed", "Basic layout failed"},
      {"skipped sk- prefix", "skipped sk- prefix"},
      {"Cannot read properties of undefined (reading 'map')",
       "Cannot read properties of undefined (reading 'map')"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scrubber.scrub(c.input), c.expected) << c.input;
}

TEST(Scrubber, PersonalValuesGoFirstLongestFirst) {
  Scrubber scrubber;
  scrubber.setPersonalValues({
      {"/srv/people/anna", "~", false},
      {"/srv/people/anna/Books/Orchard", "<project>", false},
      {"Anna Lee", "<user>", true},
      {"alee", "<user>", true},
      {"The Orchard", "<title>", true},
      {"sk-plain-looking-secret", "<key>", false},
      // Too short to cut without wrecking other words.
      {"al", "<user>", true},
  });
  const ScrubCase cases[] = {
      {"/srv/people/anna/Books/Orchard/content/a.md", "<project>/content/a.md"},
      {"/srv/people/anna/.config/x", "~/.config/x"},
      {"by ANNA LEE, the author", "by <user>, the author"},
      {"login alee failed; aleex stays", "login <user> failed; aleex stays"},
      {"Exporting The Orchard: The Orchards stays", "Exporting <title>: The Orchards stays"},
      {"key=sk-plain-looking-secret", "key=<redacted>"},
      {"with sk-plain-looking-secret inside", "with <key> inside"},
      {"also always", "also always"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scrubber.scrub(c.input), c.expected) << c.input;
}

TEST(Scrubber, ScrubAllReachesEveryNestedString) {
  Scrubber scrubber;
  const Json in = {{"a", "/home/anna/x"},
                   {"list", {"/Users/bo/y", 3, {{"deep", "Bearer abcdef123"}}}},
                   {"n", 1.5}};
  const Json out = scrubber.scrubAll(in);
  EXPECT_EQ(out["a"], "/home/<user>/x");
  EXPECT_EQ(out["list"][0], "/Users/<user>/y");
  EXPECT_EQ(out["list"][1], 3);
  EXPECT_EQ(out["list"][2]["deep"], "Bearer <token>");
  EXPECT_EQ(out["n"], 1.5);
}

TEST(Allowlist, OnlyAllowedKeysSplitIntoTagsAndExtra) {
  Scrubber scrubber;
  const Json context = {{"sceneTitle", "The Dark Night"},
                        {"durationMs", 42},
                        {"feature", "export"},
                        {"action", "/home/anna/book"},
                        {"ok", false},
                        {"sceneIdSuffix", "scene-abcdef123456"},
                        {"errorCode", "io"},
                        {"view", Json::object({{"nested", "x"}})},
                        {"text", "Once upon a time"}};
  const SplitContext split = splitContext(context, scrubber);
  EXPECT_EQ(split.tags,
            (Json{{"feature", "export"}, {"action", "/home/<user>/book"}, {"errorCode", "io"}}));
  EXPECT_EQ(split.extra, (Json{{"durationMs", 42}, {"ok", false}, {"sceneIdSuffix", "123456"}}));

  // A title beside a duration: only the duration goes, as extra data.
  const SplitContext plain =
      splitContext(Json{{"sceneTitle", "Night"}, {"durationMs", 7}}, scrubber);
  EXPECT_TRUE(plain.tags.empty());
  EXPECT_EQ(plain.extra, (Json{{"durationMs", 7}}));
  EXPECT_EQ(allowedContextKeys().size(), 14u);
  EXPECT_FALSE(isTagKey("durationMs"));
  EXPECT_TRUE(isTagKey("sizeBucket"));
}

TEST(Breadcrumbs, NetworkCrumbsKeepSizesStatusMethodAndTheBareUrl) {
  Scrubber scrubber;
  const Json fetch = {{"category", "fetch"},
                      {"message", "POST /Users/anna/x"},
                      {"data",
                       {{"url", "https://api.example.com/v1/chat?key=secret"},
                        {"method", "POST"},
                        {"status_code", 401},
                        {"request_body_size", 120},
                        {"response_body_size", 40},
                        {"request_body", "the manuscript"},
                        {"headers", {{"x-api-key", "k"}}}}}};
  const Json out = filterBreadcrumb(fetch, scrubber);
  EXPECT_EQ(out["message"], "POST /Users/<user>/x");
  EXPECT_EQ(out["data"], (Json{{"url", "https://api.example.com/v1/chat"},
                               {"method", "POST"},
                               {"status_code", 401},
                               {"request_body_size", 120},
                               {"response_body_size", 40}}));

  const Json other = {{"category", "persistence"},
                      {"message", "save:\"Secret Title\""},
                      {"data", {{"action", "save"}, {"path", "/home/anna/b"}, {"ok", true}}}};
  const Json kept = filterBreadcrumb(other, scrubber);
  EXPECT_EQ(kept["message"], "save:\"<text>\"");
  EXPECT_EQ(kept["data"], (Json{{"action", "save"}, {"ok", true}}));
}

TEST(EventFilter, ScrubsEveryPlaceAReportCarriesText) {
  Scrubber scrubber;
  scrubber.setPersonalValues({{"Anna Lee", "<user>", true}});
  Json event = {{"event_id", "abc"},
                {"message", "Failed for Anna Lee"},
                {"user", {{"id", "anna"}}},
                {"server_name", "annas-laptop"},
                {"exception",
                 {{"values",
                   {{{"type", "Error"},
                     {"value", "ENOENT /home/anna/book/\"Title\".md"},
                     {"stacktrace",
                      {{"frames",
                        {{{"filename", "/home/anna/app/x.js?v=1"},
                          {"abs_path", "C:\\Users\\Anna Lee\\app\\x.js"},
                          {"function", "save"}}}}}}}}}}},
                {"tags", {{"feature", "export"}, {"title", "Secret"}}},
                {"extra", {{"durationMs", 3}, {"manuscript", "text"}}},
                {"breadcrumbs",
                 {{"values", {{{"category", "xhr"}, {"data", {{"url", "http://x/y?token=z"}}}}}}}}};
  const Json out = filterEvent(event, scrubber);
  EXPECT_EQ(out["message"], "Failed for <user>");
  EXPECT_FALSE(out.contains("user"));
  EXPECT_FALSE(out.contains("server_name"));
  const Json& ex = out["exception"]["values"][0];
  EXPECT_EQ(ex["value"], "ENOENT /home/<user>/book/\"<text>\".md");
  EXPECT_EQ(ex["stacktrace"]["frames"][0]["filename"], "/home/<user>/app/x.js");
  EXPECT_EQ(ex["stacktrace"]["frames"][0]["abs_path"], "C:\\Users\\<user>\\app\\x.js");
  EXPECT_EQ(out["tags"], (Json{{"feature", "export"}}));
  EXPECT_EQ(out["extra"], (Json{{"durationMs", 3}}));
  EXPECT_EQ(out["breadcrumbs"]["values"][0]["data"], (Json{{"url", "http://x/y"}}));
}

TEST(ParserMessages, KeepOnlyTheErrorNameAndPositions) {
  const ScrubCase cases[] = {
      {"SyntaxError: Unexpected token 'A', \"Anna Lee w\"... is not valid JSON at position 12",
       "SyntaxError at position 12"},
      {"JSON5: invalid character 'x' at line 3, column 9", "ParseError at line 3, column 9"},
      {"TypeError: Cannot read properties of undefined", "TypeError"},
      {"Expected ',' or '}' after property value in JSON at position 41 (line 2 column 7)",
       "ParseError at position 41, line 2, column 7"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parserMessageSummary(c.input), c.expected) << c.input;
}

TEST(Dsn, ParsesTheEnvelopeAddress) {
  auto dsn = parseDsn("https://abc123@o1.ingest.example.com/4501");
  ASSERT_TRUE(dsn);
  EXPECT_EQ(dsn->publicKey, "abc123");
  EXPECT_EQ(dsn->envelopeUrl, "https://o1.ingest.example.com/api/4501/envelope/");
  auto prefixed = parseDsn("http://key:secret@127.0.0.1:9000/reports/7/");
  ASSERT_TRUE(prefixed);
  EXPECT_EQ(prefixed->publicKey, "key");
  EXPECT_EQ(prefixed->envelopeUrl, "http://127.0.0.1:9000/reports/api/7/envelope/");
  for (const char* bad :
       {"", "not a dsn", "https://example.com/1", "ftp://k@h/1", "https://k@h/", "https://@h/1"})
    EXPECT_FALSE(parseDsn(bad)) << bad;
}

TEST(CrashFile, SignalAndFramesAreRead) {
  const std::string text = "signal 11 SIGSEGV\n"
                           "/home/anna lee/bin/folioforge(_ZN5folio3fooEv+0x1c) [0x55d0c0ffee00]\n"
                           "/lib/x86_64-linux-gnu/libc.so.6(+0x29d90) [0x7f0000000d90]\n"
                           "garbage line\n";
  auto report = reportFromCrashFile(text);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->type, "SIGSEGV");
  EXPECT_FALSE(report->handled);
  ASSERT_EQ(report->frames.size(), 2u);
  EXPECT_EQ(report->frames[0]["function"], "_ZN5folio3fooEv");
  EXPECT_EQ(report->frames[0]["package"], "/home/anna lee/bin/folioforge");
  EXPECT_EQ(report->frames[1]["function"], "?");
  EXPECT_EQ(report->context["feature"], "crash");
  EXPECT_FALSE(reportFromCrashFile("not a crash report"));
}

TEST(PageStacks, BothStackDialectsGiveFrames) {
  const Json chrome =
      framesFromPageStack("TypeError: x is undefined\n"
                          "    at save (http://127.0.0.1:5173/assets/index.js?v=3:10:20)\n"
                          "    at http://127.0.0.1:5173/assets/vendor.js:1:2\n");
  ASSERT_EQ(chrome.size(), 2u);
  EXPECT_EQ(chrome[0]["function"], "save");
  EXPECT_EQ(chrome[0]["filename"], "http://127.0.0.1:5173/assets/index.js?v=3");
  EXPECT_EQ(chrome[0]["lineno"], 10);
  EXPECT_EQ(chrome[1]["function"], "?");
  EXPECT_EQ(chrome[1]["colno"], 2);
  const Json gecko = framesFromPageStack("render@app://folioforge/assets/index.js:5:6");
  ASSERT_EQ(gecko.size(), 1u);
  EXPECT_EQ(gecko[0]["function"], "render");
}

} // namespace
} // namespace folio::telemetry
