/*
 * Drives the AI request router against a scripted mock server and checks what is sent, what comes
 * back and what is logged. A test picks a provider with use(), queues replies with mock_.script(),
 * calls send(), then reads mock_.requests(), timers_.waits() and logOf(). Once the queued replies
 * run out, the mock gives a default success, "Mock answer.", so a retry nobody scripted still gets
 * a good answer. Requests and waits pile up within a test, so later counts and indices include
 * earlier sends; mock_.clear() resets the requests but not the waits. EveryService repeats its
 * tests for each service, while the RouterTest cases pin down the rules of single services and
 * models.
 */
#include "router_fixture.h"

#include "ai/providers/openai_compatible.h"

#include <gmock/gmock.h>

#include <netinet/in.h>

using namespace folio;
using namespace folio::ai;
using namespace folio::ai::testing;
using folio::mock::Json;
using folio::mock::Reply;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// One row of the parameter table. The provider id selects the service in use(), in mock_.script()
// and in the body builders below, so the same spelling has to work in those places.
struct Service {
  std::string provider;
  std::string model;
};

std::string PrintToString(const Service& s) { return s.provider; }

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. A new row brings the whole EveryService suite with it; the helpers below treat an
// id they don't know as an OpenAI-style service.
const std::vector<Service>& services() {
  static const std::vector<Service> list = {
      {"anthropic", "claude-sonnet-4-6"},
      {"google", "gemini-2.0-flash"},
      {"openai", "gpt-4o"},
      {"groq", "llama-3.3-70b-versatile"},
      {"mistral", "mistral-large-latest"},
      {"openrouter", "anthropic/claude-sonnet-4-6"},
      {"together", "meta-llama/Llama-3.3-70B-Instruct-Turbo"},
      {"custom", "local-model"},
  };
  return list;
}

/// The service's documented error body.
Json errorBody(const std::string& provider, int status, const std::string& message) {
  // Anthropic and Google have shapes of their own; the other services share the OpenAI one. Only
  // Google's body repeats the HTTP status, as "code".
  if (provider == "anthropic")
    return {{"type", "error"}, {"error", {{"type", "api_error"}, {"message", message}}}};
  // The status text stays "UNAVAILABLE" even for a 401 or 429 body. The tests that expect
  // auth_error or rate_limit from such a body therefore also show that this text doesn't decide
  // the error code.
  if (provider == "google")
    return {{"error", {{"code", status}, {"message", message}, {"status", "UNAVAILABLE"}}}};
  return {{"error", {{"message", message}, {"type", "server_error"}, {"param", nullptr}}}};
}

/// A success whose stop says the answer hit the token limit.
Json lengthStop(const std::string& provider) {
  // The last argument is the stop reason in the service's own spelling. The router has to turn the
  // three spellings into the one code "truncated".
  if (provider == "anthropic")
    return mock::successBody(provider, "Half an ans", 5, 9, "max_tokens");
  if (provider == "google")
    return mock::successBody(provider, "Half an ans", 5, 9, "MAX_TOKENS");
  return mock::successBody(provider, "Half an ans", 5, 9, "length");
}

// Builds an answer the model declined to give: a stop reason for Anthropic, a blocked prompt
// without any candidate for Google, and a separate refusal text for the others. The test sends it
// with status 200, so the router can only learn of the refusal from the body.
Json refusal(const std::string& provider) {
  if (provider == "anthropic")
    return mock::successBody(provider, "", 5, 1, "refusal");
  if (provider == "google")
    return {{"promptFeedback", {{"blockReason", "SAFETY"}}}};
  Json body = mock::successBody(provider, "", 5, 1);
  // Null content must not pass for a malformed answer: the expected code is "refused", whereas
  // "invalid_response" would be retried.
  body["choices"][0]["message"]["content"] = nullptr;
  body["choices"][0]["message"]["refusal"] = "I can't help with that.";
  return body;
}

// Finds a loopback port with nothing behind it. The system picks a free port at bind, getsockname
// tells which one, and closing the socket gives it up again. The socket never listens, so
// connecting to the returned port is refused rather than left hanging.
int closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // sin_port keeps the zero from the braces, which asks bind for any free port. The address has to
  // be in network byte order, hence htonl.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // getsockname reads this as the size of the buffer and writes back the size it used, so it must
  // be set before the call.
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

} // namespace

