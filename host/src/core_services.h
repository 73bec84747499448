#pragma once
// The core's long-lived state for one process (settings, pickers, the open project) with every
// core command registered: the desktop window, browser mode and the desktop smoke test all run
// the same core.

#include "app/application.h"
#include "app/commands/ai_commands.h"
#include "app/commands/storage_commands.h"
#include "app/session.h"
#include "platform/curl_transport.h"
#include "platform/timers.h"
#include "telemetry/telemetry.h"

#include <filesystem>
#include <memory>

namespace folio::host {

struct CoreServices {
  explicit CoreServices(app::Application& application,
                        const std::filesystem::path& dataDirectory = {});

  /// Stops the reporter's sending first: a report on its way never outlives what it uses.
  ~CoreServices();
  CoreServices(const CoreServices&) = delete;
  CoreServices& operator=(const CoreServices&) = delete;

  /// After the bridge has stopped: whatever is still unsaved is written, then the settings.
  void finish();

  storage::StorageServices storage;
  platform::CurlTransport transport;
  /// Reports and usage batches are sent here, away from autosave's timer thread.
  app::ThreadTimers telemetryTimers;
  telemetry::Telemetry telemetry;
  app::Session session;
  std::unique_ptr<ai::AIServices> ai;
};

} // namespace folio::host
