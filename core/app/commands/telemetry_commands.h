#pragma once
// Crash and error reports as commands: "telemetry.*". The page reads and changes the author's
// opt-in here (never through "settings.set", so the running reporter always follows the stored
// choice) and hands over the errors it catches.

#include "app/dispatcher.h"
#include "app/session.h"
#include "telemetry/telemetry.h"

#include <vector>

namespace folio::app {

/// The handlers keep a reference to `telemetry`: it must outlive the dispatcher's use of them.
void registerTelemetryCommands(Dispatcher& dispatcher, telemetry::Telemetry& telemetry);

/// The account's home folder, login and full name.
std::vector<telemetry::PersonalValue> accountPersonalValues();
/// The open project's folder (and its series' folder), title, subtitle and author.
std::vector<telemetry::PersonalValue> projectPersonalValues(const Session& session);

} // namespace folio::app
