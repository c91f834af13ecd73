// The example run: the whole job on a generated talk, from recording to a
// finished social video. It records a short espeak-ng talk with a line said
// twice, a filler and long pauses over a generated picture, adds it to a job
// store of its own, lets the worker analyse, transcribe and plan it, and
// exports the reviewed plan as a portrait MP4. Loopback stand-ins answer for
// the cloud recogniser and the AI service with what those services answer
// for this recording, so no keys or network are needed.
//
//   vantrel-example <new output folder>
//   vantrel-example --help

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core_support.hpp"
#include "talk_fixture.hpp"
#include "vx_app/app_core.hpp"
#include "vx_app/pipeline.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"

namespace {

namespace fs = std::filesystem;
using vx_core::json::Value;

constexpr std::string_view kUsage =
    "usage: vantrel-example <new output folder>\n"
    "\n"
    "Records a short generated talk (espeak-ng speech with a line said twice, a\n"
    "filler and long pauses over a test picture), lets the job worker analyse,\n"
    "transcribe and plan it, and exports the planned edit into the folder as\n"
    "\"Example.mp4\" (1080x1920) with its captions beside it.\n"
    "\n"
    "The folder must be new or empty. The cloud recogniser and the AI service\n"
    "are not reached: loopback stand-ins on this machine play back answers\n"
    "recorded for this talk, so no keys or network are needed, and the example\n"
    "cannot edit a video of your own. Its working files live in a temporary\n"
    "folder that is removed when it ends.\n"
    "\n"
    "  -h, --help   print this text\n"
    "\n"
    "VANTREL_LOG sets what is logged to standard error (default \"info,ort=warn\";\n"
    "\"warn\" keeps the run quiet).\n";

constexpr std::string_view kStandIns =
    "The cloud recogniser and the AI service are stood in for by loopback servers\n"
    "that play back answers recorded for this talk; nothing leaves this machine.\n";

constexpr auto kLimit = std::chrono::minutes(10);

// Set by SIGINT, SIGTERM and SIGHUP: the run stops at its next wait and
// still removes what it made.
std::atomic<bool> interrupted = false;
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_signal(int) { interrupted = true; }

void catch_stops() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// Folders removed when the run ends, however it ends: declared before what
// uses them, so the job store, the workers and the servers are gone first.
class Leftovers {
 public:
  Leftovers() = default;
  Leftovers(const Leftovers&) = delete;
  Leftovers& operator=(const Leftovers&) = delete;
  ~Leftovers() {
    for (const auto& folder : folders_) {
      std::error_code ec;
      fs::remove_all(folder, ec);
      if (ec)
        fmt::print(stderr, "vantrel-example: {} could not be removed: {}\n", folder.string(),
                   ec.message());
    }
  }
  void add(fs::path folder) { folders_.push_back(std::move(folder)); }

 private:
  std::vector<fs::path> folders_;
};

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