// Runs each TEST_P body once per row of services(), with the provider already chosen when the body
// starts. Where services differ on the wire, the test branches on provider().
class EveryService : public RouterTest, public ::testing::WithParamInterface<Service> {
protected:
  // Only use() is called here, not RouterTest::SetUp(), so set-up code placed there would not run
  // for these tests.
  void SetUp() override { use(GetParam().provider, GetParam().model); }
  const std::string& provider() const { return GetParam().provider; }
};

// The plain success path: one request, no retry, the answer's text and token counts handed back,
// and one start and one ok entry in the log.
TEST_P(EveryService, AnswersTextAndUsageFromOneRequestOfTheDocumentedShape) {
  mock_.script(provider(),
               {Reply::json(200, mock::successBody(provider(), "Short answer.", 21, 4))});
  AIResult result = send();
  ASSERT_TRUE(result.ok) << result.error->message;
  EXPECT_EQ(result.data, "Short answer.");
  EXPECT_EQ(result.usage.inputTokens, 21);
  EXPECT_EQ(result.usage.outputTokens, 4);
  auto requests = mock_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_THAT(requests[0].shapeErrors, ::testing::IsEmpty());
  // Must equal the key that use() stores when a test passes none. Its last four characters, WXYZ,
  // are what the rejected-key test looks for in the log.
  const std::string key = "sk-test-key-0123456789abcdefWXYZ";
  // Anthropic and Google each take the bare key in a header of their own; the rest expect it as a
  // bearer token.
  if (provider() == "anthropic")
    EXPECT_EQ(requests[0].header("x-api-key"), key);
  else if (provider() == "google")
    EXPECT_EQ(requests[0].header("x-goog-api-key"), key);
  else
    EXPECT_EQ(requests[0].header("authorization"), "Bearer " + key);
  // The prompts sit in different fields from service to service, so the raw body is searched
  // instead of a fixed path.
  EXPECT_THAT(requests[0].rawBody, HasSubstr("Hello there."));
  EXPECT_THAT(requests[0].rawBody, HasSubstr("You are terse."));
  ASSERT_EQ(logOf("request.start").size(), 1u);
  ASSERT_EQ(logOf("request.ok").size(), 1u);
  EXPECT_EQ(logOf("request.ok")[0].details["outputTokens"], 4);
  EXPECT_THAT(allLogText(), Not(HasSubstr(key)));
}

// Sends the same text first as a whole body and then as a stream. The caller must not be able to
// tell the two results apart, token counts included.
TEST_P(EveryService, AStreamedAnswerEqualsTheWholeOne) {
  const std::string text = "A longer answer, streamed in several pieces to the caller.";
  mock_.script(provider(), {Reply::json(200, mock::successBody(provider(), text, 30, 12))});
  AIResult whole = send();
  ASSERT_TRUE(whole.ok) << whole.error->message;

  Reply streamed;
  streamed.sse = mock::successStream(provider(), text, 30, 12, 4, 5);
  mock_.script(provider(), {streamed});
  std::vector<std::string> progress;
  RequestOptions options;
  // Setting onText is what turns streaming on. The callback gets the whole text so far and not
  // just the new piece, which is why the last call has to equal the full answer.
  options.onText = [&](const std::string& soFar) { progress.push_back(soFar); };
  AIResult stream = send(options);
  ASSERT_TRUE(stream.ok) << stream.error->message;
  EXPECT_EQ(stream.data, whole.data);
  EXPECT_EQ(stream.usage.inputTokens, whole.usage.inputTokens);
  EXPECT_EQ(stream.usage.outputTokens, whole.usage.outputTokens);
  // Two calls are enough to show that the text arrived in steps. The exact number is left open.
  ASSERT_GE(progress.size(), 2u) << ::testing::PrintToString(progress);
  EXPECT_EQ(progress.back(), text);
  auto requests = mock_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_THAT(requests[1].shapeErrors, ::testing::IsEmpty());
  // Google chooses streaming through the request address, the other services through a field in
  // the body.
  if (provider() == "google")
    EXPECT_THAT(requests[1].target, HasSubstr(":streamGenerateContent?alt=sse"));
  else
    EXPECT_EQ(requests[1].body["stream"], true);
}

// A stream that ends without its closing event counts as cut off, even though the text so far is
// readable. It isn't retried, as the single request shows, unlike the stall in the next test.
TEST_P(EveryService, AStreamWithoutItsFinalEventIsTruncated) {
  Reply cut;
  cut.sse = mock::successStream(provider(), "Cut off answer", 5, 5, 3, 0, false);
  mock_.script(provider(), {cut});
  RequestOptions options;
  // The text is not needed here, but without a callback the request would not be streamed.
  options.onText = [](const std::string&) {};
  AIResult result = send(options);
  ASSERT_FALSE(result.ok);
  EXPECT_EQ(result.error->code, "truncated");
  EXPECT_EQ(result.error->message,
            "The answer was cut off before it finished; nothing was changed.");
  EXPECT_EQ(mock_.count(), 1u);
}

