/*
 * Runs keyed one-shot tasks, either on a real thread or under hand-driven time. Both variants keep
 * a map from key to due time and task, so scheduling a key again replaces its pending task, and
 * both remove an entry before running it. ThreadTimers guards the map with a mutex and sleeps on a
 * condition variable; ManualTimers has no lock and moves only in advance().
 */
#include "platform/timers.h"

#include <algorithm>
#include <vector>

namespace folio::app {

ThreadTimers::ThreadTimers() : thread_([this] { run(); }) {}

ThreadTimers::~ThreadTimers() { stop(); }

std::int64_t ThreadTimers::nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::chrono::system_clock::time_point ThreadTimers::wallNow() {
  return std::chrono::system_clock::now();
}

void ThreadTimers::schedule(const std::string& key, std::int64_t delayMs,
                            std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_)
      return;
    tasks_[key] =
        Entry{nowMs() + std::max<std::int64_t>(0, delayMs), ++generation_, std::move(task)};
  }
  wake_.notify_all();
}

// Does not wake the thread, which at worst wakes at the old due time and looks again. A task that
// has already started is not affected.
void ThreadTimers::cancel(const std::string& key) {
  std::lock_guard lock(mutex_);
  tasks_.erase(key);
}

bool ThreadTimers::pending(const std::string& key) {
  std::lock_guard lock(mutex_);
  return tasks_.count(key) > 0;
}

void ThreadTimers::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    tasks_.clear();
  }
  wake_.notify_all();
  // A task may call stop() on the timer thread, and a thread cannot join itself; in that case
  // run() ends once the task returns.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
    thread_.join();
}

void ThreadTimers::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (tasks_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto next = std::min_element(tasks_.begin(), tasks_.end(), [](const auto& a, const auto& b) {
      return a.second.due < b.second.due;
    });
    const std::int64_t wait = next->second.due - nowMs();
    if (wait > 0) {
      // Any wake-up goes back to the search, so a newly scheduled task that is due sooner takes
      // over the wait.
      wake_.wait_for(lock, std::chrono::milliseconds(wait));
      continue;
    }
    std::function<void()> task = std::move(next->second.task);
    tasks_.erase(next);
    // Run without the lock so the task can call schedule() or cancel(). Its entry is already gone,
    // so a task that schedules its own key again keeps the new entry.
    lock.unlock();
    task();
    lock.lock();
  }
}

ManualTimers::ManualTimers(std::chrono::system_clock::time_point wallStart)
    : wallStart_(wallStart) {}

std::chrono::system_clock::time_point ManualTimers::wallNow() {
  return wallStart_ + std::chrono::milliseconds(now_);
}

void ManualTimers::schedule(const std::string& key, std::int64_t delayMs,
                            std::function<void()> task) {
  tasks_[key] = Entry{now_ + std::max<std::int64_t>(0, delayMs), ++sequence_, std::move(task)};
}

// Searches afresh after each task. From time 0, advance(100) runs a task due at 30; if that
// schedules another with a delay of 50, it runs at 80 in the same call. Equal due times run in
// scheduling order.
void ManualTimers::advance(std::int64_t ms) {
  const std::int64_t end = now_ + ms;
  for (;;) {
    auto next = tasks_.end();
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
      if (it->second.due > end)
        continue;
      if (next == tasks_.end() || it->second.due < next->second.due ||
          (it->second.due == next->second.due && it->second.sequence < next->second.sequence)) {
        next = it;
      }
    }
    if (next == tasks_.end())
      break;
    now_ = std::max(now_, next->second.due);
    std::function<void()> task = std::move(next->second.task);
    tasks_.erase(next);
    task();
  }
  now_ = end;
}

std::int64_t ManualTimers::dueIn(const std::string& key) const {
  auto it = tasks_.find(key);
  return it == tasks_.end() ? -1 : it->second.due - now_;
}

} // namespace folio::app
