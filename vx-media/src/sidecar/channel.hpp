#pragma once
// An unbounded queue from one worker thread to the calling thread of a run.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace vx_media::sidecar::detail {

template <class T>
class Channel {
 public:
  enum class Got { Item, Empty, Closed };

  // False when the receiving side is gone.
  bool send(T item) {
    std::lock_guard lock(mutex_);
    if (receiver_gone_) return false;
    items_.push_back(std::move(item));
    ready_.notify_one();
    return true;
  }
  void close_sender() {
    std::lock_guard lock(mutex_);
    sender_done_ = true;
    ready_.notify_all();
  }
  void close_receiver() {
    std::lock_guard lock(mutex_);
    receiver_gone_ = true;
    items_.clear();
  }
  // Waits up to `wait` for an item; Closed once the sender is done and the
  // queue is empty.
  Got receive(T& out, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, wait, [&] { return !items_.empty() || sender_done_; });
    if (!items_.empty()) {
      out = std::move(items_.front());
      items_.pop_front();
      return Got::Item;
    }
    return sender_done_ ? Got::Closed : Got::Empty;
  }
  std::optional<T> try_receive() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    T out = std::move(items_.front());
    items_.pop_front();
    return out;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> items_;
  bool sender_done_ = false;
  bool receiver_gone_ = false;
};

}  // namespace vx_media::sidecar::detail
