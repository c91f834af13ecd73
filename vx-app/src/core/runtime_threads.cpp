// The local recogniser runtime's short threads as the core starts them, and
// the threads that fetch dropped cloud placeholders.

#include <array>
#include <filesystem>

#include "core/runtime_side.hpp"
#include "vx_app/app_core.hpp"
#include "vx_app/recogniser/whisperx_threads.hpp"
#include "vx_pipeline/analysis.hpp"

namespace vx_app {

namespace fs = std::filesystem;
using vx_core::json::Value;

std::shared_ptr<AppCore::RuntimeSide> AppCore::runtime_side() {
  std::lock_guard lock(set_once_mutex_);
  if (!runtime_side_ && !closing_) runtime_side_ = std::make_shared<RuntimeSide>(*this);
  return runtime_side_;
}

void AppCore::close_runtime_side() {
  {
    std::lock_guard lock(set_once_mutex_);
    closing_ = true;
    runtime_side_.reset();
  }
  // A repair that is still running may start one more download; joining
  // until none is left keeps every thread that could reach the core inside
  // its life.
  for (;;) {
    std::vector<Background> ending;
    {
      std::lock_guard lock(background_mutex_);
      ending.swap(background_);
    }
    if (ending.empty()) return;
    for (auto& b : ending) b.thread.request_stop();
  }
}

void AppCore::whisperx_run(std::shared_ptr<whisperx_get::Installer> installer) {
  std::weak_ptr<whisperx_threads::RuntimeCore> side = runtime_side();
  keep_thread([installer = std::move(installer), side](std::stop_token stop) {
    whisperx_threads::download(installer, side, stop);
  });
}

Value AppCore::whisperx_repair(std::int64_t id) {
  const auto side = runtime_side();
  const auto installer = this->installer();
  if (side && installer && !whisperx_unmanaged)
    keep_thread([installer, side](std::stop_token) { whisperx_threads::repair(installer, side); });
  bool recheck = false;
  if (auto bundle = load_job(id); bundle && side) {
    const fs::path review = bundle->dir.user_stage("review");
    constexpr std::array<const char*, 5> kOwned = {"history.json", "edits.json", "captions.json",
                                                   "slides.json", "transitions.json"};
    std::error_code ec;
    recheck = std::none_of(kOwned.begin(), kOwned.end(),
                           [&](const char* name) { return fs::exists(review / name, ec); });
    if (recheck) {
      keep_thread([side, id, folder = bundle->dir.stage("transcribe")](std::stop_token stop) {
        whisperx_threads::recheck(side, id, folder, [&stop](std::chrono::milliseconds pause) {
          std::mutex m;
          std::condition_variable_any cv;
          std::unique_lock lock(m);
          cv.wait_for(lock, stop, pause, [] { return false; });
        });
      });
    }
  }
  return Value(vx_core::json::Object{{"recheck", Value(recheck)}});
}

void AppCore::download_placeholders(const std::vector<fs::path>& paths) {
  const cloud_download::Download download =
      config_.cloud_download ? config_.cloud_download
                             : cloud_download::Download(cloud_download::system_download);
  for (const auto& path : paths) {
    // No cancel: a download ends when its file comes or its time is up.
    keep_thread([this, path, download](std::stop_token) {
      cloud_download::fetch_and_add(
          *emitter_, path, download,
          [this](const fs::path& file) -> std::expected<std::size_t, std::string> {
            auto report = scan_paths({file});
            if (!report) return std::unexpected(report.error().text());
            return report->added.size();
          });
    });
  }
}

}  // namespace vx_app