TEST_P(EveryService, AStreamThatStallsMidwayTimesOutAndTheRetryStartsTheTextAgain) {
  Reply stalling;
  stalling.sse = mock::successStream(provider(), "Partial words that never finish", 5, 5, 3);
  // The second event is held back for 5000 ms against a limit of 300 ms, so the first attempt has
  // begun to stream when it times out. Only this one reply is scripted, so the retry gets the
  // default answer.
  stalling.sse->at(1).delayMs = 5000;
  mock_.script(provider(), {stalling});
  std::vector<std::string> progress;
  RequestOptions options;
  options.timeoutMs = 300;
  options.onText = [&](const std::string& soFar) { progress.push_back(soFar); };
  AIResult result = send(options);
  ASSERT_TRUE(result.ok) << result.error->message;
  EXPECT_EQ(result.data, "Mock answer.");
  ASSERT_FALSE(progress.empty());
  // The last progress text is the retry's answer alone. Had the first attempt's text been kept, it
  // would still stand in front of it.
  EXPECT_EQ(progress.back(), "Mock answer.");
  EXPECT_EQ(logOf("request.error").at(0).details["code"], "timeout");
  EXPECT_EQ(mock_.count(), 2u);
}

// The caller gets a fixed message in place of the service's own, since that text can carry pieces
// of the key.
TEST_P(EveryService, ARejectedKeyIsNotRetriedAndNeverQuoted) {
  // OpenAI's 401 text quotes the key's first and last characters.
  mock_.script(provider(),
               {Reply::json(401, errorBody(provider(), 401,
                                           "Incorrect API key provided: sk-test-****WXYZ. You "
                                           "can find your API key at the dashboard."))});
  AIResult result = send();
  ASSERT_FALSE(result.ok);
  EXPECT_EQ(result.error->code, "auth_error");
  EXPECT_EQ(result.error->message, "Invalid API key or insufficient permissions.");
  EXPECT_FALSE(result.error->retryable);
  EXPECT_EQ(mock_.count(), 1u);
  const std::string log = allLogText();
  // Without this check the two below would also pass on an empty log.
  EXPECT_THAT(log, HasSubstr("request.error"));
  EXPECT_THAT(log, Not(HasSubstr("WXYZ")));
  EXPECT_THAT(log, Not(HasSubstr("sk-test-****")));
}

// Attempts count from 0, so three requests have two waits between them. The third reply succeeds,
// which shows that a rate limit uses up attempts but doesn't end the call.
TEST_P(EveryService, RateLimitsWaitThePauseOrWhatTheServiceAsksUpToThirtySeconds) {
  mock_.script(
      provider(),
      {Reply::json(429, errorBody(provider(), 429, "slow down")).header("Retry-After", "2"),
       Reply::json(429, errorBody(provider(), 429, "slow down")),
       Reply::json(200, mock::successBody(provider(), "Finally."))});
  AIResult result = send();
  ASSERT_TRUE(result.ok) << result.error->message;
  EXPECT_EQ(result.data, "Finally.");
  EXPECT_EQ(mock_.count(), 3u);
  // Before attempt 1 the pause is 500 ms but the service asked for 2 s; before attempt 2 the
  // usual 1000 ms.
  EXPECT_THAT(timers_.waits(), ElementsAre(2000, 1000));
}

