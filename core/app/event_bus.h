#pragma once
// Events flow from the core to every connected face (the UI mirrors, the native menu).

#include "app/command.h"
#include "app/events.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace folio::app {

class EventBus {
public:
  using Listener = std::function<void(const std::string& event, const Json& payload)>;
  using Subscription = std::uint64_t;

  /// Listeners are called on the thread that emits; a face that needs its own thread
  /// (the GUI) posts the call over.
  Subscription subscribe(Listener listener);
  void unsubscribe(Subscription id);
  /// Only events of the table in app/events.h can be sent: the page's bridge is typed from it.
  void publish(const EventSpec& event, const Json& payload = nullptr) const;

private:
  mutable std::mutex mutex_;
  std::map<Subscription, Listener> listeners_;
  Subscription next_ = 1;
};

} // namespace folio::app
