#pragma once
// The side of the core that the local recogniser runtime's threads hold.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "vx_app/app_core.hpp"
#include "vx_app/recogniser/whisperx_threads.hpp"

namespace vx_app {

// The threads hold this rather than the core: the core's end resets it and
// joins them, so none of them ever ends the core on its own thread.
class AppCore::RuntimeSide final : public whisperx_threads::RuntimeCore {
 public:
  explicit RuntimeSide(AppCore& core) : core_(core) {}
  void whisperx_setup() override {
    if (core_.config_.whisperx_setup) core_.config_.whisperx_setup();
  }
  void whisperx_run(std::shared_ptr<whisperx_get::Installer> installer) override {
    core_.whisperx_run(std::move(installer));
  }
  void whisperx_ready(std::int64_t job, const CancelToken& cancel) override {
    core_.whisperx_ready(true, job, cancel);
  }
  std::expected<void, std::string> reanalyse(std::int64_t job) override {
    if (auto row = core_.reanalyse(job); !row) return std::unexpected(row.error().text());
    return {};
  }

 private:
  AppCore& core_;
};

}  // namespace vx_app