// 120 seconds is over the limit of 30, so the router neither waits nor retries. It hands the delay
// to the caller instead, as 120 × 1000 = 120000 ms in retryAfterMs and in seconds in the message.
TEST_P(EveryService, AWaitLongerThanThirtySecondsIsReportedAtOnce) {
  mock_.script(
      provider(),
      {Reply::json(429, errorBody(provider(), 429, "quota")).header("Retry-After", "120")});
  AIResult result = send();
  ASSERT_FALSE(result.ok);
  EXPECT_EQ(result.error->code, "rate_limit");
  EXPECT_EQ(result.error->retryAfterMs, 120'000);
  EXPECT_THAT(result.error->message, HasSubstr("120 seconds"));
  EXPECT_EQ(mock_.count(), 1u);
  EXPECT_TRUE(timers_.waits().empty());
}

// The replies read "first", "second" and "third" so that the final message shows which one it came
// from. The pause goes from 500 to 1000 ms, and nothing is waited after the last failure.
TEST_P(EveryService, ServerErrorsAreRetriedTwiceThenReportedWithTheLastStatus) {
  for (int status : {500, 503, 529}) {
    mock_.clear();
    // The recorded waits survive mock_.clear(). When the second status starts there are already
    // two of them, so only the entries from index 2 on belong to it.
    const std::size_t waitsBefore = timers_.waits().size();
    mock_.script(provider(), {Reply::json(status, errorBody(provider(), status, "first")),
                              Reply::json(status, errorBody(provider(), status, "second")),
                              Reply::json(status, errorBody(provider(), status, "third"))});
    AIResult result = send();
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(result.error->code, "server_error");
    EXPECT_EQ(result.error->message, "Server error (" + std::to_string(status) + "): third");
    EXPECT_EQ(result.error->status, status);
    EXPECT_EQ(mock_.count(), 3u);
    auto waits = timers_.waits();
    EXPECT_THAT(
        std::vector<std::int64_t>(waits.begin() + static_cast<long>(waitsBefore), waits.end()),
        ElementsAre(500, 1000));
  }
  // The other way out of the same path: two failures and then a success on the last attempt
  // allowed.
  mock_.clear();
  mock_.script(provider(), {Reply::json(503, errorBody(provider(), 503, "busy")),
                            Reply::json(503, errorBody(provider(), 503, "busy")),
                            Reply::json(200, mock::successBody(provider(), "Third time."))});
  AIResult result = send();
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.data, "Third time.");
}

TEST_P(EveryService, AStalledServiceTimesOutOnEachAttempt) {
  Reply stall;
  stall.stall = true;
  // Three stalls are needed, one per attempt. With fewer, a retry would get the default answer and
  // the call would succeed.
  mock_.script(provider(), {stall, stall, stall});
  RequestOptions options;
  // The limit holds for each attempt by itself. If the three shared 150 ms, the first stall would
  // use it up and no further request would follow.
  options.timeoutMs = 150;
  AIResult result = send(options);
  ASSERT_FALSE(result.ok);
  EXPECT_EQ(result.error->code, "timeout");
  EXPECT_EQ(result.error->message, "Request timed out.");
  EXPECT_EQ(mock_.count(), 3u);
}

TEST_P(EveryService, ARefusedConnectionIsANetworkErrorAfterThreeAttempts) {
  // Points only this provider at the dead port, in place of the mock's address.
  ASSERT_TRUE(settings_
                  .saveBaseUrl(provider(), "http://127.0.0.1:" + std::to_string(closedPort()) +
                                               "/" + provider())
                  .ok());
  AIResult result = send();
  ASSERT_FALSE(result.ok);
  EXPECT_EQ(result.error->code, "network_error");
  // No request reaches the mock here, so the attempts are counted from the log.
  EXPECT_EQ(logOf("request.start").size(), 3u);
}

TEST_P(EveryService, UnreadableOrCutAnswersAreRetried) {
  Reply cut = Reply::json(200, mock::successBody(provider(), "A complete answer."));
  // The body is a valid answer that stops halfway, so the failure lies in the transfer and not in
  // what the service wrote.
  cut.cutAfter = cut.body.size() / 2;
  Reply garbage;
  garbage.body = "{\"choices\": [ not json";
  mock_.script(provider(),
               {garbage, cut, Reply::json(200, mock::successBody(provider(), "Whole."))});
  AIResult result = send();
  ASSERT_TRUE(result.ok) << result.error->message;
  EXPECT_EQ(result.data, "Whole.");
  EXPECT_EQ(mock_.count(), 3u);
  auto errors = logOf("request.error");
  // Both bad replies count as failed attempts, but only the first one's code is pinned down. The
  // code for the cut body is left open.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].details["code"], "invalid_response");

  mock_.clear();
  mock_.script(provider(), {garbage, garbage, garbage});
  AIResult bad = send();
  ASSERT_FALSE(bad.ok);
  EXPECT_EQ(bad.error->code, "invalid_response");
}

