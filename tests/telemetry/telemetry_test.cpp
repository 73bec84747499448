// The reporter against a recording transport and hand-driven time, wired to a real session the
// way the application wires it.

#include "../session/session_fixture.h"
#include "recording_transport.h"

#include "app/commands/telemetry_commands.h"
#include "app/dispatcher.h"
#include "telemetry/telemetry.h"

#include <map>
#include <sstream>

namespace folio::telemetry {
namespace {

namespace fs = std::filesystem;
using session_testing::SessionTest;
using testing::RecordingTransport;

constexpr const char* kDsn = "http://publickey@127.0.0.1:9/42";
constexpr const char* kAnalytics = "http://127.0.0.1:9/";
constexpr const char* kPlantedKey = "sk-ant-api03-PLANTEDKEY1234567890";
constexpr const char* kPlantedToken = "PLANTEDTOKEN9876543210";
constexpr const char* kPlantedDeepLink = "PLANTEDDEEPLINK55";

class TelemetryTest : public SessionTest {
protected:
  TelemetryTest() {
    Telemetry::Options options;
    options.transport = &transport;
    options.timers = &timers;
    options.settings = &services->settings();
    options.log = [this](const std::string& line) { logs.push_back(line); };
    options.nativeSwitch = [this](bool on) { native.push_back(on); };
    options.analyticsAddress = kAnalytics;
    options.os = "linux";
    options.personalValues = [this] {
      // The account as the application reads it, with a planted name and home.
      std::vector<PersonalValue> values{{(scratch.path() / "home").string(), "~", false},
                                        {"annalee", "<user>", true},
                                        {"Anna Lee", "<user>", true},
                                        {kPlantedKey, "<key>", false}};
      for (auto& value : app::projectPersonalValues(*session))
        values.push_back(std::move(value));
      return values;
    };
    telemetry = std::make_unique<Telemetry>(options);
    // The session reports through the reporter, as in the application.
    session.reset();
    app::Session::Options sessionOptions;
    sessionOptions.services = services.get();
    sessionOptions.events = &events;
    sessionOptions.timers = &timers;
    sessionOptions.telemetry = telemetry.get();
    sessionOptions.defaultBackupDirectory = scratch.path() / "backups";
    sessionOptions.homeDirectory = (scratch.path() / "home").string();
    sessionOptions.platform = "linux";
    sessionOptions.log = [this](const std::string& line) { logs.push_back(line); };
    session = std::make_unique<app::Session>(sessionOptions);
  }
  ~TelemetryTest() override { session.reset(); }

  void start(const std::string& dsn = kDsn) {
    ASSERT_TRUE(telemetry->initTelemetry({dsn, "0.3.15", ""}));
    telemetry->setTelemetryEnabled(telemetry->loadOptIn());
  }

  /// A book with a title and author worth hiding, and an autosave that will fail.
  void openBookWithFailingAutosave() {
    ASSERT_TRUE(session->createProject("Midnight Orchard", projectPath(), std::nullopt));
    edit([](editing::EditorState& s) { return s.updateProjectAuthor("Anna Lee"); });
    ASSERT_TRUE(session->saveProject());
    const std::string scene = state().manuscript().scenes.front().id;
    const fs::path file = fs::path(projectPath()) / "content/body/chapter/001--untitled.md";
    fs::remove(file);
    fs::create_directories(file / "in-the-way");
    edit([&](editing::EditorState& s) {
      return s.updateSceneContent(scene, "<p>Anna Lee walked into the orchard.</p>");
    });
  }

  /// Everything an outside service could have received.
  std::string everythingSent() const {
    std::ostringstream all;
    for (const auto& request : transport.requests) {
      all << request.url << '\n';
      for (const auto& header : request.headers)
        all << header.name << ": " << header.value << '\n';
      all << request.body << '\n';
    }
    return all.str();
  }

