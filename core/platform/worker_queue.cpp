/*
 * Producers append tasks under one mutex and wake a worker, which takes them from the front and
 * runs each outside the lock. The busy_ count, changed under that same mutex, lets drain tell an
 * empty queue from finished work.
 */
#include "platform/worker_queue.h"

#include <iostream>

namespace folio::app {

WorkerQueue::WorkerQueue(std::string name, unsigned threads) : name_(std::move(name)) {
  if (threads == 0)
    threads = 1;
  for (unsigned i = 0; i < threads; ++i)
    threads_.emplace_back([this] { run(); });
}

WorkerQueue::~WorkerQueue() { shutdown(); }

void WorkerQueue::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_)
      return;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void WorkerQueue::drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return tasks_.empty() && busy_ == 0; });
}

void WorkerQueue::shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && threads_.empty())
      return;
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) {
    if (t.joinable())
      t.join();
  }
  threads_.clear();
}

void WorkerQueue::run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty())
        return; // stopping and nothing left
      task = std::move(tasks_.front());
      tasks_.pop_front();
      // Counted in the same locked step as the pop, so drain cannot find the queue empty and idle
      // while the popped task has yet to run.
      ++busy_;
    }
    // An exception leaving a thread's function would end the process through std::terminate, so it
    // is logged and the worker goes on.
    try {
      task();
    } catch (const std::exception& e) {
      std::cerr << "[" << name_ << "] task failed: " << e.what() << '\n';
    } catch (...) {
      std::cerr << "[" << name_ << "] task failed\n";
    }
    {
      std::lock_guard lock(mutex_);
      --busy_;
      if (tasks_.empty() && busy_ == 0)
        idle_.notify_all();
    }
  }
}

} // namespace folio::app