// One reply is scripted for each half. If the router retried, it would get the default answer and
// the result would be ok, so the failure alone already rules out a retry.
TEST_P(EveryService, ALengthStopIsTruncatedAndARefusalRefusedNeitherRetried) {
  mock_.script(provider(), {Reply::json(200, lengthStop(provider()))});
  AIResult cut = send();
  ASSERT_FALSE(cut.ok);
  EXPECT_EQ(cut.error->code, "truncated");
  EXPECT_EQ(mock_.count(), 1u);

  mock_.script(provider(), {Reply::json(200, refusal(provider()))});
  AIResult refused = send();
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(refused.error->code, "refused");
  // The count still includes the request of the first half, so the refusal added just one.
  EXPECT_EQ(mock_.count(), 2u);
}

// The missing key is noticed before anything goes out: the caller gets no_api_key and the mock
// sees no request.
TEST_P(EveryService, WithoutAKeyNothingIsSent) {
  if (provider() == "custom")
    GTEST_SKIP() << "a server of the author's own needs no key";
  ASSERT_TRUE(settings_.saveAIApiKeyForProvider(provider(), "").ok());
  AIResult result = send();
  ASSERT_FALSE(result.ok);
  EXPECT_EQ(result.error->code, "no_api_key");
  EXPECT_EQ(result.error->message, "No API key configured. Set your key in Settings → AI.");
  EXPECT_EQ(mock_.count(), 0u);
}

TEST_P(EveryService, TopPOverridesReachTheRequest) {
  ASSERT_TRUE(settings_.saveAITopPForProvider(provider(), 0.8).ok());
  // The result doesn't matter here; the test reads only the request bodies. The first send uses
  // the stored 0.8, and the second shows that a value in the options wins over it.
  send();
  RequestOptions options;
  options.topP = 0.3;
  send(options);
  auto requests = mock_.requests();
  ASSERT_EQ(requests.size(), 2u);
  // Google nests the value in generationConfig under another name. The default of -1 lies outside
  // the valid range, so a missing field fails the comparison plainly.
  auto topP = [&](const Json& body) {
    return provider() == "google" ? body["generationConfig"].value("topP", -1.0)
                                  : body.value("top_p", -1.0);
  };
  EXPECT_DOUBLE_EQ(topP(requests[0].body), 0.8);
  EXPECT_DOUBLE_EQ(topP(requests[1].body), 0.3);
  EXPECT_THAT(requests[0].shapeErrors, ::testing::IsEmpty());
}

// The provider id becomes the end of the test name. GoogleTest accepts only letters, digits and
// underscores there and wants each name once, so a second row for the same provider would need
// another naming rule.
INSTANTIATE_TEST_SUITE_P(Services, EveryService, ::testing::ValuesIn(services()),
                         [](const auto& info) { return info.param.provider; });

// ---- The response-format ladder of the OpenAI-compatible services.

namespace {

// Holds one case of each thing the strict copy has to change: a minLength, two optional
// properties, a oneOf and an object without additionalProperties.
Json sceneSchema() {
  return Json::parse(R"({
    "type": "object",
    "properties": {
      "summary": {"type": "string", "minLength": 1},
      "mood": {"type": "string"},
      "beats": {"type": "array", "items": {"oneOf": [{"type": "string"}, {"type": "number"}]}}
    },
    "required": ["summary"]
  })");
}

// Builds the OpenAI-style body for a 400. The param field names the request field complained
// about; a caller passes another name to get a bad request that has nothing to do with the format.
Json formatRejection(const std::string& message, const std::string& param = "response_format") {
  return {{"error", {{"message", message}, {"type", "invalid_request_error"}, {"param", param}}}};
}

} // namespace

