#pragma once
// Timers for the session's background duties (autosave, backups, the navigation history's
// recording delay). The session never reads a clock or sleeps itself: it asks a Timers object,
// so tests drive time by hand and see exactly when each duty runs.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace folio::app {

class Timers {
public:
  virtual ~Timers() = default;
  /// Monotonic milliseconds.
  virtual std::int64_t nowMs() = 0;
  /// Wall-clock time (for backup names and stored timestamps).
  virtual std::chrono::system_clock::time_point wallNow() = 0;
  /// Runs `task` once after `delayMs`, replacing a pending task of the same key.
  virtual void schedule(const std::string& key, std::int64_t delayMs,
                        std::function<void()> task) = 0;
  virtual void cancel(const std::string& key) = 0;
  virtual bool pending(const std::string& key) = 0;
};

/// Real time: one thread sleeps until the next task is due and runs it there.
class ThreadTimers final : public Timers {
public:
  ThreadTimers();
  ~ThreadTimers() override;
  ThreadTimers(const ThreadTimers&) = delete;
  ThreadTimers& operator=(const ThreadTimers&) = delete;

  std::int64_t nowMs() override;
  std::chrono::system_clock::time_point wallNow() override;
  void schedule(const std::string& key, std::int64_t delayMs, std::function<void()> task) override;
  void cancel(const std::string& key) override;
  bool pending(const std::string& key) override;
  /// Drops pending tasks and stops the thread; a running task finishes first.
  void stop();

private:
  struct Entry {
    std::int64_t due = 0;
    std::uint64_t generation = 0;
    std::function<void()> task;
  };
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, Entry> tasks_;
  std::uint64_t generation_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

/// Hand-driven time for tests: nothing runs until advance() passes a task's due time.
class ManualTimers final : public Timers {
public:
  explicit ManualTimers(
      std::chrono::system_clock::time_point wallStart =
          std::chrono::system_clock::time_point(std::chrono::seconds(1'780'000'000)));

  std::int64_t nowMs() override { return now_; }
  std::chrono::system_clock::time_point wallNow() override;
  void schedule(const std::string& key, std::int64_t delayMs, std::function<void()> task) override;
  void cancel(const std::string& key) override { tasks_.erase(key); }
  bool pending(const std::string& key) override { return tasks_.count(key) > 0; }

  /// Moves time forward, running each task as its due time is reached (in due order; a task
  /// may schedule others, which run too when they fall inside the step).
  void advance(std::int64_t ms);
  /// Milliseconds until the task runs, or -1 when none is pending.
  std::int64_t dueIn(const std::string& key) const;

private:
  struct Entry {
    std::int64_t due = 0;
    std::uint64_t sequence = 0;
    std::function<void()> task;
  };
  std::int64_t now_ = 0;
  std::uint64_t sequence_ = 0;
  std::chrono::system_clock::time_point wallStart_;
  std::map<std::string, Entry> tasks_;
};

} // namespace folio::app