  enum class Waited { done, interrupted, timed_out };
  // Waits for `pred` in short slices, so that a stop signal is seen soon.
  template <class Pred>
  Waited wait(Pred pred) {
    const auto until = std::chrono::steady_clock::now() + kLimit;
    std::unique_lock lock(mutex_);
    while (!pred(last_state_, exported_)) {
      if (interrupted) return Waited::interrupted;
      if (std::chrono::steady_clock::now() >= until) return Waited::timed_out;
      cv_.wait_for(lock, std::chrono::milliseconds(200));
    }
    return Waited::done;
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

int usage_error(const std::string& why) {
  fmt::print(stderr, "vantrel-example: {}\n\n{}", why, kUsage);
  return 2;
}

// The recording's steps report through the test framework's assertions.
bool recording_failed() {
  return ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed();
}

int run(const fs::path& out) {
  std::error_code ec;
  if (fs::exists(out, ec) && !fs::is_empty(out, ec))
    return fail(fmt::format("{} already holds files; name a new or empty folder", out.string()));
  fs::create_directories(out, ec);
  if (ec) return fail(fmt::format("{} could not be made: {}", out.string(), ec.message()));
  auto tools = vx_media::sidecar::Sidecar::locate();
  if (!tools) return fail(tools.error().message());

  Leftovers leftovers;
  std::string pattern = (fs::temp_directory_path(ec) / "vantrel-example-XXXXXX").string();
  if (ec || !::mkdtemp(pattern.data()))
    return fail("no temporary folder could be made for the example's working files");
  const fs::path work = pattern;
  leftovers.add(work);
  // What the libraries and helpers of this run put in the temporary folder
  // (the voice model's runtime leaves a log and a session file there) lands
  // in the working folder and goes with it. No thread runs yet.
  if (::setenv("TMPDIR", work.c_str(), 1) != 0)
    return fail("the temporary folder could not be set for the run");

  fmt::print("{}", kStandIns);
  fmt::print("Recording the example talk\n");
  std::fflush(stdout);
  const auto talk = vx_app::testing::talk::record_talk(work);
  if (interrupted) return fail("stopped");
  if (recording_failed() || !fs::is_regular_file(talk.video, ec))
    return fail("the talk could not be recorded (espeak-ng and ffmpeg make it)");
  vx_app::testing::talk::Services services(talk);
  // The recogniser's stand-in keeps its certificate and key in a folder of
  // their own; the AI service's stand-in removes its own.
  leftovers.add(services.recogniser.ca.ca_cert.parent_path());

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
  fmt::print("Analysing, transcribing and planning it\n");
  (*core)->start_workers();
  (*core)->wake_workers();
  using Waited = PrintingEmitter::Waited;
  const Waited settled = emitter->wait([](const std::string& state, bool) {
    return state == "ready_for_review" || state == "failed";
  });
  if (settled == Waited::interrupted) return fail("stopped");
  auto row = (*core)->db().get(**id);
  if (settled == Waited::timed_out || !row || !*row)
    return fail("the job did not finish within ten minutes");
  if ((*row)->state != "ready_for_review")
    return fail(fmt::format("the job failed: {}", (*row)->error.value_or("no reason given")));

  fmt::print("Exporting the planned edit\n");
  auto started =
      (*core)->export_jobs({**id}, {vx_jobs::export_::ExportKind::Social}, out, "Example");
  if (!started) return fail(started.error().text());
  const Waited exported = emitter->wait([](const std::string&, bool done) { return done; });
  if (exported == Waited::interrupted) return fail("stopped");
  if (exported == Waited::timed_out) return fail("the export did not finish within ten minutes");

  row = (*core)->db().get(**id);
  if (!row || !*row || !(*row)->exports) return fail("the export left no outcome");
  int failed = 0;
  for (const Value& outcome : (*row)->exports->find("outcomes")->as_array()) {
    const Value* ok = outcome.find("ok");
    const Value* path = outcome.find("path");
    const Value* message = outcome.find("message");
    if (ok && ok->as_bool() && path) {
      fmt::print("Wrote {}\n", path->as_string());
      if (message && message->is_string()) fmt::print("  {}\n", message->as_string());
      if (const Value* warnings = outcome.find("warnings"); warnings && warnings->is_array())
        for (const Value& w : warnings->as_array())
          if (w.is_string()) fmt::print("  warning: {}\n", w.as_string());
    } else {
      ++failed;
      fmt::print(stderr, "vantrel-example: the export failed: {}\n",
                 message && message->is_string() ? message->as_string() : "no reason given");
    }
  }
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  catch_stops();
  // VANTREL_LOG chooses what the run logs to standard error.
  vx_core::log::init_from_env();
  if (argc == 2) {
    const std::string_view arg = argv[1];
    if (arg == "-h" || arg == "--help") {
      fmt::print("{}", kUsage);
      return 0;
    }
    if (arg.starts_with('-'))
      return usage_error(fmt::format("unknown option {} (name a folder that starts with "
                                     "\"-\" as \"./{}\")",
                                     arg, arg));
    if (arg.empty()) return usage_error("the output folder's name is empty");
    return run(fs::absolute(arg));
  }
  return usage_error(argc < 2 ? "name an output folder" : "name one output folder only");
}