// The ladder runs from json_schema to json_object to no response_format at all. Each rejection
// moves one rung down at once, without using up a retry attempt.
TEST_F(RouterTest, ARejectedJsonModeFallsDownTheLadderAndIsRememberedForTheRun) {
  use("groq", "llama-3.3-70b-versatile");
  mock_.script("groq", {Reply::json(400, formatRejection("response_format json_schema is not "
                                                         "supported by this model")),
                        Reply::json(400, formatRejection("JSON mode is not enabled")),
                        Reply::json(200, mock::successBody("groq", "{\"summary\":\"x\"}"))});
  RequestOptions options;
  options.schema = sceneSchema();
  AIResult first = send(options);
  ASSERT_TRUE(first.ok) << first.error->message;
  // Counts the HTTP requests of this one call: two rejected formats and the one that worked.
  EXPECT_EQ(first.requests, 3);
  auto requests = mock_.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].body["response_format"]["type"], "json_schema");
  EXPECT_EQ(requests[1].body["response_format"]["type"], "json_object");
  EXPECT_FALSE(requests[2].body.contains("response_format"));
  EXPECT_EQ(logOf("request.start").size(), 1u) << "fallbacks happen inside one attempt";
  auto warnings =
      logOf("response_format \"json_schema\" rejected; falling back to \"json_object\"");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].source, "groqProvider");
  EXPECT_EQ(warnings[0].details["nextFormat"], "json_object");

  // The strict copy: every property required, the optional ones nullable, no minLength, anyOf
  // for oneOf, no extra properties.
  const Json sent = requests[0].body["response_format"]["json_schema"]["schema"];
  EXPECT_EQ(requests[0].body["response_format"]["json_schema"]["strict"], true);
  EXPECT_EQ(sent["additionalProperties"], false);
  EXPECT_THAT(sent["required"].get<std::vector<std::string>>(),
              ::testing::UnorderedElementsAre("summary", "mood", "beats"));
  EXPECT_FALSE(sent["properties"]["summary"].contains("minLength"));
  // mood was optional in the schema. Since the strict copy requires it, null is how the model can
  // still leave it open.
  EXPECT_EQ(sent["properties"]["mood"]["type"], Json::array({"string", "null"}));
  EXPECT_TRUE(sent["properties"]["beats"]["items"].contains("anyOf"));
  EXPECT_FALSE(sent["properties"]["beats"]["items"].contains("oneOf"));

  // The next call of the run goes straight to the rung that worked.
  AIResult second = send(options);
  ASSERT_TRUE(second.ok);
  // A single request shows that the rung was remembered. Starting again at the top would have put
  // a response_format in the body.
  EXPECT_EQ(second.requests, 1);
  requests = mock_.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_FALSE(requests[3].body.contains("response_format"));
}

// The message mentions JSON on purpose, while param names "messages". The router must not step
// down the ladder for it: it reports the service's own message after a single request.
TEST_F(RouterTest, ABadRequestAboutAnotherFieldIsNoFormatRejection) {
  use("openai", "gpt-4o");
  mock_.script("openai",
               {Reply::json(400, formatRejection("Invalid JSON in 'messages'", "messages"))});
  RequestOptions options;
  options.schema = sceneSchema();
  AIResult result = send(options);
  ASSERT_FALSE(result.ok);
  EXPECT_EQ(result.error->code, "unknown");
  EXPECT_EQ(result.error->message, "Invalid JSON in 'messages'");
  EXPECT_EQ(mock_.count(), 1u);
}

// For this Kimi model the router raises the caller's 4096 tokens to 16384. It sends a top_p of
// 0.95 of its own, which gives way to the stored 0.8, which in turn gives way to the 0.5 in the
// options.
TEST_F(RouterTest, TogetherPutsTheSchemaInThePromptAndKimiGetsItsHints) {
  use("together", "moonshotai/Kimi-K2.5");
  RequestOptions options;
  options.maxTokens = 4096;
  options.schema = sceneSchema();
  send(options);
  ASSERT_TRUE(settings_.saveAITopPForProvider("together", 0.8).ok());
  send(options);
  options.topP = 0.5;
  send(options);
  auto requests = mock_.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].body["max_tokens"], 16384);
  EXPECT_DOUBLE_EQ(requests[0].body["top_p"].get<double>(), 0.95);
  EXPECT_DOUBLE_EQ(requests[1].body["top_p"].get<double>(), 0.8);
  EXPECT_DOUBLE_EQ(requests[2].body["top_p"].get<double>(), 0.5);
  const std::string system = requests[0].body["messages"][0]["content"];
  // The prompt carries the schema as the caller wrote it, minLength and oneOf included, not the
  // strict copy used for json_schema.
  EXPECT_EQ(system, "You are terse.\n\nRespond with valid JSON that conforms exactly to the "
                    "following JSON Schema:\n\n" +
                        sceneSchema().dump(2) +
                        "\n\nReturn only the JSON object — no prose, no code fences.");

  // Another model on the same service keeps the caller's budget and sends no top_p.
  ASSERT_TRUE(settings_.saveAITopPForProvider("together", std::nullopt).ok());
  ASSERT_TRUE(settings_.saveAIModel("deepseek-ai/DeepSeek-V3").ok());
  // Both sources of top_p have to be emptied. The 0.5 left in the options would otherwise still be
  // sent.
  options.topP.reset();
  send(options);
  requests = mock_.requests();
  EXPECT_EQ(requests[3].body["max_tokens"], 4096);
  EXPECT_FALSE(requests[3].body.contains("top_p"));
}

