#pragma once
// The export channel: tasks sent by the export command, each received by
// exactly one render worker. Closing it ends the render workers once they
// have taken what is left.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>

#include "vx_app/export.hpp"

namespace vx_app {

class ExportChannel {
 public:
  // False when the channel is closed: no render worker will take the task.
  bool send(ExportTask task) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      tasks_.push_back(std::move(task));
    }
    cv_.notify_one();
    return true;
  }
  // The next task; none when the channel is closed and empty, or on stop.
  std::optional<ExportTask> recv(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, stop, [&] { return !tasks_.empty() || closed_; });
    if (tasks_.empty()) return std::nullopt;
    ExportTask task = std::move(tasks_.front());
    tasks_.pop_front();
    return task;
  }
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any cv_;
  std::deque<ExportTask> tasks_;
  bool closed_ = false;
};

}  // namespace vx_app
