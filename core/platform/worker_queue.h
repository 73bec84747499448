#pragma once
// A fixed set of threads draining one queue of tasks. With one thread it is a serial queue:
// the session's command thread and the save queue are built on that guarantee.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace folio::app {

class WorkerQueue {
public:
  explicit WorkerQueue(std::string name, unsigned threads = 1);
  ~WorkerQueue();
  WorkerQueue(const WorkerQueue&) = delete;
  WorkerQueue& operator=(const WorkerQueue&) = delete;

  void post(std::function<void()> task);
  /// Blocks until every task posted before this call has finished.
  void drain();
  /// Finishes queued tasks, then stops the threads. Later posts are dropped.
  void shutdown();

private:
  void run();

  std::string name_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> tasks_;
  unsigned busy_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

} // namespace folio::app
