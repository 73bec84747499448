#pragma once
// What a fatal signal leaves behind: while the author has opted in to crash reports, a handler
// writes the signal and a symbolised backtrace (never memory) to a file in the data folder. The
// next start hands that file to the reporter, which scrubs and sends it, and removes it either
// way.

#include "telemetry/telemetry.h"

#include <filesystem>
#include <optional>
#include <string>

namespace folio::host {

/// The file a crash leaves in `dataDirectory`.
std::filesystem::path crashReportPath(const std::filesystem::path& dataDirectory);

/// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (once per process; a
/// later call only changes the folder). Capture starts off.
void installCrashHandler(const std::filesystem::path& dataDirectory);
/// The native switch: nothing is written while it is off.
void setCrashCaptureEnabled(bool enabled);

/// The report an earlier run left, removed from the disk; none when there is none.
std::optional<std::string> takeCrashReport(const std::filesystem::path& dataDirectory);
/// Takes the earlier run's report and, when reporting is on, hands it to `telemetry`.
void sendPendingCrashReport(telemetry::Telemetry& telemetry,
                            const std::filesystem::path& dataDirectory);

} // namespace folio::host