  /// The events inside the envelopes sent so far.
  std::vector<Json> sentReports() const {
    std::vector<Json> out;
    for (const auto& request : transport.sentTo("/envelope/")) {
      std::istringstream lines(request.body);
      std::string header, item, payload;
      std::getline(lines, header);
      std::getline(lines, item);
      std::getline(lines, payload);
      EXPECT_EQ(Json::parse(item)["length"].get<std::size_t>(), payload.size());
      out.push_back(Json::parse(payload));
    }
    return out;
  }

  std::vector<Json> sentEvents() const {
    std::vector<Json> out;
    for (const auto& request : transport.sentTo(kAnalyticsPath)) {
      const Json batch = Json::parse(request.body);
      for (const Json& event : batch["events"])
        out.push_back(event);
    }
    return out;
  }

  void everythingAtOnce() {
    telemetry->captureError(
        std::string("Could not read ") + projectPath() + "/content/x.md for \"Midnight Orchard\" " +
            "with " + kPlantedKey + " and Bearer " + kPlantedToken +
            " from folioforge://auth/callback?access_token=" + kPlantedDeepLink,
        Json{{"feature", "export"}, {"sceneTitle", "Midnight Orchard"}, {"durationMs", 5}});
    ErrorReport page;
    page.type = "TypeError";
    page.message = "annalee's book Midnight Orchard failed";
    page.frames = framesFromPageStack("    at render (file://" + projectPath() +
                                      "/index.js?token=" + kPlantedToken + ":1:2)");
    page.context = Json{{"feature", "errorBoundary"}};
    telemetry->captureError(page);
    telemetry->addBreadcrumb({"fetch", "GET", "info",
                              Json{{"url", std::string("https://x.example/a?key=") + kPlantedKey},
                                   {"method", "GET"},
                                   {"status_code", 401}}});
    telemetry->trackEvent(
        "analysis_error",
        Json{{"kind", "scene"},
             {"message", "SyntaxError: Unexpected token 'A', \"Anna Lee walked\" is not valid "
                         "JSON at position 12"}});
    telemetry->trackEvent("manuscript_imported",
                          Json{{"file", projectPath() + "/Midnight Orchard.docx"}, {"words", 12}});
  }

