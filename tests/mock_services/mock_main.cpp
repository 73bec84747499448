// The mock services as a program, for end-to-end tests of the running application. It prints
// "mock-services port <n>" once listening, then one line "request <service> <target>
// <tokens in> <shape errors>" per request it received. Each line read on standard input
// queues a reply: a JSON object with `service` (default "anthropic"), `text`, `complete`
// (false ends the stream before its final event) and the token counts `in` and `out`. It ends
// when standard input closes.

#include "mock_server.h"

#include <atomic>
#include <iostream>
#include <string>
#include <thread>

int main() {
  using folio::mock::Json;
  folio::mock::MockServices mock;
  std::cout << "mock-services port " << mock.port() << std::endl;
  std::atomic<bool> done{false};
  std::thread reporter([&] {
    std::size_t shown = 0;
    while (!done) {
      const auto requests = mock.requests();
      for (; shown < requests.size(); ++shown) {
        const auto& r = requests[shown];
        std::cout << "request " << r.service << ' ' << r.target << ' ' << Json(r.shapeErrors).dump()
                  << std::endl;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  std::string line;
  while (std::getline(std::cin, line)) {
    const Json order = Json::parse(line, nullptr, false);
    if (!order.is_object()) {
      std::cout << "error unreadable order" << std::endl;
      continue;
    }
    const std::string service = order.value("service", "anthropic");
    folio::mock::Reply reply;
    reply.sse =
        folio::mock::successStream(service, order.value("text", ""), order.value("in", 40),
                                   order.value("out", 12), 3, 0, order.value("complete", true));
    mock.script(service, {reply});
    std::cout << "scripted " << service << std::endl;
  }
  done = true;
  reporter.join();
  return 0;
}
