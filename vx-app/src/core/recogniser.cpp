// The local recogniser's runtime as the jobs meet it: waiting for its
// installation before a transcription needs it.

#include <chrono>

#include "vx_app/app_core.hpp"
#include "vx_app/recogniser/whisperx_installer.hpp"
#include "vx_transcribe/whisperx.hpp"

namespace vx_app {
namespace {

namespace wg = whisperx_get;

// An installation under way or about to try again.
bool working(const wg::State& s) {
  if (const auto* f = std::get_if<wg::Failed>(&s)) return f->retrying;
  return std::holds_alternative<wg::Downloading>(s) || std::holds_alternative<wg::Unpacking>(s);
}

double setup_fraction(const wg::State& s) {
  if (const auto* d = std::get_if<wg::Downloading>(&s); d && d->total > 0)
    return static_cast<double>(d->done) / static_cast<double>(d->total);
  return std::holds_alternative<wg::Ready>(s) ? 1.0 : 0.0;
}

}  // namespace

void AppCore::whisperx_ready(bool report_waiting, std::int64_t id, const CancelToken& token) {
  const auto installer = this->installer();
  if (!installer || whisperx_unmanaged) return;
  bool ready = std::holds_alternative<wg::Ready>(installer->status());
  if (!ready && working(installer->status())) {
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    ready = installer->wait_ready(
        [&] { return token.is_cancelled(); },
        [&](const wg::State& s) {
          if (!report_waiting) return;
          set_waiting(id, "editor_setup");
          const auto now = std::chrono::steady_clock::now();
          if (now - last < std::chrono::milliseconds(900)) return;
          last = now;
          using vx_core::json::Value;
          emitter_->emit("job://progress",
                         Value(vx_core::json::Object{{"job_id", Value(id)},
                                                     {"waiting", Value("editor_setup")},
                                                     {"setup", wg::status_json(s)},
                                                     {"setup_pct", Value(setup_fraction(s))}}));
        });
    if (report_waiting) set_waiting(id, std::nullopt);
  }
  if (ready) {
    auto [runtime, models] = installer->paths();
    vx_transcribe::whisperx::set_bundled(runtime, models);
  }
}

}  // namespace vx_app
