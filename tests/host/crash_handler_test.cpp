// The fatal-signal handler writes a report only while the switch is on; the next start hands
// it to the reporter, scrubbed, and removes it.

#include "../storage/storage_test_support.h"
#include "../telemetry/recording_transport.h"
#include "crash_handler.h"
#include "platform/timers.h"
#include "telemetry/telemetry.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

namespace folio::host {
namespace {

namespace fs = std::filesystem;
using storage::testing::ScratchDir;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Runs in the forked child. The handler is installed before capture is switched, and the signal
// should end the process. Should raise return, _Exit(0) gives a normal exit, which the parent's
// KilledBySignal check rejects.
[[noreturn]] void crashWith(const fs::path& dir, bool capture, int signal) {
  installCrashHandler(dir);
  setCrashCaptureEnabled(capture);
  std::raise(signal);
  std::_Exit(0);
}

TEST(CrashHandlerDeathTest, WritesTheSignalAndBacktraceWhileOn) {
  // Forked, not re-run: the child must write into this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  ScratchDir scratch;
  // The child must still die of the signal itself, so the handler may not swallow it or turn it
  // into an ordinary exit. The report is on disk, which is how the parent can read it.
  EXPECT_EXIT(crashWith(scratch.path(), true, SIGSEGV), ::testing::KilledBySignal(SIGSEGV), "");
  const fs::path report = crashReportPath(scratch.path());
  ASSERT_TRUE(fs::exists(report));
  // No partial file may remain beside the finished report.
  EXPECT_FALSE(fs::exists(fs::path(report.string() + ".part")));
  const std::string text = readAll(report);
  EXPECT_EQ(text.rfind("signal 11 SIGSEGV\n", 0), 0u) << text;
  const auto parsed = telemetry::reportFromCrashFile(text);
  // Stops the test here if the text cannot be parsed, since the next line dereferences the result.
  ASSERT_TRUE(parsed);
  EXPECT_GE(parsed->frames.size(), 2u) << text;

  // Taken once, then gone.
  auto taken = takeCrashReport(scratch.path());
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, text);
  EXPECT_FALSE(fs::exists(report));
  EXPECT_FALSE(takeCrashReport(scratch.path()));
}

TEST(CrashHandlerDeathTest, WritesNothingWhileOff) {
  // Forked, not re-run: the child must write into this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  ScratchDir scratch;
  // With capture off the signal still kills the process as usual; only the report is left out.
  EXPECT_EXIT(crashWith(scratch.path(), false, SIGABRT), ::testing::KilledBySignal(SIGABRT), "");
  EXPECT_FALSE(fs::exists(crashReportPath(scratch.path())));
}

class PendingCrashReport : public ::testing::Test {
protected:
  // Writes a report by hand in place of a real crash. Its paths lie under two styles of home
  // folder, one with a space in the user name, to try the scrubbing. The transport records
  // requests and the timers move only when told, so sending is under the test's control.
  void SetUp() override {
    std::ofstream(crashReportPath(scratch.path()))
        << "signal 7 SIGBUS\n"
        << "/home/anna lee/opt/folioforge(_ZN5folio4host3runEv+0x10) [0x55d0c0ffee00]\n"
        << "/Users/anna/lib/libc.so.6(+0x29d90) [0x7f0000000d90]\n";
    telemetry::Telemetry::Options options;
    options.transport = &transport;
    options.timers = &timers;
    options.log = [](const std::string&) {};
    reporter = std::make_unique<telemetry::Telemetry>(options);
    reporter->initTelemetry({"http://k@127.0.0.1:9/1", "0.3.15", ""});
  }

  ScratchDir scratch;
  telemetry::testing::RecordingTransport transport;
  app::ManualTimers timers;
  // Declared last and so destroyed first, while the transport and timers it points to are still
  // alive.
  std::unique_ptr<telemetry::Telemetry> reporter;
};

TEST_F(PendingCrashReport, IsSentScrubbedWhenOptedInAndRemoved) {
  reporter->setTelemetryEnabled(true);
  sendPendingCrashReport(*reporter, scratch.path());
  EXPECT_FALSE(fs::exists(crashReportPath(scratch.path())));
  // The request is sent from a timer, so nothing is recorded until the clock is run, even by zero.
  timers.advance(0);
  ASSERT_EQ(transport.requests.size(), 1u);
  const std::string& body = transport.requests[0].body;
  EXPECT_EQ(body.find("anna"), std::string::npos) << body;
  // The user name with its space is replaced as a whole, while the rest of the path and the symbol
  // name stay useful.
  EXPECT_NE(body.find("/home/<user>/opt/folioforge"), std::string::npos) << body;
  EXPECT_NE(body.find("\"SIGBUS\""), std::string::npos) << body;
  EXPECT_NE(body.find("_ZN5folio4host3runEv"), std::string::npos) << body;
}

TEST_F(PendingCrashReport, IsRemovedUnsentWhenNotOptedIn) {
  sendPendingCrashReport(*reporter, scratch.path());
  EXPECT_FALSE(fs::exists(crashReportPath(scratch.path())));
  // Opting in afterwards must not bring the report back: a minute of timers passes and nothing is
  // sent.
  reporter->setTelemetryEnabled(true);
  timers.advance(60'000);
  EXPECT_TRUE(transport.requests.empty());
}

} // namespace
} // namespace folio::host
