#pragma once
// The router wired to the mock services: settings in a scratch folder, keys in memory, the
// real curl transport, and hand-driven timers. A request runs on its own thread while the
// test thread steps every retry wait the router schedules, recording how long each was.

#include "../mock_services/mock_server.h"
#include "ai/router.h"
#include "platform/curl_transport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <set>

namespace folio::ai::testing {

/// ManualTimers behind a lock, so the router's thread may schedule while the test advances.
class SteppedTimers final : public app::Timers {
public:
  std::int64_t nowMs() override {
    std::lock_guard lock(mutex_);
    return manual_.nowMs();
  }
  std::chrono::system_clock::time_point wallNow() override {
    std::lock_guard lock(mutex_);
    return manual_.wallNow();
  }
  void schedule(const std::string& key, std::int64_t delayMs, std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    scheduled_.push_back(delayMs);
    keys_.insert(key);
    manual_.schedule(key, delayMs, std::move(task));
  }
  void cancel(const std::string& key) override {
    std::lock_guard lock(mutex_);
    keys_.erase(key);
    manual_.cancel(key);
  }
  bool pending(const std::string& key) override {
    std::lock_guard lock(mutex_);
    return manual_.pending(key);
  }
  /// Runs the next pending wait, if any, by moving time to it.
  void advanceToNext() {
    std::lock_guard lock(mutex_);
    std::int64_t next = -1;
    for (const std::string& key : keys_) {
      const std::int64_t due = manual_.dueIn(key);
      if (due >= 0 && (next < 0 || due < next))
        next = due;
    }
    if (next >= 0)
      manual_.advance(next);
  }
  std::vector<std::int64_t> waits() {
    std::lock_guard lock(mutex_);
    return scheduled_;
  }
  bool anyPending() {
    std::lock_guard lock(mutex_);
    for (const std::string& key : keys_) {
      if (manual_.pending(key))
        return true;
    }
    return false;
  }

private:
  std::mutex mutex_;
  app::ManualTimers manual_;
  std::set<std::string> keys_;
  std::vector<std::int64_t> scheduled_;
};

inline std::filesystem::path scratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "folio-ai-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("mkdtemp failed");
  return pattern;
}

class RouterTest : public ::testing::Test {
protected:
  RouterTest()
      : folder_(scratchFolder()), store_(folder_ / "settings.json"),
        settings_(store_, std::make_unique<platform::MemoryCredentialStore>()),
        router_(settings_, transport_, timers_, [this](const LogEntry& e) {
          std::lock_guard lock(logMutex_);
          log_.push_back(e);
        }) {}
  ~RouterTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  /// Selects `provider` and `model`, points it at the mock and stores `key` (none when empty).
  void use(const std::string& provider, const std::string& model,
           const std::string& key = "sk-test-key-0123456789abcdefWXYZ") {
    ASSERT_TRUE(settings_.saveAIProvider(provider).ok());
    ASSERT_TRUE(settings_.saveAIModel(model).ok());
    ASSERT_TRUE(settings_.saveBaseUrl(provider, mock_.base(provider)).ok());
    if (!key.empty()) {
      ASSERT_TRUE(settings_.saveAIApiKeyForProvider(provider, key).ok());
    }
  }

  /// Runs `call` on another thread, stepping every wait it schedules, and answers its result.
  template <class F> AIResult drive(F call) {
    auto running = std::async(std::launch::async, call);
    while (running.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
      timers_.advanceToNext();
    return running.get();
  }

  AIResult send(RequestOptions options = {}, const std::string& user = "Hello there.") {
    return drive([&] { return router_.sendRequest("You are terse.", user, options); });
  }

  std::vector<LogEntry> logOf(const std::string& message) {
    std::lock_guard lock(logMutex_);
    std::vector<LogEntry> out;
    for (const LogEntry& e : log_) {
      if (e.message == message || message.empty())
        out.push_back(e);
    }
    return out;
  }
  std::string allLogText() {
    std::lock_guard lock(logMutex_);
    std::string text;
    for (const LogEntry& e : log_)
      text += e.message + " " + e.details.dump() + "\n";
    return text;
  }

  std::filesystem::path folder_;
  storage::SettingsStore store_;
  AISettings settings_;
  platform::CurlTransport transport_;
  SteppedTimers timers_;
  mock::MockServices mock_;
  std::mutex logMutex_;
  std::vector<LogEntry> log_;
  AIRequestRouter router_;
};

} // namespace folio::ai::testing