TEST_F(RouterTest, SamplingFieldsFollowWhatEachModelAccepts) {
  use("anthropic", "claude-sonnet-4-6");
  send();
  RequestOptions withTopP;
  withTopP.topP = 0.9;
  send(withTopP);
  use("openai", "o3-mini");
  send(withTopP);
  ASSERT_TRUE(settings_.saveAIModel("gpt-4o").ok());
  send(withTopP);
  // In sending order: Claude without top_p, Claude with it, o3-mini with it, gpt-4o with it.
  auto r = mock_.requests();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].body["temperature"], 0);
  EXPECT_FALSE(r[0].body.contains("top_p"));
  // top_p replaces temperature: the model refuses both together.
  EXPECT_DOUBLE_EQ(r[1].body["top_p"].get<double>(), 0.9);
  EXPECT_FALSE(r[1].body.contains("temperature"));
  // Reasoning models take no sampling and count their budget as max_completion_tokens.
  EXPECT_FALSE(r[2].body.contains("temperature"));
  EXPECT_FALSE(r[2].body.contains("top_p"));
  // None of these calls sets a budget, so 4096 is the default.
  EXPECT_EQ(r[2].body["max_completion_tokens"], 4096);
  EXPECT_FALSE(r[2].body.contains("max_tokens"));
  // gpt-4o keeps its temperature although top_p was given, unlike Claude. It counts its budget as
  // max_completion_tokens too, so that field is not a sign of a reasoning model.
  EXPECT_EQ(r[3].body["temperature"], 0);
  EXPECT_EQ(r[3].body["max_completion_tokens"], 4096);
  for (const auto& request : r)
    EXPECT_THAT(request.shapeErrors, ::testing::IsEmpty()) << request.target;
}

// OpenRouter learns from these two headers which application a request belongs to.
TEST_F(RouterTest, OpenRouterNamesTheApplication) {
  use("openrouter", "openai/gpt-4o");
  send();
  auto r = mock_.requests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].header("x-title"), "Folioforge");
  EXPECT_EQ(r[0].header("http-referer"), kRefererUrl);
}

// Anthropic gets the turns as separate messages. Google gets one text, each turn written as "role:
// content" with a blank line between turns, and the system prompt in its own field.
TEST_F(RouterTest, AChatGoesNativelyToAnthropicAndFlattenedToGoogle) {
  const std::vector<ChatMessage> chat = {{"user", "Who is Mara?"}, {"assistant", "The heroine."}};
  use("anthropic", "claude-sonnet-4-6");
  AIResult a = drive([&] { return router_.sendChatMessages("Be brief.", chat); });
  ASSERT_TRUE(a.ok);
  use("google", "gemini-2.0-flash");
  AIResult g = drive([&] { return router_.sendChatMessages("Be brief.", chat); });
  ASSERT_TRUE(g.ok);
  auto r = mock_.requests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].body["messages"], Json::parse(R"([{"role":"user","content":"Who is Mara?"},
                            {"role":"assistant","content":"The heroine."}])"));
  // A chat runs at 0.5, whereas the plain requests above go out with 0.
  EXPECT_DOUBLE_EQ(r[0].body["temperature"].get<double>(), 0.5);
  EXPECT_EQ(r[1].body["contents"][0]["parts"][0]["text"],
            "user: Who is Mara?\n\nassistant: The heroine.");
  EXPECT_EQ(r[1].body["systemInstruction"]["parts"][0]["text"], "Be brief.");
  // The system prompt is not counted, so the two turns give 2.
  EXPECT_EQ(logOf("request.start")[0].details["messageCount"], 2);
}

// Google states the delay in the error body and not in a header, here with a fraction: "3.5s"
// becomes 3500 ms and replaces the usual 500. Thought tokens are added to the output count, 10 +
// 25 = 35.
TEST_F(RouterTest, GoogleHonoursRetryDelayAndCountsThoughtsAsOutput) {
  use("google", "gemini-2.5-pro-preview-06-05");
  Json limited = {{"error",
                   {{"code", 429},
                    {"message", "Resource has been exhausted"},
                    {"status", "RESOURCE_EXHAUSTED"},
                    {"details", Json::array({{{"@type", "type.googleapis.com/google.rpc.RetryInfo"},
                                              {"retryDelay", "3.5s"}}})}}}};
  Json thinking = mock::successBody("google", "Done.", 40, 10);
  thinking["usageMetadata"]["thoughtsTokenCount"] = 25;
  mock_.script("google", {Reply::json(429, limited), Reply::json(200, thinking)});
  AIResult result = send();
  ASSERT_TRUE(result.ok);
  EXPECT_THAT(timers_.waits(), ElementsAre(3500));
  EXPECT_EQ(result.usage.outputTokens, 35);
}

