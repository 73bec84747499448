/*
 * Keeps the process-wide set of callers waiting for the GUI thread and marks them abandoned when
 * the application quits. callOnGuiThread registers before it queues work and unregisters when it
 * stops waiting.
 */
#include "gui_thread_call.h"

#include <mutex>
#include <set>

namespace folio::host {

namespace {

// The mutex guards the set and both flags, which are used from several threads.
struct Registry {
  std::mutex mutex;
  std::set<std::shared_ptr<detail::PendingCall>> pending;
  bool quitting = false;
  bool watchingQuit = false;
};

Registry& registry() {
  static Registry r;
  return r;
}

} // namespace

namespace detail {

bool registerPendingCall(const std::shared_ptr<PendingCall>& call) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (r.quitting)
    return false;
  if (!r.watchingQuit) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
      r.watchingQuit = true;
      // Direct: aboutToQuit is emitted on the GUI thread as its loop ends.
      QObject::connect(app, &QCoreApplication::aboutToQuit, [] {
        {
          // The inner scope releases the mutex before abandonPendingGuiCalls locks it again, which
          // would otherwise deadlock. With quitting set first, no new caller can slip in after the
          // sweep.
          std::lock_guard quitLock(registry().mutex);
          registry().quitting = true;
        }
        abandonPendingGuiCalls();
      });
    }
  }
  r.pending.insert(call);
  return true;
}

void unregisterPendingCall(const std::shared_ptr<PendingCall>& call) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.pending.erase(call);
}

} // namespace detail

void abandonPendingGuiCalls() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Only raises the flags; the waiting callers notice within their 50 ms poll and remove
  // themselves.
  for (const auto& call : r.pending)
    call->abandoned.store(true);
}

} // namespace folio::host
