#include "vx_app/recogniser/whisperx_threads.hpp"

#include "vx_app/media/import.hpp"
#include "vx_core/log.hpp"
#include "vx_transcribe/whisperx.hpp"

namespace vx_app::whisperx_threads {

namespace fs = std::filesystem;
namespace log = vx_core::log;

whisperx_get::FreeSpace free_space() {
  return [](const fs::path& folder) { return import::disk_free(folder); };
}

void download(std::shared_ptr<Installer> installer, std::weak_ptr<RuntimeCore> core,
              std::stop_token stop) {
  const std::stop_callback wake(stop, [&installer] { installer->wake(); });
  auto nap = [&](std::uint64_t seconds) {
    if (!stop.stop_requested()) installer->nap(seconds);
  };
  const bool worked = installer->run(free_space(), nap, [&] { return stop.stop_requested(); });
  if (worked && std::holds_alternative<whisperx_get::Ready>(installer->status())) {
    const auto [runtime, models] = installer->paths();
    vx_transcribe::whisperx::set_bundled(runtime, models);
    log::emit(log::Level::Info, "vx_app", "whisperx downloaded and in use",
              {{"folder", runtime.string()}});
    if (auto live = core.lock()) live->whisperx_setup();
  }
}

void repair(std::shared_ptr<Installer> installer, std::shared_ptr<RuntimeCore> core) {
  installer->repair();
  core->whisperx_run(std::move(installer));
}

void check(std::shared_ptr<Installer> installer, std::shared_ptr<RuntimeCore> core) {
  if (installer->verify()) return;
  log::emit(log::Level::Warn, "vx_app",
            "whisperx: a run failed and the install is damaged; downloading it again");
  repair(std::move(installer), std::move(core));
}

void recheck(std::shared_ptr<RuntimeCore> core, std::int64_t job, const fs::path& transcribe_folder,
             const std::function<void(std::chrono::milliseconds)>& sleep) {
  if (sleep) sleep(std::chrono::milliseconds(200));
  const vx_media::sidecar::CancelToken token;
  core->whisperx_ready(job, token);
  std::error_code ec;
  std::vector<fs::path> markers;
  for (fs::directory_iterator it(transcribe_folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().ends_with(".failed.txt")) markers.push_back(it->path());
  for (const auto& m : markers) fs::remove(m, ec);
  fs::remove(transcribe_folder / "transcript.json", ec);
  if (auto again = core->reanalyse(job); !again)
    log::emit(log::Level::Warn, "vx_app",
              "whisperx repair: checking the video again: " + again.error(),
              {{"job_id", std::to_string(job)}});
}

}  // namespace vx_app::whisperx_threads
