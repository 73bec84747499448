#pragma once
// Runs work that must happen on the GUI thread (native dialogs) for a caller on another thread
// (the session's command thread) and waits for the answer. When the application quits while a
// caller waits, the caller gets no answer instead of waiting for an event loop that will never
// run again, so shutting down never hangs on it.

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace folio::host {

namespace detail {

struct PendingCall {
  std::atomic<bool> abandoned{false};
};

/// Registers a waiting caller; false when the application is already quitting.
bool registerPendingCall(const std::shared_ptr<PendingCall>& call);
void unregisterPendingCall(const std::shared_ptr<PendingCall>& call);

} // namespace detail

/// Makes every caller waiting in callOnGuiThread return without an answer. Runs by itself when
/// the application's event loop ends.
void abandonPendingGuiCalls();

/// Calls `work` on the thread of `context` (directly when already there); nothing when the
/// call was abandoned. Exceptions thrown by `work` reach the caller.
template <class T> std::optional<T> callOnGuiThread(QObject* context, std::function<T()> work) {
  if (!context)
    context = QCoreApplication::instance();
  if (!context || QThread::currentThread() == context->thread())
    return work();

  auto call = std::make_shared<detail::PendingCall>();
  if (!detail::registerPendingCall(call))
    return std::nullopt;
  auto promise = std::make_shared<std::promise<T>>();
  std::future<T> answer = promise->get_future();
  QMetaObject::invokeMethod(
      context,
      [call, promise, work = std::move(work)] {
        if (call->abandoned.load())
          return;
        try {
          promise->set_value(work());
        } catch (...) {
          promise->set_exception(std::current_exception());
        }
      },
      Qt::QueuedConnection);
  while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (call->abandoned.load()) {
      detail::unregisterPendingCall(call);
      return std::nullopt;
    }
  }
  detail::unregisterPendingCall(call);
  return answer.get();
}

} // namespace folio::host
