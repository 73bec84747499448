/*
 * Queues error reports, breadcrumbs and usage events in memory while consent is on, and posts them
 * over HTTP from timers or flush. initTelemetry must run first with a usable endpoint, since
 * setTelemetryEnabled stays off without one. What is queued is mostly raw: filterEvent,
 * filterBreadcrumb and a fresh Scrubber clean it at the moment of sending. mutex_ guards the
 * queues and the consent flag and is released during network calls; sendMutex_ lets one sender run
 * at a time and is taken before mutex_. The free functions turn page stacks and crash files into
 * frames and reports, and events into envelopes.
 */
#include "telemetry/telemetry.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <iostream>
#include <regex>

namespace folio::telemetry {

namespace {

// Scheduling and cancelling both go by these names, so a timer started under one can be stopped by
// setTelemetryEnabled and the destructor.
constexpr const char* kReportsTimer = "telemetry.reports";
constexpr const char* kEventsTimer = "telemetry.events";
// Counted in bytes, not characters; applied to breadcrumb messages and exception values.
constexpr std::size_t kMaxMessageBytes = 2000;
// Caps the frames recognised by the two stack readers, not the lines they read; captureError adds
// no cap of its own.
constexpr std::size_t kMaxFrames = 100;

std::string clipped(std::string text, std::size_t limit) {
  if (text.size() > limit)
    text.resize(limit);
  return text;
}

// A missing key, a value of another type and an object that is not a map all give the same empty
// string, which reportPersistence uses to fall back from one key to another.
std::string stringField(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

/// Whether a property of a failed analysis is a plain code or name, not text from an answer.
bool isPlainCode(const std::string& value) {
  // Compiled once, on first use. The whole value must match: "HTTP_429" passes, while "Unexpected
  // token" fails on its space, as do an empty value and one of 65 characters.
  static const std::regex code(R"([A-Za-z0-9_.:\-]{1,64})");
  return std::regex_match(value, code);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Report shapes.

std::optional<Dsn> parseDsn(std::string_view text) {
  // Worked example, for what follows the scheme: "k:s@host/a/7/" has its at sign at 3 and its
  // first slash at 8, so the key is "k", the host "host" and the trimmed path "a/7". The last
  // segment, "7", is the project and "a/" the prefix, which gives "host/a/api/7/envelope/".
  const std::size_t schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos)
    return std::nullopt;
  const std::string_view scheme = text.substr(0, schemeEnd);
  if (scheme != "https" && scheme != "http")
    return std::nullopt;
  const std::string_view rest = text.substr(schemeEnd + 3);
  const std::size_t at = rest.find('@');
  const std::size_t slash = rest.find('/');
  // An at sign after the first slash belongs to the path and does not mark a key, so such a text
  // is refused.
  if (at == std::string_view::npos || slash == std::string_view::npos || at > slash || at == 0)
    return std::nullopt;
  std::string_view key = rest.substr(0, at);
  // An older-style secret after the colon is dropped; only the public half is sent in the auth
  // header.
  if (const std::size_t colon = key.find(':'); colon != std::string_view::npos)
    key = key.substr(0, colon);
  const std::string_view host = rest.substr(at + 1, slash - at - 1);
  std::string_view path = rest.substr(slash + 1);
  while (path.ends_with('/'))
    path.remove_suffix(1);
  if (host.empty() || path.empty() || key.empty())
    return std::nullopt;
  const std::size_t lastSlash = path.rfind('/');
  const std::string_view project =
      lastSlash == std::string_view::npos ? path : path.substr(lastSlash + 1);
  const std::string_view prefix =
      lastSlash == std::string_view::npos ? std::string_view() : path.substr(0, lastSlash + 1);
  // The project becomes a path segment in the middle of the envelope URL, where a query or
  // fragment would cut off the rest.
  if (project.empty() || project.find_first_of("?#") != std::string_view::npos)
    return std::nullopt;
  Dsn dsn;
  dsn.text = std::string(text);
  dsn.publicKey = std::string(key);
  dsn.envelopeUrl = fmt::format("{}://{}/{}api/{}/envelope/", scheme, host, prefix, project);
  return dsn;
}

Json framesFromPageStack(std::string_view stack) {
  static const std::regex chrome(R"(^\s*at\s+(?:(.*?)\s+\()?(.+?):(\d+):(\d+)\)?\s*$)");
  static const std::regex gecko(R"(^\s*(.*?)@(.+?):(\d+):(\d+)\s*$)");
  Json frames = Json::array();
  std::size_t start = 0;
  while (start < stack.size() && frames.size() < kMaxFrames) {
    std::size_t end = stack.find('\n', start);
    if (end == std::string_view::npos)
      end = stack.size();
    const std::string line(stack.substr(start, end - start));
    start = end + 1;
    std::smatch m;
    if (std::regex_match(line, m, chrome) || std::regex_match(line, m, gecko)) {
      Json frame{{"function", m[1].str().empty() ? "?" : m[1].str()},
                 {"filename", m[2].str()},
                 {"lineno", std::stoll(m[3].str())},
                 {"colno", std::stoll(m[4].str())}};
      frames.push_back(std::move(frame));
    }
  }
  return frames;
}

// Needs a first line such as "signal 11 SIGSEGV"; without it there is no report at all. Later
// lines that do not look like frames are skipped, so a crash file cut short still yields a report
// with the frames it has.
std::optional<ErrorReport> reportFromCrashFile(std::string_view text) {
  static const std::regex header(R"(^signal (\d+) (\w+))");
  // backtrace_symbols_fd: "binary(symbol+0x1c) [0x55d0c0ffee00]".
  static const std::regex frame(R"(^(.*?)\((.*?)\)\s*\[(0x[0-9a-fA-F]+)\]\s*$)");
  const std::size_t firstEnd = text.find('\n');
  const std::string first(text.substr(0, firstEnd));
  std::smatch m;
  if (!std::regex_search(first, m, header))
    return std::nullopt;
  ErrorReport report;
  report.type = m[2].str();
  report.message =
      fmt::format("The application stopped on signal {} ({}).", m[1].str(), m[2].str());
  report.handled = false;
  report.context = Json{{"feature", "crash"}, {"errorCode", m[2].str()}};
  // With no line break the whole text is the header, and starting at the end leaves the loop
  // without frames.
  std::size_t start = firstEnd == std::string_view::npos ? text.size() : firstEnd + 1;
  while (start < text.size() && report.frames.size() < kMaxFrames) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string line(text.substr(start, end - start));
    start = end + 1;
    std::smatch f;
    if (std::regex_match(line, f, frame)) {
      std::string function = f[2].str();
      // The symbol's offset is cut off: "app(save+0x1c) [0x55d0]" gives "save", while "app(+0x1c)
      // [0x55d0]" leaves nothing and becomes "?".
      if (const std::size_t plus = function.find('+'); plus != std::string::npos)
        function.resize(plus);
      report.frames.push_back(Json{{"function", function.empty() ? "?" : function},
                                   {"package", f[1].str()},
                                   {"instruction_addr", f[3].str()}});
    }
  }
  return report;
}

// Builds a new object from named keys instead of deleting from the old one, so an unknown
// top-level key is left out without further work.
Json filterBreadcrumb(const Json& breadcrumb, const Scrubber& scrubber) {
  Json out = Json::object();
  for (const char* key : {"timestamp", "category", "level", "type"}) {
    if (auto it = breadcrumb.find(key); it != breadcrumb.end())
      out[key] = it->is_string() ? Json(scrubber.scrub(it->get<std::string>())) : *it;
  }
  const std::string category = stringField(breadcrumb, "category");
  if (auto it = breadcrumb.find("message"); it != breadcrumb.end() && it->is_string())
    out["message"] = scrubber.scrub(it->get<std::string>());
  const Json data = breadcrumb.value("data", Json::object());
  // Network breadcrumbs have their own short key list in place of the allowed context keys, and
  // their URL goes through scrubUrl, which removes the query and fragment.
  if (category == "fetch" || category == "xhr") {
    Json kept = Json::object();
    if (data.is_object()) {
      for (const char* key : {"request_body_size", "response_body_size", "status_code", "method"}) {
        if (auto it = data.find(key); it != data.end() && (it->is_number() || it->is_string()))
          kept[key] = it->is_string() ? Json(scrubber.scrub(it->get<std::string>())) : *it;
      }
      if (auto it = data.find("url"); it != data.end() && it->is_string())
        kept["url"] = scrubber.scrubUrl(it->get<std::string>());
    }
    out["data"] = std::move(kept);
  } else {
    out["data"] = filterContext(data, scrubber);
  }
  return out;
}

// Starts from a full copy, unlike filterBreadcrumb: a new top-level field added in captureError is
// sent as it stands unless a step here handles it.
Json filterEvent(const Json& event, const Scrubber& scrubber) {
  Json out = event;
  // The message may be a plain string or an object with a "formatted" string; any other shape is
  // removed.
  if (auto it = out.find("message"); it != out.end()) {
    if (it->is_string())
      *it = scrubber.scrub(it->get<std::string>());
    else if (it->is_object() && it->contains("formatted") && (*it)["formatted"].is_string())
      (*it)["formatted"] = scrubber.scrub((*it)["formatted"].get<std::string>());
    else
      out.erase(it);
  }
  if (auto ex = out.find("exception"); ex != out.end() && ex->is_object()) {
    // Indexing a missing key here inserts a null, and looping over null runs zero times, so an
    // exception without values or a stack trace without frames is passed over.
    for (Json& value : (*ex)["values"]) {
      if (value.contains("value") && value["value"].is_string())
        value["value"] = scrubber.scrub(value["value"].get<std::string>());
      if (value.contains("type") && value["type"].is_string())
        value["type"] = scrubber.scrub(value["type"].get<std::string>());
      if (!value.contains("stacktrace"))
        continue;
      for (Json& frame : value["stacktrace"]["frames"]) {
        // These can be page addresses as well as file paths, so scrubUrl is used to drop their
        // queries too.
        for (const char* key : {"filename", "abs_path", "package", "module"}) {
          if (frame.contains(key) && frame[key].is_string())
            frame[key] = scrubber.scrubUrl(frame[key].get<std::string>());
        }
        if (frame.contains("function") && frame["function"].is_string())
          frame["function"] = scrubber.scrub(frame["function"].get<std::string>());
      }
    }
  }
  // captureError puts the same context in both "tags" and "extra". Each is split by key and the
  // halves merged, so a key found in both ends up once, on the side isTagKey picks; if the values
  // differ, the one from "extra" wins because it is merged last.
  Json tags = Json::object();
  Json extra = Json::object();
  for (const char* key : {"tags", "extra"}) {
    if (!out.contains(key))
      continue;
    const SplitContext split = splitContext(out[key], scrubber);
    tags.update(split.tags);
    extra.update(split.extra);
  }
  out["tags"] = std::move(tags);
  out["extra"] = std::move(extra);
  if (auto crumbs = out.find("breadcrumbs"); crumbs != out.end()) {
    Json values = Json::array();
    // Takes both a bare list and an object with "values". The conditional makes a copy that the
    // reference keeps alive, so overwriting *crumbs below does not disturb the list.
    const Json& list = crumbs->is_object() ? crumbs->value("values", Json::array()) : *crumbs;
    if (list.is_array()) {
      for (const Json& crumb : list)
        values.push_back(filterBreadcrumb(crumb, scrubber));
    }
    *crumbs = Json{{"values", std::move(values)}};
  }
  // Nothing the reporter was not asked to carry: no user, no machine name, no request.
  for (const char* key : {"user", "server_name", "request", "contexts_user"})
    out.erase(key);
  return out;
}

std::string envelopeFor(const Json& event, const Dsn& dsn, std::string_view sentAt) {
  // Serialised once, because the item header must give the exact byte length of the payload that
  // follows: {"a":1} has length 7.
  const std::string payload = event.dump();
  const Json header{{"event_id", event.value("event_id", "")},
                    {"dsn", dsn.text},
                    {"sent_at", std::string(sentAt)}};
  const Json item{
      {"type", "event"}, {"content_type", "application/json"}, {"length", payload.size()}};
  return header.dump() + "\n" + item.dump() + "\n" + payload + "\n";
}

// ---------------------------------------------------------------------------------------------
// The reporter.

Telemetry::Telemetry(Options options) : options_(std::move(options)) {
  std::random_device device;
  // Two draws are combined to fill a 64-bit seed.
  random_.seed((static_cast<std::uint64_t>(device()) << 32) ^ device());
  // A version 4 UUID.
  std::string hex = randomHex(16);
  hex[12] = '4';
  // The first digit of the fourth group holds the variant, binary 10xx, which leaves 8, 9, a or b.
  // Position 12 above is the first digit of the third group, the version.
  hex[16] = "89ab"[random_() % 4];
  sessionId_ = hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
               hex.substr(16, 4) + "-" + hex.substr(20);
}

Telemetry::~Telemetry() {
  // The scheduled callbacks capture this, so they must not outlive the object.
  if (options_.timers) {
    options_.timers->cancel(kReportsTimer);
    options_.timers->cancel(kEventsTimer);
  }
}

// initTelemetry and trackEvent call this with mutex_ held, so a log hook must not call back into a
// method that locks it.
void Telemetry::log(const std::string& line) const {
  if (options_.log)
    options_.log(line);
  else
    std::cerr << line << '\n';
}

std::string Telemetry::randomHex(std::size_t bytes) {
  std::string out;
  // Each draw is padded to at least 16 digits, so 16 bytes take two draws and give 32 digits.
  while (out.size() < bytes * 2)
    out += fmt::format("{:016x}", random_());
  out.resize(bytes * 2);
  return out;
}

double Telemetry::unixNow() const {
  const auto now = options_.timers ? options_.timers->wallNow() : std::chrono::system_clock::now();
  return std::chrono::duration<double>(now.time_since_epoch()).count();
}

std::string Telemetry::isoNow() const {
  const auto now = options_.timers ? options_.timers->wallNow() : std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Milliseconds within the second: 1.5 s after the epoch prints as 1970-01-01T00:00:01.500Z.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
}

bool Telemetry::initTelemetry(const TelemetryConfig& config) {
  std::lock_guard lock(mutex_);
  if (initialized_)
    return false;
  // Set before the address is parsed, so a call with a bad address also uses up the single
  // initialisation.
  initialized_ = true;
  config_ = config;
  if (config_.environment.empty())
    config_.environment = "production";
  if (!config.dsn.empty()) {
    dsn_ = parseDsn(config.dsn);
    if (!dsn_)
      log("[telemetry] The crash-report endpoint is not a valid address; reporting stays off.");
  }
  // Keeps the rule that enabled_ implies dsn_, a transport and timers. captureError, scheduleBatch
  // and the senders use those pointers without checking them again.
  if (!options_.transport || !options_.timers)
    dsn_.reset();
  enabled_ = false;
  return true;
}

bool Telemetry::isTelemetryConfigured() const {
  std::lock_guard lock(mutex_);
  return dsn_.has_value();
}

bool Telemetry::isTelemetryEnabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

void Telemetry::setTelemetryEnabled(bool value) {
  bool effective = false;
  {
    std::lock_guard lock(mutex_);
    // A request to switch on has no effect without a usable endpoint; the host's switch below is
    // given this result, not the requested value.
    effective = value && dsn_.has_value();
    const bool was = enabled_;
    enabled_ = effective;
    if (!effective) {
      // Consent withdrawn: nothing gathered under it is sent afterwards.
      breadcrumbs_.clear();
      reports_.clear();
      events_.clear();
    }
    if (options_.timers) {
      if (!effective) {
        options_.timers->cancel(kReportsTimer);
        options_.timers->cancel(kEventsTimer);
      } else if (!was) {
        // Only on the change from off to on, so repeating the opt-in does not restart the batch
        // interval.
        scheduleBatch();
      }
    }
  }
  // Called after mutex_ is released, so the host may query this object from its switch.
  if (options_.nativeSwitch) {
    try {
      options_.nativeSwitch(effective);
    } catch (...) {
      // The host's switch cannot fail the opt-in.
    }
  }
}

// A missing, non-boolean or unreadable setting counts as no consent. This only reads the choice;
// setTelemetryEnabled still has to apply it.
bool Telemetry::loadOptIn() {
  if (!options_.settings)
    return false;
  try {
    const auto stored = options_.settings->get(kOptInKey);
    return stored && stored->is_boolean() && stored->get<bool>();
  } catch (const std::exception& e) {
    log(std::string("Failed to load telemetry preference: ") + e.what());
    return false;
  }
}

void Telemetry::saveOptIn(bool value) {
  if (options_.settings) {
    try {
      options_.settings->set(kOptInKey, value);
    } catch (const std::exception& e) {
      log(std::string("Failed to save telemetry preference: ") + e.what());
    }
  }
  // Applied even if storing failed: the choice then holds for this run, and the next one reads
  // whatever was stored before.
  setTelemetryEnabled(value);
}

void Telemetry::addBreadcrumb(Breadcrumb breadcrumb) {
  try {
    std::lock_guard lock(mutex_);
    if (!enabled_)
      return;
    Json crumb{{"timestamp", unixNow()},
               {"category", std::move(breadcrumb.category)},
               {"message", clipped(std::move(breadcrumb.message), kMaxMessageBytes)},
               {"level", breadcrumb.level.empty() ? "info" : breadcrumb.level},
               {"data", breadcrumb.data.is_object() ? breadcrumb.data : Json::object()}};
    breadcrumbs_.push_back(std::move(crumb));
    // The oldest go first. Breadcrumbs are not cleared after a report, so later reports repeat the
    // recent trail.
    while (breadcrumbs_.size() > kMaxBreadcrumbs)
      breadcrumbs_.pop_front();
  } catch (...) {
    // A breadcrumb that cannot be recorded is not worth a failure.
  }
}

void Telemetry::captureError(const ErrorReport& report) {
  try {
    std::lock_guard lock(mutex_);
    if (!enabled_)
      return;
    // A full queue refuses the new report and keeps the earlier ones, the opposite of breadcrumbs
    // and usage events.
    if (reports_.size() >= kMaxQueuedReports)
      return;
    Json frames = Json::array();
    // The envelope lists frames outermost first.
    for (auto it = report.frames.rbegin(); it != report.frames.rend(); ++it)
      frames.push_back(*it);
    Json exception{{"type", report.type.empty() ? "Error" : report.type},
                   {"value", clipped(report.message, kMaxMessageBytes)},
                   {"mechanism", {{"type", "generic"}, {"handled", report.handled}}}};
    if (!frames.empty())
      exception["stacktrace"] = Json{{"frames", std::move(frames)}};
    // Values the caller supplied for "os" and "appVersion" are kept; only gaps are filled.
    Json context = report.context.is_object() ? report.context : Json::object();
    if (!options_.os.empty() && !context.contains("os"))
      context["os"] = options_.os;
    if (!context.contains("appVersion"))
      context["appVersion"] = config_.release;
    Json event{{"event_id", randomHex(16)},
               {"timestamp", unixNow()},
               {"platform", "native"},
               {"level", report.handled ? "error" : "fatal"},
               {"logger", "folioforge"},
               {"release", config_.release},
               {"environment", config_.environment},
               {"exception", {{"values", Json::array({std::move(exception)})}}},
               {"tags", context},
               {"extra", context},
               {"breadcrumbs", {{"values", Json(breadcrumbs_)}}}};
    if (!options_.os.empty())
      event["contexts"] = Json{{"os", {{"name", options_.os}}}};
    reports_.push_back(std::move(event));
    // sendReports locks mutex_ and waits on the network, so it is handed to a timer instead of
    // being called here under the lock. One run drains the whole queue.
    options_.timers->schedule(kReportsTimer, 0, [this] { sendReports(); });
  } catch (...) {
    // Reporting never fails the caller.
  }
}

// Leaves the type empty, which the other overload sends as "Error".
void Telemetry::captureError(std::string_view message, const nlohmann::json& context) {
  ErrorReport report;
  report.message = std::string(message);
  report.context = context;
  captureError(report);
}

void Telemetry::reportPersistence(std::string_view action, std::string_view kind,
                                  const nlohmann::json& data) {
  if (!isTelemetryEnabled())
    return;
  try {
    // Only an explicit false marks a failure; a missing "ok" counts as success.
    const bool ok = !(data.is_object() && data.contains("ok") && data["ok"] == false);
    Json crumbData{{"action", action}, {"kind", kind}, {"ok", ok}};
    if (data.is_object()) {
      for (const char* key : {"durationMs", "errorCode"}) {
        if (data.contains(key))
          crumbData[key] = data[key];
      }
      // A ready-made suffix is preferred to the full scene id. Either is cut to its last 6
      // characters, so "scene-123456" leaves "123456".
      const std::string id = stringField(data, "idSuffix").empty() ? stringField(data, "sceneId")
                                                                   : stringField(data, "idSuffix");
      if (!id.empty())
        crumbData["sceneIdSuffix"] = idSuffix(id);
    }
    // Added before the error is captured, because captureError copies the trail and should include
    // this step.
    addBreadcrumb(
        {"persistence", fmt::format("{}:{}", action, kind), ok ? "info" : "error", crumbData});
    if (!ok) {
      Json context = crumbData;
      context["feature"] = "persistence";
      captureError(fmt::format("Persistence failed: {}:{}", action, kind), context);
    }
  } catch (...) {
    // Reporting never fails the caller.
  }
}

void Telemetry::trackEvent(std::string_view name, const nlohmann::json& properties) {
  try {
    std::lock_guard lock(mutex_);
    // Usage events need the same consent as reports; before it nothing is kept.
    if (!enabled_ || options_.analyticsAddress.empty())
      return;
    Json props = properties.is_object() ? properties : Json::object();
    // Parser messages can quote the analysed answer, so string properties that are not plain codes
    // are reduced before they enter the queue, not at sending.
    if (name == "analysis_error") {
      for (auto& [key, value] : props.items()) {
        if (value.is_string() && !isPlainCode(value.get<std::string>()))
          value = parserMessageSummary(value.get<std::string>());
      }
    }
    events_.push_back(Json{{"event_name", name},
                           {"timestamp", isoNow()},
                           {"session_id", sessionId_},
                           {"source", options_.source},
                           {"properties", std::move(props)}});
    while (events_.size() > kMaxQueuedEvents)
      events_.pop_front();
    // Only the event's name is logged, without its properties.
    log("[analytics] " + std::string(name));
  } catch (...) {
    // Reporting never fails the caller.
  }
}

std::size_t Telemetry::queuedEvents() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

// Built anew for each send, so the personal values are those known at that moment, not at capture.
Scrubber Telemetry::currentScrubber() const {
  Scrubber scrubber;
  if (options_.personalValues) {
    try {
      scrubber.setPersonalValues(options_.personalValues());
    } catch (...) {
      // Without the personal values the pattern rules still apply.
    }
  }
  return scrubber;
}

void Telemetry::scheduleBatch() {
  // Each run arms the next one. Sending comes first and without mutex_, which sendEventBatch locks
  // itself; consent is then checked again, so a withdrawal during the send ends the chain.
  options_.timers->schedule(kEventsTimer, kEventBatchIntervalMs, [this] {
    sendEventBatch();
    std::lock_guard lock(mutex_);
    if (enabled_)
      scheduleBatch();
  });
}

void Telemetry::sendReports() {
  std::lock_guard sending(sendMutex_);
  std::deque<Json> reports;
  std::optional<Dsn> dsn;
  {
    std::lock_guard lock(mutex_);
    if (!enabled_ || !dsn_)
      return;
    // Emptied under the lock, so errors captured during the sending go to a fresh queue. Reports
    // taken here are not put back when sending fails.
    reports.swap(reports_);
    dsn = dsn_;
  }
  if (reports.empty())
    return;
  const Scrubber scrubber = currentScrubber();
  for (const Json& event : reports) {
    {
      // Each send can take seconds; if consent is withdrawn meanwhile, the remaining reports are
      // dropped.
      std::lock_guard lock(mutex_);
      if (!enabled_)
        return;
    }
    // Inside the loop, so an exception costs one report and the next is still tried.
    try {
      platform::HttpRequest request;
      request.method = "POST";
      request.url = dsn->envelopeUrl;
      request.headers = {
          {"Content-Type", "application/x-sentry-envelope"},
          {"X-Sentry-Auth",
           fmt::format("Sentry sentry_version=7, sentry_client=folioforge/{}, sentry_key={}",
                       config_.release, dsn->publicKey)}};
      request.body = envelopeFor(filterEvent(event, scrubber), *dsn, isoNow());
      // Short: the last report may hold up quitting.
      request.connectTimeout = std::chrono::milliseconds(5'000);
      // Applies to each request: flushing three reports and one event batch can wait about 40
      // seconds.
      request.totalTimeout = std::chrono::milliseconds(10'000);
      auto sent = options_.transport->send(request, platform::CancelToken());
      if (!sent)
        log("[telemetry] A report could not be sent: " + scrubber.scrub(sent.error().message));
      else if (!sent.value().success())
        log(fmt::format("[telemetry] The report service answered {}.", sent.value().status));
    } catch (const std::exception& e) {
      log(std::string("[telemetry] A report could not be sent: ") + scrubber.scrub(e.what()));
    }
  }
}

void Telemetry::sendEventBatch() {
  std::lock_guard sending(sendMutex_);
  std::vector<Json> batch;
  {
    std::lock_guard lock(mutex_);
    if (!enabled_ || events_.empty() || options_.analyticsAddress.empty())
      return;
    batch.assign(events_.begin(), events_.end());
    events_.clear();
  }
  const Scrubber scrubber = currentScrubber();
  Json events = Json::array();
  for (const Json& event : batch) {
    // Only the copy is scrubbed. The batch keeps the events as queued, so a retry cleans them with
    // the personal values known by then.
    Json scrubbed = event;
    scrubbed["properties"] = scrubber.scrubAll(event["properties"]);
    events.push_back(std::move(scrubbed));
  }
  bool delivered = false;
  try {
    std::string base = options_.analyticsAddress;
    // The path is joined to a base without trailing slashes: "host/app//" becomes "host/app".
    while (base.ends_with('/'))
      base.pop_back();
    platform::HttpRequest request;
    request.method = "POST";
    request.url = base + kAnalyticsPath;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = Json{{"events", std::move(events)}}.dump();
    request.connectTimeout = std::chrono::milliseconds(5'000);
    request.totalTimeout = std::chrono::milliseconds(10'000);
    auto sent = options_.transport->send(request, platform::CancelToken());
    delivered = sent && sent.value().success();
    if (!sent)
      log("[analytics] The batch could not be sent: " + scrubber.scrub(sent.error().message));
    else if (!delivered)
      log(fmt::format("[analytics] The usage service answered {}.", sent.value().status));
  } catch (const std::exception& e) {
    log(std::string("[analytics] The batch could not be sent: ") + scrubber.scrub(e.what()));
  }
  if (delivered)
    return;
  // Consent may have been withdrawn during the send, so it is checked again. The batch goes back
  // whole or is dropped whole.
  std::lock_guard lock(mutex_);
  // Put back ahead of newer events, unless that would outgrow the queue.
  if (enabled_ && batch.size() + events_.size() <= kMaxQueuedEvents)
    events_.insert(events_.begin(), batch.begin(), batch.end());
}

// Sends on the calling thread and returns when both are done. It must not be called with mutex_
// held, and it sends nothing while reporting is off.
void Telemetry::flush() {
  sendReports();
  sendEventBatch();
}

} // namespace folio::telemetry