// The header already holds milliseconds, so 1750 is used as it stands. The retry then takes the
// default answer.
TEST_F(RouterTest, RetryAfterMillisecondsIsHonoured) {
  use("openai", "gpt-4o");
  mock_.script(
      "openai",
      {Reply::json(429, errorBody("openai", 429, "slow")).header("retry-after-ms", "1750")});
  send();
  EXPECT_THAT(timers_.waits(), ElementsAre(1750));
}

TEST_F(RouterTest, CancelEndsAWaitAndEveryRequestOfTheFeatureAtOnce) {
  use("openai", "gpt-4o");
  mock_.script("openai", {Reply::json(503, errorBody("openai", 503, "busy"))});
  RequestOptions waiting;
  waiting.feature = "rewrite";
  // The 503 sends this call into its retry wait. It goes to the router directly, on a thread of
  // its own, because it has to stay blocked while the test goes on.
  auto inWait =
      std::async(std::launch::async, [&] { return router_.sendRequest("s", "u", waiting); });
  // The clock is never advanced: only the cancel can end this wait.
  while (!timers_.anyPending())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

  Reply stall;
  stall.stall = true;
  // Scripted only once the first call is waiting; queued earlier, the stall could have gone to
  // that call instead of the second one.
  mock_.script("openai", {stall});
  RequestOptions stalled;
  stalled.feature = "rewrite";
  auto inFlight =
      std::async(std::launch::async, [&] { return router_.sendRequest("s", "u", stalled); });
  // The count runs over both calls, so 2 means that the second request has reached the mock.
  // Cancelling sooner might miss it in flight.
  ASSERT_TRUE(mock_.waitForRequests(2));
  RequestOptions other;
  other.feature = "analysis";

  const auto began = std::chrono::steady_clock::now();
  router_.cancelFeature("rewrite");
  AIResult a = inWait.get();
  AIResult b = inFlight.get();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
  ASSERT_FALSE(a.ok);
  EXPECT_EQ(a.error->code, "cancelled");
  EXPECT_EQ(a.error->message, "Request was cancelled.");
  ASSERT_FALSE(b.ok);
  EXPECT_EQ(b.error->code, "cancelled");
  // Still two: the cancelled wait did not go on to send its retry.
  EXPECT_EQ(mock_.count(), 2u);
  // Another feature's requests still run.
  AIResult c = send(other);
  EXPECT_TRUE(c.ok);
}

TEST_F(RouterTest, AnUnknownProviderIsNamedAndACustomServerNeedsNoKey) {
  // Written straight into the store, since "acme" is a provider the router doesn't know. The error
  // has to name it and nothing may be sent.
  store_.set("aiProvider", "acme");
  AIResult unknown = send();
  ASSERT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.error->code, "unsupported_provider");
  EXPECT_EQ(unknown.error->message, "Provider \"acme\" is not yet supported.");
  EXPECT_EQ(mock_.count(), 0u);

  use("custom", "llama3", "");
  AIResult result = send();
  ASSERT_TRUE(result.ok) << result.error->message;
  auto r = mock_.requests();
  ASSERT_EQ(r.size(), 1u);
  // Rules out a "Bearer " header with no key behind it.
  EXPECT_EQ(r[0].header("authorization"), "");
}

// Covers the whole key, a masked form that shows only its two ends, and a bare tail of eight
// characters. The full stop after the masked key is removed along with it, while the comma after
// the tail stays. The last case guards against removing too much: a model name with a hyphen is
// left alone.
TEST(ScrubKeys, RemovesKeysAndTheirQuotedPieces) {
  const std::vector<std::string> keys = {"sk-proj-AbCdEfGhIjKlMnOpQrStUvWx1234"};
  EXPECT_EQ(scrubKeys("bad key sk-proj-AbCdEfGhIjKlMnOpQrStUvWx1234 here", keys),
            "bad key [redacted] here");
  EXPECT_EQ(scrubKeys("Incorrect API key provided: sk-proj-****x1234.", {"sk-proj-abcdefghx1234"}),
            "Incorrect API key provided: [redacted]");
  EXPECT_EQ(scrubKeys("ends in UvWx1234, see", keys), "ends in [redacted], see");
  EXPECT_EQ(scrubKeys("Rate limit exceeded for model gpt-4o.", keys),
            "Rate limit exceeded for model gpt-4o.");
}