  RecordingTransport transport;
  std::unique_ptr<Telemetry> telemetry;
  std::vector<bool> native;
};

TEST_F(TelemetryTest, NothingLeavesOrWaitsBeforeTheOptIn) {
  start();
  EXPECT_TRUE(telemetry->isTelemetryConfigured());
  EXPECT_FALSE(telemetry->isTelemetryEnabled());
  openBookWithFailingAutosave();
  everythingAtOnce();
  telemetry->reportPersistence("save", "scene", Json{{"ok", false}, {"errorCode", "io"}});
  for (int second = 0; second < 60; ++second)
    timers.advance(1000);
  EXPECT_TRUE(logged("Autosave failed:"));
  EXPECT_TRUE(transport.requests.empty()) << everythingSent();
  EXPECT_EQ(telemetry->queuedEvents(), 0u);
  EXPECT_FALSE(logged("[analytics]"));
  EXPECT_EQ(native, std::vector<bool>{false});

  // Opting in afterwards sends nothing gathered before it.
  telemetry->saveOptIn(true);
  timers.advance(20'000);
  EXPECT_TRUE(transport.sentTo("/envelope/").empty()) << everythingSent();
  EXPECT_TRUE(transport.sentTo(kAnalyticsPath).empty()) << everythingSent();
}

TEST_F(TelemetryTest, AfterTheOptInNothingPersonalLeaves) {
  services->settings().set(kOptInKey, true);
  start();
  ASSERT_TRUE(telemetry->isTelemetryEnabled());
  openBookWithFailingAutosave();
  timers.advance(2000); // the failing autosave
  everythingAtOnce();
  timers.advance(10'000);

  std::map<std::string, std::vector<Json>> reports;
  for (const Json& report : sentReports())
    reports[report["tags"].value("feature", "")].push_back(report);
  const std::vector<Json> events = sentEvents();
  // The autosave failures (the first and its retry), the error and the page error; two usage
  // events.
  ASSERT_GE(reports["persistence"].size(), 1u) << everythingSent();
  ASSERT_EQ(reports["export"].size(), 1u) << everythingSent();
  ASSERT_EQ(reports["errorBoundary"].size(), 1u) << everythingSent();
  ASSERT_EQ(events.size(), 2u) << everythingSent();

  const std::string all = everythingSent();
  for (const std::string& planted :
       {std::string("Anna"), std::string("annalee"), std::string("Midnight"),
        std::string("Orchard"), std::string("walked"), (scratch.path() / "home").string(),
        projectPath(), std::string("PLANTEDKEY"), std::string(kPlantedToken),
        std::string(kPlantedDeepLink), scratch.path().string()}) {
    EXPECT_EQ(all.find(planted), std::string::npos) << planted << " in:\n" << all;
  }

  const Json& persistence = reports["persistence"][0];
  EXPECT_EQ(persistence["tags"], (Json{{"feature", "persistence"},
                                       {"action", "autosave"},
                                       {"kind", "project"},
                                       {"errorCode", persistence["tags"]["errorCode"]}}));
  EXPECT_FALSE(persistence["tags"]["errorCode"].get<std::string>().empty());
  // The earlier successful save left its breadcrumb; the failure its own.
  const Json crumbs = persistence["breadcrumbs"]["values"];
  ASSERT_GE(crumbs.size(), 2u);
  EXPECT_EQ(crumbs[0]["message"], "save:project");
  EXPECT_EQ(crumbs[0]["level"], "info");
  EXPECT_EQ(crumbs.back()["message"], "autosave:project");
  EXPECT_EQ(crumbs.back()["level"], "error");
  EXPECT_EQ(crumbs.back()["data"]["ok"], false);

  const Json& error = reports["export"][0];
  EXPECT_EQ(error["tags"], (Json{{"feature", "export"}}));
  EXPECT_EQ(error["extra"]["durationMs"], 5);
  EXPECT_FALSE(error["extra"].contains("sceneTitle"));
  EXPECT_EQ(error["release"], "0.3.15");
  EXPECT_EQ(error["environment"], "production");
  EXPECT_EQ(reports["errorBoundary"][0]["exception"]["values"][0]["type"], "TypeError");

  EXPECT_EQ(events[0]["event_name"], "analysis_error");
  EXPECT_EQ(events[0]["properties"],
            (Json{{"kind", "scene"}, {"message", "SyntaxError at position 12"}}));
  EXPECT_EQ(events[0]["session_id"], telemetry->sessionId());
  EXPECT_EQ(events[0]["source"], "folioforge-desktop");
  EXPECT_EQ(events[1]["properties"]["file"], "<project>/<title>.docx");
  EXPECT_TRUE(logged("[analytics] analysis_error"));
}

TEST_F(TelemetryTest, ReportsAreEnvelopesForTheEndpoint) {
  services->settings().set(kOptInKey, true);
  start();
  telemetry->captureError("It broke", Json{{"feature", "export"}});
  timers.advance(0);
  ASSERT_EQ(transport.requests.size(), 1u);
  const auto& request = transport.requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url, "http://127.0.0.1:9/api/42/envelope/");
  EXPECT_EQ(platform::findHeader(request.headers, "content-type"), "application/x-sentry-envelope");
  const auto auth = platform::findHeader(request.headers, "X-Sentry-Auth");
  ASSERT_TRUE(auth);
  EXPECT_NE(auth->find("sentry_key=publickey"), std::string::npos);
  EXPECT_NE(auth->find("sentry_version=7"), std::string::npos);
  const Json header = Json::parse(request.body.substr(0, request.body.find('\n')));
  const Json event = sentReports().at(0);
  EXPECT_EQ(header["event_id"], event["event_id"]);
  EXPECT_EQ(event["event_id"].get<std::string>().size(), 32u);
  EXPECT_EQ(event["exception"]["values"][0]["value"], "It broke");
  EXPECT_FALSE(event.contains("user"));
}

TEST_F(TelemetryTest, TheOptInIsExactlyTrueAndNeedsAnEndpoint) {
  const std::vector<std::pair<Json, bool>> stored{
      {true, true}, {"true", false}, {1, false}, {nullptr, false}, {false, false}};
  for (const auto& [value, expected] : stored) {
    services->settings().set(kOptInKey, value);
    EXPECT_EQ(telemetry->loadOptIn(), expected) << value.dump();
  }
  services->settings().remove(kOptInKey);
  EXPECT_FALSE(telemetry->loadOptIn());

  // Opted in without an endpoint: off, and the host hears off.
  ASSERT_TRUE(telemetry->initTelemetry({"", "0.3.15", "production"}));
  EXPECT_FALSE(telemetry->initTelemetry({kDsn, "0.3.15", "production"}));
  telemetry->saveOptIn(true);
  EXPECT_EQ(services->settings().get(kOptInKey), storage::OrderedJson(true));
  EXPECT_FALSE(telemetry->isTelemetryConfigured());
  EXPECT_FALSE(telemetry->isTelemetryEnabled());
  EXPECT_EQ(native, std::vector<bool>{false});
  telemetry->captureError("x", Json::object());
  telemetry->trackEvent("analysis_run", Json::object());
  timers.advance(30'000);
  EXPECT_TRUE(transport.requests.empty());
}

TEST_F(TelemetryTest, OptingOutDropsWhatWaitsAndStopsSending) {
  services->settings().set(kOptInKey, true);
  start();
  EXPECT_EQ(native, std::vector<bool>{true});
  telemetry->trackEvent("analysis_run", Json::object());
  telemetry->captureError("x", Json::object());
  telemetry->saveOptIn(false);
  EXPECT_EQ(native, (std::vector<bool>{true, false}));
  EXPECT_EQ(services->settings().get(kOptInKey), storage::OrderedJson(false));
  timers.advance(60'000);
  EXPECT_TRUE(transport.requests.empty()) << everythingSent();
  EXPECT_EQ(telemetry->queuedEvents(), 0u);
}

TEST_F(TelemetryTest, EventsGoInBatchesEveryTenSecondsAndFailedOnesComeBack) {
  services->settings().set(kOptInKey, true);
  start();
  for (int i = 0; i < 3; ++i)
    telemetry->trackEvent("return_visit", Json{{"n", i}});
  timers.advance(9'999);
  EXPECT_TRUE(transport.requests.empty());
  transport.status = 503;
  timers.advance(1);
  ASSERT_EQ(transport.requests.size(), 1u);
  EXPECT_EQ(transport.requests[0].url, "http://127.0.0.1:9/api/v1/analytics/ingest/batch");
  EXPECT_EQ(telemetry->queuedEvents(), 3u);

  // The queue keeps the newest 200.
  for (int i = 0; i < 250; ++i)
    telemetry->trackEvent("project_continued", Json{{"n", i}});
  EXPECT_EQ(telemetry->queuedEvents(), 200u);
  transport.status = 200;
  timers.advance(10'000);
  std::vector<Json> events = sentEvents();
  ASSERT_EQ(events.size(), 3u + 200u) << everythingSent().substr(0, 3000);
  EXPECT_EQ(events[3]["properties"]["n"], 50);
  EXPECT_EQ(events.back()["properties"]["n"], 249);
  EXPECT_EQ(telemetry->queuedEvents(), 0u);
}

TEST_F(TelemetryTest, AFailedBatchIsDroppedWhenPuttingItBackWouldOutgrowTheQueue) {
  services->settings().set(kOptInKey, true);
  start();
  for (int i = 0; i < 195; ++i)
    telemetry->trackEvent("analysis_run", Json::object());
  transport.refuse = true;
  bool once = false;
  // Ten more arrive while the batch is on its way.
  transport.onSend = [&] {
    if (std::exchange(once, true))
      return;
    for (int i = 0; i < 10; ++i)
      telemetry->trackEvent("import_error", Json::object());
  };
  timers.advance(10'000);
  EXPECT_EQ(telemetry->queuedEvents(), 10u);
  transport.onSend = nullptr;
  timers.advance(10'000);
  EXPECT_EQ(telemetry->queuedEvents(), 10u);
}

TEST_F(TelemetryTest, ReportsCarryTheLastFiftyBreadcrumbs) {
  services->settings().set(kOptInKey, true);
  start();
  for (int i = 0; i < 60; ++i)
    telemetry->addBreadcrumb({"ui", "step " + std::to_string(i), "", Json{{"view", "write"}}});
  telemetry->captureError("x", Json::object());
  timers.advance(0);
  const Json crumbs = sentReports().at(0)["breadcrumbs"]["values"];
  ASSERT_EQ(crumbs.size(), 50u);
  EXPECT_EQ(crumbs[0]["message"], "step 10");
  EXPECT_EQ(crumbs[49]["message"], "step 59");
  EXPECT_EQ(crumbs[49]["level"], "info");
  EXPECT_EQ(crumbs[49]["data"], (Json{{"view", "write"}}));
}

TEST_F(TelemetryTest, PageCommandsReadAndChangeTheOptInAndReportPageErrors) {
  start();
  app::Dispatcher dispatcher;
  app::registerTelemetryCommands(dispatcher, *telemetry);
  auto state = dispatcher.dispatch("telemetry.getState", Json::object());
  ASSERT_TRUE(state.ok());
  EXPECT_EQ(state.value(), (Json{{"configured", true}, {"enabled", false}, {"optedIn", false}}));
  auto on = dispatcher.dispatch("telemetry.setEnabled", Json{{"enabled", true}});
  ASSERT_TRUE(on.ok());
  EXPECT_EQ(on.value(), (Json{{"configured", true}, {"enabled", true}, {"optedIn", true}}));
  ASSERT_TRUE(services->settings().flush());
  EXPECT_NE(folio::storage::testing::readBytes(services->settings().file())
                .find("\"telemetryEnabled\": true"),
            std::string::npos);

  EXPECT_TRUE(dispatcher
                  .dispatch("telemetry.captureError",
                            Json{{"feature", "somewhere"}, {"message", "not a page error"}})
                  .ok());
  EXPECT_FALSE(dispatcher
                   .dispatch("telemetry.captureError",
                             Json{{"feature", "errorBoundary"}, {"message", "m"}, {"x", 1}})
                   .ok());
  auto sent = dispatcher.dispatch("telemetry.captureError",
                                  Json{{"feature", "unhandledrejection"},
                                       {"message", "Request failed"},
                                       {"name", "TypeError"},
                                       {"stack", "    at run (http://127.0.0.1:1/a.js:1:2)"}});
  ASSERT_TRUE(sent.ok());
  EXPECT_TRUE(sent.value().is_null());
  timers.advance(0);
  const std::vector<Json> reports = sentReports();
  ASSERT_EQ(reports.size(), 1u);
  const Json& exception = reports[0]["exception"]["values"][0];
  EXPECT_EQ(exception["type"], "TypeError");
  EXPECT_EQ(exception["mechanism"]["handled"], false);
  EXPECT_EQ(exception["stacktrace"]["frames"][0]["function"], "run");
  EXPECT_EQ(reports[0]["tags"]["feature"], "unhandledrejection");
  // Counted as a usage event too, by where it surfaced only.
  timers.advance(10'000);
  const std::vector<Json> events = sentEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["event_name"], "ui_exception");
  EXPECT_EQ(events[0]["properties"], (Json{{"feature", "unhandledrejection"}}));
}

} // namespace
} // namespace folio::telemetry
