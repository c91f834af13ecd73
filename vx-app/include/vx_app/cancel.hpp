#pragma once
// The stop flag of one job run or export. Copies share the flag; once set it
// stays set. The media tools' runner has the same token (vx_media::sidecar);
// this becomes an alias of it when the app links the media tools.

#include <atomic>
#include <memory>

namespace vx_app {

class CancelToken {
 public:
  CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
  void cancel() const { flag_->store(true, std::memory_order_release); }
  bool is_cancelled() const { return flag_->load(std::memory_order_acquire); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace vx_app
