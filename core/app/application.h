#pragma once
// The core as one object: the command set, the event bus and the state every face shares.
// Each face (desktop window, browser mode, command line, tests) creates one and adds its own
// native commands on top.

#include "app/dispatcher.h"
#include "app/event_bus.h"
#include "app/menu.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

namespace folio::app {

inline constexpr const char* kProductName = "Folioforge";
inline constexpr const char* kVersion = FOLIO_VERSION;

/// http, https and mailto only: the one rule for every link the application opens outside.
bool isExternalUrlAllowed(std::string_view url);

class Application {
public:
  Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  Dispatcher& dispatcher() { return dispatcher_; }
  EventBus& events() { return events_; }
  MenuState& menuState() { return menuState_; }

  /// The native crash reporter's switch; off until the workspace forwards the author's opt-in.
  bool nativeTelemetryEnabled() const { return nativeTelemetry_.load(); }
  void setNativeTelemetryEnabled(bool enabled);
  /// Called with the new value whenever the switch is set (the crash handler follows it).
  void onNativeTelemetryChanged(std::function<void(bool)> listener);

private:
  void registerCommands();

  Dispatcher dispatcher_;
  EventBus events_;
  MenuState menuState_{events_};
  std::atomic<bool> nativeTelemetry_{false};
  std::mutex nativeTelemetryMutex_;
  std::vector<std::function<void(bool)>> nativeTelemetryListeners_;
};

} // namespace folio::app
