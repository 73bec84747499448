#pragma once
// The open project's folder as the asset URL handlers need it. They run on the GUI thread, so
// they must not wait on the session's lock: a save or a dialog the session thread is waiting
// for would stall or deadlock the window. The folder is taken from the session's own
// announcements instead and kept under a lock of its own.

#include "app/event_bus.h"

#include <mutex>
#include <string>

namespace folio::host {

class ProjectFolderWatch {
public:
  /// `initial` is the folder already open when the watch starts (usually none).
  explicit ProjectFolderWatch(app::EventBus& events, std::string initial = {});
  ~ProjectFolderWatch();
  ProjectFolderWatch(const ProjectFolderWatch&) = delete;
  ProjectFolderWatch& operator=(const ProjectFolderWatch&) = delete;

  /// The open project's folder, or empty.
  std::string current() const;

private:
  app::EventBus& events_;
  app::EventBus::Subscription subscription_ = 0;
  mutable std::mutex mutex_;
  std::string folder_;
};

} // namespace folio::host
