/*
 * Generates images one request at a time and collects them in order. The first failure or
 * cancellation ends the loop through stop(), which hands back the images made so far with an error
 * code and message. Messages from the transport or the service pass through scrubKeys() with the
 * API key before they reach the caller.
 */
#include "ai/providers/openai_images.h"

#include "ai/providers/wire.h"
#include "ai/router.h"

namespace folio::ai {

namespace {

// Leaves `ok` false even when `images` is not empty, so a caller that wants the partial result
// must look at `images` too.
ImageResult stop(std::vector<GeneratedImage> images, std::string code, std::string message) {
  ImageResult r;
  r.images = std::move(images);
  r.error = ImageError{std::move(code), std::move(message)};
  return r;
}

} // namespace

ImageResult executeImageGeneration(const ImageRequest& request, platform::HttpTransport& http) {
  const std::string cancelled = "Image generation was cancelled.";
  const std::vector<std::string> keys = {request.apiKey};
  std::vector<GeneratedImage> images;
  // Counts from 1 because `n` appears in the messages. A count of zero or less sends nothing and
  // succeeds with no images.
  for (int n = 1; n <= request.count; ++n) {
    if (request.cancel.cancelled())
      return stop(std::move(images), "aborted", cancelled);
    platform::HttpRequest call;
    call.method = "POST";
    call.url = wire::joinUrl(request.baseUrl, "/images/generations");
    call.headers = {{"Authorization", "Bearer " + request.apiKey},
                    {"Content-Type", "application/json"}};
    call.body =
        Json{{"model", "dall-e-3"},  {"prompt", request.prompt},      {"n", 1},
             {"size", request.size}, {"response_format", "b64_json"}, {"quality", "standard"}}
            .dump();
    // The limit applies to each request, not to the batch: three images at 180,000 ms each may
    // take up to nine minutes.
    call.totalTimeout = std::chrono::milliseconds(request.timeoutMs);
    Result<platform::HttpResponse> sent = http.send(call, request.cancel);
    const std::string fallback = "Failed to generate image " + std::to_string(n) + ".";
    if (!sent) {
      // Cancelling during a request gives the same "aborted" result as the check between requests.
      if (sent.error().is(platform::http_errors::kCancelled))
        return stop(std::move(images), "aborted", cancelled);
      return stop(std::move(images), "unknown", scrubKeys(sent.error().message, keys));
    }
    const platform::HttpResponse& response = sent.value();
    if (!response.success()) {
      const ProviderFailure f = wire::httpFailure(response);
      const int status = response.status;
      // Other statuses, such as 400, become "unknown", and the message has to tell them apart.
      const char* code = status == 401   ? "auth_error"
                         : status == 429 ? "rate_limit"
                         : status >= 500 ? "server_error"
                                         : "unknown";
      // An empty or generic message is replaced by one that names the image, such as "Failed to
      // generate image 2."
      std::string message =
          f.message.empty() || f.message == "Unknown error" ? fallback : f.message;
      return stop(std::move(images), code, scrubKeys(std::move(message), keys));
    }
    std::optional<Json> body = wire::parseJson(response.body);
    // Points into `body`, so it is valid only while `body` lives unchanged in this iteration.
    const Json* first = nullptr;
    if (body && body->is_object() && body->contains("data") && (*body)["data"].is_array() &&
        !(*body)["data"].empty())
      first = &(*body)["data"][0];
    if (!first || !first->is_object() || !first->contains("b64_json") ||
        !(*first)["b64_json"].is_string() || (*first)["b64_json"].get<std::string>().empty())
      return stop(std::move(images), "invalid_response",
                  "Image " + std::to_string(n) + " returned no data.");
    GeneratedImage image;
    image.base64 = (*first)["b64_json"].get<std::string>();
    image.revisedPrompt =
        first->contains("revised_prompt") && (*first)["revised_prompt"].is_string()
            ? (*first)["revised_prompt"].get<std::string>()
            : request.prompt;
    images.push_back(std::move(image));
  }
  ImageResult r;
  r.ok = true;
  r.images = std::move(images);
  return r;
}

} // namespace folio::ai
