// The reporter through the real transport to a listener on this machine: what actually goes on
// the wire, before and after the opt-in.

#include "../platform/loopback_server.h"
#include "platform/curl_transport.h"
#include "platform/timers.h"
#include "telemetry/telemetry.h"

#include <gtest/gtest.h>

namespace folio::telemetry {
namespace {

using platform::testing::LoopbackServer;
using platform::testing::ReceivedRequest;

TEST(TelemetryOnTheWire, NothingBeforeTheOptInAndOnlyScrubbedReportsAfter) {
  LoopbackServer server([](int fd, const ReceivedRequest&) {
    platform::testing::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
  });
  platform::CurlTransport transport;
  app::ManualTimers timers;
  Telemetry::Options options;
  options.transport = &transport;
  options.timers = &timers;
  options.log = [](const std::string&) {};
  options.analyticsAddress = server.url("");
  options.personalValues = [] {
    return std::vector<PersonalValue>{{"Rowan Vale", "<user>", true},
                                      {"/work/rowan/Books/Ashfall", "<project>", false},
                                      {"Ashfall Chronicle", "<title>", true}};
  };
  Telemetry telemetry(options);
  const std::string dsn = "http://wirekey@127.0.0.1:" + std::to_string(server.port()) + "/42";
  ASSERT_TRUE(telemetry.initTelemetry({dsn, "0.3.15", ""}));
  telemetry.setTelemetryEnabled(false);

  const auto everything = [&telemetry] {
    telemetry.captureError(
        "Rowan Vale could not export /work/rowan/Books/Ashfall/book.pdf (\"Ashfall Chronicle\") "
        "with x-api-key: sk-ant-api03-WIREKEY0000000",
        Json{{"feature", "export"}, {"sceneTitle", "Ashfall Chronicle"}});
    telemetry.reportPersistence("save", "scene", Json{{"ok", false}, {"errorCode", "io"}});
    telemetry.trackEvent("export_error", Json{{"path", "/home/rowan vale/Ashfall Chronicle.pdf"}});
  };
  everything();
  for (int second = 0; second < 60; ++second)
    timers.advance(1000);
  EXPECT_EQ(server.connections(), 0);

  telemetry.setTelemetryEnabled(true);
  everything();
  timers.advance(10'000);
  const std::vector<ReceivedRequest> received = server.requests();
  int envelopes = 0;
  int batches = 0;
  for (const ReceivedRequest& request : received) {
    EXPECT_EQ(request.method, "POST");
    envelopes += request.target == "/api/42/envelope/" ? 1 : 0;
    batches += request.target == "/api/v1/analytics/ingest/batch" ? 1 : 0;
    for (const char* planted : {"Rowan", "rowan", "Ashfall", "WIREKEY", "Vale"})
      EXPECT_EQ((request.head + request.body).find(planted), std::string::npos)
          << planted << " in " << request.head << request.body;
  }
  // The error and the persistence failure; one batch with the usage event.
  EXPECT_EQ(envelopes, 2);
  EXPECT_EQ(batches, 1);
  EXPECT_EQ(received.size(), 3u);
}

} // namespace
} // namespace folio::telemetry
