#pragma once
// Crash and error reports and product-usage events, all behind the author's opt-in.
//
// Nothing is recorded, queued or sent until the author has opted in and a reporting endpoint is
// configured; turning the opt-in off drops whatever was waiting. Reports are filtered when they
// are sent, not when they are captured, so the personal values (the open project's folder and
// title, the account's names) are the current ones. Sending happens on the timers given, never
// on the caller's thread: a slow or absent service never holds up a save.

#include "platform/http.h"
#include "platform/settings_store.h"
#include "platform/telemetry_sink.h"
#include "platform/timers.h"
#include "telemetry/scrub.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace folio::telemetry {

using Json = nlohmann::json;

/// The settings store key of the opt-in; on only when exactly true.
inline constexpr const char* kOptInKey = "telemetryEnabled";
/// Settings store keys of the services (empty or absent: not configured).
inline constexpr const char* kCrashEndpointKey = "crashReportEndpoint";
inline constexpr const char* kAnalyticsAddressKey = "analyticsAddress";
inline constexpr const char* kAnalyticsPath = "/api/v1/analytics/ingest/batch";

inline constexpr std::size_t kMaxBreadcrumbs = 50;
inline constexpr std::size_t kMaxQueuedEvents = 200;
inline constexpr std::size_t kMaxQueuedReports = 20;
inline constexpr std::int64_t kEventBatchIntervalMs = 10'000;

/// A reporting endpoint of the form scheme://publicKey@host[:port][/path]/projectId.
struct Dsn {
  std::string text;
  std::string publicKey;
  /// Where envelopes are posted.
  std::string envelopeUrl;
};
std::optional<Dsn> parseDsn(std::string_view dsn);

struct TelemetryConfig {
  std::string dsn;
  std::string release;
  std::string environment = "production";
};

struct Breadcrumb {
  std::string category;
  std::string message;
  std::string level = "info";
  Json data = Json::object();
};

/// One error as the reporter receives it, before any filtering.
struct ErrorReport {
  /// The exception's type ("Error", "TypeError", "SIGSEGV").
  std::string type = "Error";
  std::string message;
  /// Stack frames, innermost first: each {function, filename, lineno, colno, package}.
  Json frames = Json::array();
  Json context = Json::object();
  /// Whether the error was caught (false for crashes and uncaught page errors).
  bool handled = true;
};

/// The frames of a page stack trace ("at fn (url:1:2)" or "fn@url:1:2" lines), innermost first.
Json framesFromPageStack(std::string_view stack);
/// The report a crash left behind: its first line names the signal, the others are frames.
std::optional<ErrorReport> reportFromCrashFile(std::string_view text);

/// Applied to every report before it leaves: messages, exception values, frame paths and
/// breadcrumbs scrubbed; tags, extra data and breadcrumb data through the allowlist.
Json filterEvent(const Json& event, const Scrubber& scrubber);
/// Network breadcrumbs keep only sizes, status, method and the URL without its query; others
/// keep their allowed data.
Json filterBreadcrumb(const Json& breadcrumb, const Scrubber& scrubber);
/// The envelope that carries `event` (one item).
std::string envelopeFor(const Json& event, const Dsn& dsn, std::string_view sentAt);

class Telemetry final : public platform::TelemetrySink {
public:
  struct Options {
    platform::HttpTransport* transport = nullptr;
    app::Timers* timers = nullptr;
    storage::SettingsStore* settings = nullptr;
    /// Log lines; standard error when empty.
    std::function<void(const std::string&)> log;
    /// Receives the effective switch whenever it is set (the host's crash handler).
    std::function<void(bool)> nativeSwitch;
    /// Base address of the usage-event service; no events are sent without one.
    std::string analyticsAddress;
    /// A fixed tag naming this build in usage events.
    std::string source = "folioforge-desktop";
    /// "linux", "macos", "windows".
    std::string os;
    /// Read when a report is sent: the values to cut out (the open project's folder, title and
    /// author, the account's names, service keys).
    std::function<std::vector<PersonalValue>()> personalValues;
  };

  explicit Telemetry(Options options);
  ~Telemetry() override;
  Telemetry(const Telemetry&) = delete;
  Telemetry& operator=(const Telemetry&) = delete;

  /// Once only (false on a later call). Without a usable endpoint the reporter stays inert.
  bool initTelemetry(const TelemetryConfig& config);
  /// enabled = value and configured; passed on to the native switch.
  void setTelemetryEnabled(bool value);
  bool isTelemetryEnabled() const;
  bool isTelemetryConfigured() const;

  /// The author's stored choice (exactly true), false when it cannot be read.
  bool loadOptIn();
  /// Stores the choice, then applies it.
  void saveOptIn(bool value);

  void captureError(const ErrorReport& report);
  void addBreadcrumb(Breadcrumb breadcrumb);

  // platform::TelemetrySink
  void trackEvent(std::string_view name, const nlohmann::json& properties) override;
  void reportPersistence(std::string_view action, std::string_view kind,
                         const nlohmann::json& data) override;
  void captureError(std::string_view message, const nlohmann::json& context) override;

  /// Sends what is waiting now (reports, then one event batch); for shutdown and tests.
  void flush();
  std::size_t queuedEvents() const;
  const std::string& sessionId() const { return sessionId_; }

private:
  void log(const std::string& line) const;
  std::string isoNow() const;
  double unixNow() const;
  std::string randomHex(std::size_t bytes);
  Scrubber currentScrubber() const;
  void sendReports();
  void sendEventBatch();
  void scheduleBatch();

  Options options_;
  mutable std::mutex mutex_;
  bool initialized_ = false;
  std::optional<Dsn> dsn_;
  TelemetryConfig config_;
  bool enabled_ = false;
  std::deque<Json> breadcrumbs_;
  std::deque<Json> reports_;
  std::deque<Json> events_;
  std::mt19937_64 random_;
  std::string sessionId_;
  std::mutex sendMutex_;
};

} // namespace folio::telemetry
