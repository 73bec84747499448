#pragma once
// The core's long-lived state for one process (settings, pickers, the open project) with every
// core command registered: the desktop window, browser mode and the desktop smoke test all run
// the same core.

#include "app/application.h"
#include "app/commands/ai_commands.h"
#include "app/commands/storage_commands.h"
#include "app/session.h"

#include <filesystem>
#include <memory>

namespace folio::host {

struct CoreServices {
  explicit CoreServices(app::Application& application,
                        const std::filesystem::path& dataDirectory = {});

  /// After the bridge has stopped: whatever is still unsaved is written, then the settings.
  void finish();

  storage::StorageServices storage;
  app::Session session;
  std::unique_ptr<ai::AIServices> ai;
};

} // namespace folio::host
