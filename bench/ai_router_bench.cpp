// Sequential requests through the router against the mock services, for bench/ai_router.sh.
// Starts the mock on 127.0.0.1, prints "port N", times N requests each to the Anthropic and
// the OpenAI routes and prints "router <service> <seconds> <requests> <input> <output>", then
// keeps the mock serving until standard input closes, so the services' own client libraries
// can be timed against the very same server.

#include "../tests/mock_services/mock_server.h"
#include "ai/router.h"
#include "platform/curl_transport.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

using namespace folio;

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::stoi(argv[1]) : 500;
  mock::MockServices mock;
  std::cout << "port " << mock.port() << std::endl;

  std::string pattern = (std::filesystem::temp_directory_path() / "folio-ai-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    return 1;
  {
    storage::SettingsStore store(std::filesystem::path(pattern) / "settings.json");
    ai::AISettings settings(store, std::make_unique<platform::MemoryCredentialStore>());
    platform::CurlTransport transport;
    app::ThreadTimers timers;
    ai::AIRequestRouter router(settings, transport, timers);
    const std::string prompt = "Rewrite this sentence so that it reads more smoothly, please.";
    for (const auto& [provider, model] :
         {std::pair<std::string, std::string>{"anthropic", "claude-sonnet-4-6"},
          {"openai", "gpt-4o-mini"}}) {
      (void)settings.saveAIProvider(provider);
      (void)settings.saveAIModel(model);
      (void)settings.saveBaseUrl(provider, mock.base(provider));
      (void)settings.saveAIApiKeyForProvider(provider, "sk-bench-not-a-real-key");
      const std::size_t before = mock.count();
      long long in = 0, out = 0;
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < n; ++i) {
        ai::RequestOptions options;
        options.maxTokens = 256;
        ai::AIResult r = router.sendRequest("You are an editor.", prompt, options);
        if (!r.ok) {
          std::cerr << "request failed: " << r.error->message << '\n';
          return 1;
        }
        in += r.usage.inputTokens;
        out += r.usage.outputTokens;
      }
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::cout << "router " << provider << ' ' << seconds << ' ' << mock.count() - before << ' '
                << in << ' ' << out << std::endl;
    }
  }
  std::filesystem::remove_all(pattern);
  std::cout << "ready" << std::endl;
  // The client libraries run now; their requests are counted when they are done.
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "count")
      std::cout << "count " << mock.count() << std::endl;
  }
  return 0;
}
