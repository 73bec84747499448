#pragma once
// Cover images from OpenAI's images endpoint, one call per image so that a failure keeps the
// images already made. The key is the one stored for "openai", whatever provider writes text.

#include "ai/providers/provider.h"

#include <string>
#include <vector>

namespace folio::ai {

struct GeneratedImage {
  std::string base64;
  /// The prompt as the service rewrote it, or the sent one when it returned none.
  std::string revisedPrompt;
};

struct ImageRequest {
  std::string apiKey;
  std::string prompt;
  int count = 3;
  std::string size = "1024x1792";
  platform::CancelToken cancel;
  /// The OpenAI API address (the openai base-address setting).
  std::string baseUrl = "https://api.openai.com/v1";
  std::int64_t timeoutMs = 180'000;
};

struct ImageError {
  /// "aborted", "invalid_response", "auth_error", "rate_limit", "server_error" or "unknown".
  std::string code;
  std::string message;
};

struct ImageResult {
  bool ok = false;
  std::vector<GeneratedImage> images;
  std::optional<ImageError> error;
};

ImageResult executeImageGeneration(const ImageRequest& request, platform::HttpTransport& http);

} // namespace folio::ai
