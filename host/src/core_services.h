#pragma once
// The core's long-lived state for one process (settings, pickers, the open project) with every
// core command registered: the desktop window, browser mode and the desktop smoke test all run
// the same core.

#include "app/application.h"
#include "app/commands/storage_commands.h"
#include "app/session.h"
#include "platform/curl_transport.h"
#include "platform/timers.h"
#include "telemetry/telemetry.h"

#include <filesystem>

namespace folio::host {

struct CoreServices {
  explicit CoreServices(app::Application& application,
                        const std::filesystem::path& dataDirectory = {});

  /// After the bridge has stopped: whatever is still unsaved is written, then the settings.
  void finish();

  storage::StorageServices storage;
  platform::CurlTransport transport;
  telemetry::Telemetry telemetry;
  /// Reports and usage batches are sent here, away from autosave's timer thread. Declared
  /// after the reporter, so it stops before the reporter goes.
  app::ThreadTimers telemetryTimers;
  app::Session session;
};

} // namespace folio::host
