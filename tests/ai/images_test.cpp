#include "../mock_services/mock_server.h"
#include "ai/providers/openai_images.h"
#include "platform/curl_transport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace folio;
using namespace folio::ai;
using folio::mock::Json;
using folio::mock::Reply;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

class Images : public ::testing::Test {
protected:
  ImageRequest request(int count = 3) {
    ImageRequest r;
    r.apiKey = "sk-images-0123456789abcdefQRST";
    r.prompt = "A lighthouse at dusk.";
    r.count = count;
    r.baseUrl = mock_.base("openai");
    return r;
  }
  Reply image(const std::string& b64, std::optional<std::string> revised = std::nullopt) {
    Json item = {{"b64_json", b64}};
    if (revised)
      item["revised_prompt"] = *revised;
    return Reply::json(200, {{"created", 1}, {"data", Json::array({item})}});
  }

  mock::MockServices mock_;
  platform::CurlTransport http_;
};

} // namespace

TEST_F(Images, OneCallPerImageEachInTheDocumentedShape) {
  mock_.script("openai", {image("AAAA", "Revised."), image("BBBB")});
  ImageResult r = executeImageGeneration(request(2), http_);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.images.size(), 2u);
  EXPECT_EQ(r.images[0].base64, "AAAA");
  EXPECT_EQ(r.images[0].revisedPrompt, "Revised.");
  EXPECT_EQ(r.images[1].revisedPrompt, "A lighthouse at dusk.");
  auto sent = mock_.requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_THAT(sent[0].shapeErrors, IsEmpty());
  EXPECT_EQ(sent[0].body["size"], "1024x1792");
  EXPECT_EQ(sent[0].body["quality"], "standard");
}

TEST_F(Images, AFailureKeepsTheImagesMadeSoFar) {
  struct Case {
    Reply second;
    std::string code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {Reply::json(401, {{"error", {{"message", "Incorrect API key provided: sk-imag****QRST."}}}}),
       "auth_error", "Incorrect API key provided: [redacted]"},
      {Reply::json(429, {{"error", {{"message", "Slow down."}}}}), "rate_limit", "Slow down."},
      {Reply::json(500, Json::object()), "server_error", "Failed to generate image 2."},
      {Reply::json(400, {{"error", {{"message", "Prompt rejected."}}}}), "unknown",
       "Prompt rejected."},
      {image(""), "invalid_response", "Image 2 returned no data."},
  };
  for (const Case& c : cases) {
    mock_.clear();
    mock_.script("openai", {image("FIRST"), c.second});
    ImageResult r = executeImageGeneration(request(3), http_);
    EXPECT_FALSE(r.ok) << c.code;
    ASSERT_EQ(r.images.size(), 1u) << c.code;
    EXPECT_EQ(r.images[0].base64, "FIRST");
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->code, c.code);
    EXPECT_EQ(r.error->message, c.message);
    EXPECT_EQ(mock_.count(), 2u) << "nothing is asked after a failure";
  }
}

TEST_F(Images, ACancelledRunAsksNothingMore) {
  ImageRequest r = request(3);
  r.cancel.cancel();
  ImageResult result = executeImageGeneration(r, http_);
  ASSERT_FALSE(result.ok);
  EXPECT_EQ(result.error->code, "aborted");
  EXPECT_EQ(result.error->message, "Image generation was cancelled.");
  EXPECT_EQ(mock_.count(), 0u);
}
