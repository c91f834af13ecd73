// The example run: the whole job on a generated talk, from recording to a
// finished social video. It records a short espeak-ng talk with a line said
// twice, a filler and long pauses over a generated picture, adds it to a job
// store of its own, lets the worker analyse, transcribe and plan it, and
// exports the reviewed plan as a portrait MP4. Loopback stand-ins answer for
// the cloud recogniser and the AI service with what those services answer
// for this recording, so no keys or network are needed.
//
//   vantrel-example <new output folder>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "core_support.hpp"
#include "talk_fixture.hpp"
#include "vx_app/app_core.hpp"
#include "vx_app/pipeline.hpp"
#include "vx_core/json.hpp"

namespace {

namespace fs = std::filesystem;
using vx_core::json::Value;

// Prints the job's stages and the export's progress as they come.
class PrintingEmitter final : public vx_app::Emitter {
 public:
  void emit(std::string_view event, const Value& payload) override {
    std::lock_guard lock(mutex_);
    if (event == "job://state") {
      const std::string state = vx_app::testing::state_of({std::string(event), payload});
      if (!state.empty() && state != last_state_) {
        fmt::print("  job: {}\n", state);
        last_state_ = state;
      }
    } else if (event == "export://progress") {
      const Value* pct = payload.find("total_pct");
      const int tenth = pct ? static_cast<int>(pct->as_float() * 10) : 0;
      if (tenth > last_tenth_) {
        fmt::print("  export: {}%\n", tenth * 10);
        last_tenth_ = tenth;
      }
    } else if (event == "export://done") {
      exported_ = true;
    }
    std::fflush(stdout);
    cv_.notify_all();
  }
  template <class Pred>
  bool wait(Pred pred, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [&] { return pred(last_state_, exported_); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::string last_state_;
  int last_tenth_ = 0;
  bool exported_ = false;
};

int fail(const std::string& why) {
  fmt::print(stderr, "vantrel-example: {}\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: vantrel-example <new output folder>");
  const fs::path out = fs::absolute(argv[1]);
  std::error_code ec;
  if (fs::exists(out, ec) && !fs::is_empty(out, ec))
    return fail(fmt::format("{} already holds files; name a new or empty folder", out.string()));
  const fs::path work = out / "work";
  fs::create_directories(work, ec);
  if (ec) return fail(fmt::format("{} could not be made: {}", work.string(), ec.message()));
  auto tools = vx_media::sidecar::Sidecar::locate();
  if (!tools) return fail(tools.error().message());

  fmt::print("Recording the example talk into {}\n", work.string());
  const auto talk = vx_app::testing::talk::record_talk(work);
  vx_app::testing::talk::Services services(talk);

  auto emitter = std::make_shared<PrintingEmitter>();
  vx_app::CoreConfig config;
  config.db_path = work / "jobs.sqlite";
  config.cache_root = work / "cache";
  config.tools = *tools;
  config.stages = vx_app::pipeline::make_stages(services.setup(work));
  auto core = vx_app::AppCore::create(std::move(config), emitter);
  if (!core) return fail(core.error().text());

  auto id = (*core)->db().insert(talk.video.string(), talk.video.string(), "talk.mp4", 1);
  if (!id || !*id) return fail("the talk could not be added to the job store");
  fmt::print("Analysing, transcribing and planning {}\n", talk.video.filename().string());
  (*core)->start_workers();
  (*core)->wake_workers();
  const bool settled =
      emitter->wait([](const std::string& state,
                       bool) { return state == "ready_for_review" || state == "failed"; },
                    std::chrono::minutes(10));
  auto row = (*core)->db().get(**id);
  if (!settled || !row || !*row) return fail("the job did not finish within ten minutes");
  if ((*row)->state != "ready_for_review")
    return fail(fmt::format("the job failed: {}", (*row)->error.value_or("no reason given")));

  fmt::print("Exporting the planned edit\n");
  auto started =
      (*core)->export_jobs({**id}, {vx_jobs::export_::ExportKind::Social}, out, "Example");
  if (!started) return fail(started.error().text());
  if (!emitter->wait([](const std::string&, bool exported) { return exported; },
                     std::chrono::minutes(10)))
    return fail("the export did not finish within ten minutes");

  row = (*core)->db().get(**id);
  if (!row || !*row || !(*row)->exports) return fail("the export left no outcome");
  int failed = 0;
  for (const Value& outcome : (*row)->exports->find("outcomes")->as_array()) {
    const Value* ok = outcome.find("ok");
    const Value* path = outcome.find("path");
    const Value* message = outcome.find("message");
    if (ok && ok->as_bool() && path) {
      fmt::print("Wrote {}\n", path->as_string());
    } else {
      ++failed;
      fmt::print(stderr, "vantrel-example: the export failed: {}\n",
                 message && message->is_string() ? message->as_string() : "no reason given");
    }
  }
  return failed ? 1 : 0;
}
