/*
 * Keeps a copy of the open project's folder up to date from persistence events. The subscription
 * writes folder_ and current() copies it out, both under mutex_, so publisher and reader may be on
 * different threads. The destructor unsubscribes because the callback holds this.
 */
#include "project_folder_watch.h"

namespace folio::host {

ProjectFolderWatch::ProjectFolderWatch(app::EventBus& events, std::string initial)
    : events_(events), folder_(std::move(initial)) {
  subscription_ = events_.subscribe([this](const std::string& event, const app::Json& payload) {
    if (event != app::events::kPersistenceChanged.name || !payload.is_object())
      return;
    auto handle = payload.find("projectHandle");
    // An event without the key says nothing about the folder; a value that is not a string, such
    // as null, clears it.
    if (handle == payload.end())
      return;
    std::lock_guard lock(mutex_);
    folder_ = handle->is_string() ? handle->get<std::string>() : std::string();
  });
}

ProjectFolderWatch::~ProjectFolderWatch() { events_.unsubscribe(subscription_); }

std::string ProjectFolderWatch::current() const {
  std::lock_guard lock(mutex_);
  return folder_;
}

} // namespace folio::host
