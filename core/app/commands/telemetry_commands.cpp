/*
 * Connects the page to the error reporter and gathers the personal strings paired with their
 * placeholders. The commands read the reporter's state, change the opt-in and pass on errors the
 * page caught. The two collecting functions are separate from the commands: one reads the account
 * from the environment and the password database, the other reads the open project from the
 * session. In their results folders carry false as the last field, while names and titles carry
 * true.
 */
#include "app/commands/telemetry_commands.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>

namespace folio::app {

namespace {

/// Where the page caught an error; anything else is not a page report.
constexpr std::array<std::string_view, 3> kPageFeatures{"window.onerror", "unhandledrejection",
                                                        "errorBoundary"};

Json stateOf(telemetry::Telemetry& telemetry) {
  return Json{{"configured", telemetry.isTelemetryConfigured()},
              {"enabled", telemetry.isTelemetryEnabled()},
              {"optedIn", telemetry.loadOptIn()}};
}

} // namespace

std::vector<telemetry::PersonalValue> accountPersonalValues() {
  std::vector<telemetry::PersonalValue> values;
  // HOME can differ from the folder in the password database, so both are collected. When they are
  // equal the list holds the folder twice.
  if (const char* home = std::getenv("HOME"); home && *home)
    values.push_back({home, "~", false});
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when no entry exists, leaving `found` null, so both are tested. The
  // entry's strings live in `buffer`, which must stay alive and unchanged while they are read. If
  // the lookup fails, the environment's values still stand.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    if (found->pw_dir && *found->pw_dir)
      values.push_back({found->pw_dir, "~", false});
    if (found->pw_name && *found->pw_name)
      values.push_back({found->pw_name, "<user>", true});
    if (found->pw_gecos && *found->pw_gecos) {
      std::string fullName(found->pw_gecos);
      // By convention this field is a comma-separated list that starts with the full name: "Full
      // Name,Room 4" gives "Full Name". Without a comma find returns npos and the whole text is
      // kept; ",Room 4" gives an empty name, which is skipped.
      fullName = fullName.substr(0, fullName.find(','));
      if (!fullName.empty())
        values.push_back({fullName, "<user>", true});
    }
  }
  if (const char* user = std::getenv("USER"); user && *user)
    values.push_back({user, "<user>", true});
  return values;
}

std::vector<telemetry::PersonalValue> projectPersonalValues(const Session& session) {
  std::vector<telemetry::PersonalValue> values;
  const std::string project = session.projectPath();
  // An empty path means there is no project to describe, so the result is empty and the editor
  // state is not read.
  if (project.empty())
    return values;
  values.push_back({project, "<project>", false});
  // The parent of the reference folder is listed, which as a prefix also covers the reference
  // folder itself.
  if (auto series = session.seriesReferenceDir())
    values.push_back({series->parent_path().string(), "<project>", false});
  const model::ProjectInfo info =
      session.read([](const editing::EditorState& editor) { return editor.project(); });
  values.push_back({info.projectTitle, "<title>", true});
  if (info.projectSubtitle)
    values.push_back({*info.projectSubtitle, "<title>", true});
  if (info.projectAuthor)
    values.push_back({*info.projectAuthor, "<user>", true});
  return values;
}

void registerTelemetryCommands(Dispatcher& dispatcher, telemetry::Telemetry& telemetry) {
  dispatcher.add({"telemetry.getState",
                  Affinity::Session,
                  {},
                  "TelemetryState",
                  [&telemetry](const Json&, CommandContext&) { return stateOf(telemetry); }});
  dispatcher.add({"telemetry.setEnabled",
                  Affinity::Session,
                  {flag("enabled")},
                  "TelemetryState",
                  [&telemetry](const Json& args, CommandContext&) {
                    // The choice is saved before the state is read, so the answer describes the
                    // reporter after the change.
                    telemetry.saveOptIn(boolArg(args, "enabled"));
                    return stateOf(telemetry);
                  }});
  // Never fails: a page reporting its own failure must not get a second one back.
  dispatcher.add({"telemetry.captureError",
                  Affinity::Session,
                  {text("feature", "TelemetryPageFeature"), text("message"), optional(text("name")),
                   optional(text("stack"))},
                  "null",
                  [&telemetry](const Json& args, CommandContext&) {
                    const std::string feature = stringArg(args, "feature");
                    bool known = false;
                    for (std::string_view page : kPageFeatures)
                      known = known || page == feature;
                    // An unknown feature is answered with null, just like a report that was taken,
                    // and nothing is captured or counted.
                    if (!known)
                      return Json();
                    telemetry::ErrorReport report;
                    // Name and stack are optional: without them the type is "Error" and the frames
                    // are parsed from an empty string.
                    report.type = optionalStringArg(args, "name").value_or("Error");
                    report.message = stringArg(args, "message");
                    report.frames = telemetry::framesFromPageStack(
                        optionalStringArg(args, "stack").value_or(""));
                    // An error from "errorBoundary" counts as handled; "window.onerror" and
                    // "unhandledrejection" give false.
                    report.handled = feature == "errorBoundary";
                    report.context = Json{{"feature", feature}, {"platform", "page"}};
                    telemetry.captureError(report);
                    // The usage event carries the feature alone; the message and the stack go into
                    // the error report.
                    telemetry.trackEvent("ui_exception", Json{{"feature", feature}});
                    return Json();
                  }});
}

} // namespace folio::app
