#include "app/event_bus.h"

#include <vector>

namespace folio::app {

EventBus::Subscription EventBus::subscribe(Listener listener) {
  std::lock_guard lock(mutex_);
  Subscription id = next_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void EventBus::unsubscribe(Subscription id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

void EventBus::publish(const EventSpec& event, const Json& payload) const {
  // Copy under the lock and call outside it, so a listener may subscribe or emit in turn.
  std::vector<Listener> targets;
  {
    std::lock_guard lock(mutex_);
    targets.reserve(listeners_.size());
    for (const auto& [id, listener] : listeners_)
      targets.push_back(listener);
  }
  const std::string name(event.name);
  for (const auto& listener : targets)
    listener(name, payload);
}

} // namespace folio::app
