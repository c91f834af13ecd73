// A process running the core is killed mid-run; the next start finds every
// row, puts the interrupted work back in order and finishes it.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core_support.hpp"
#include "vx_core/files.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/output.hpp"

namespace restart_test {

using namespace vx_app;
using namespace vx_app::testing;

// Signals the parent once both a job and an export are under way.
class Ready {
 public:
  explicit Ready(int fd) : fd_(fd) {}
  void mark() {
    if (++count_ == 2) (void)!write(fd_, "r", 1);
  }

 private:
  int fd_;
  std::atomic<int> count_ = 0;
};

// Stages and a driver that stop in the middle and wait to be killed.
class Stuck final : public run::Stages {
 public:
  explicit Stuck(Ready& ready) : ready_(ready) {}
  std::expected<void, run::JobError> combine(const std::string&, const CancelToken&,
                                             StageHook&) override {
    return {};
  }
  std::expected<void, run::JobError> photos(const std::string&, StageHook&) override { return {}; }
  std::expected<run::Analysis, run::JobError> analyze(const std::string&, const CancelToken&,
                                                      StageHook& hook,
                                                      const run::EarlyTranscriptHook&) override {
    hook("extracting", 0.5f);
    hook("acoustic", 0.0f);
    ready_.mark();
    for (;;) pause();
  }
  std::expected<run::Transcription, run::JobError> transcribe(const run::Analysis&,
                                                              const CancelToken&, StageHook&, bool,
                                                              std::int64_t) override {
    return {};
  }
  std::expected<run::RetakeOutcome, run::JobError> retake(const run::Analysis&,
                                                          const run::Transcription&,
                                                          const CancelToken&, StageHook&, bool,
                                                          const run::PlanStep&) override {
    return {};
  }
  run::PlanResult plan(const run::Analysis&, std::uint32_t) override { return run::Planned{}; }
  void prefetch_transcript(const std::filesystem::path&, std::uint32_t, const CancelToken&,
                           std::int64_t) override {}
  Value summary(const run::RunOutput&) override { return Value(); }
  std::optional<std::string> run_clip(const db::JobRow&, const CancelToken&) override {
    return std::nullopt;
  }

 private:
  Ready& ready_;
};

class StuckExport final : public ExportDriver {
 public:
  explicit StuckExport(Ready& ready) : ready_(ready) {}
  std::expected<std::vector<Value>, AppError> run(AppCore&, const ExportTask& task,
                                                  const CancelToken&,
                                                  const ExportProgress& progress) override {
    std::ofstream(task.dest / "talk.social.mp4.part") << "half a video";
    progress(task.kinds[0], 0.4f);
    ready_.mark();
    for (;;) pause();
  }

 private:
  Ready& ready_;
};

CoreConfig config_for(const TempDir& dir) {
  CoreConfig config = config_in(dir / "data" / "vantrel.sqlite", dir / "cache");
  config.workers = 1;
  return config;
}

// The child: adds videos, finishes one and exports it, then runs until killed.
[[noreturn]] void child(const TempDir& dir, int fd) {
  Ready ready(fd);
  CoreConfig config = config_for(dir);
  config.stages = std::make_shared<Stuck>(ready);
  config.exporter = std::make_shared<StuckExport>(ready);
  auto core = AppCore::create(std::move(config), std::make_shared<RecordingEmitter>());
  if (!core) _exit(2);
  auto& db = (*core)->db();
  for (const char* p : {"/talk.mov", "/a.mov", "/b.mov", "/c.mov"}) {
    if (!db.insert(p, p, p + 1, 1000)) _exit(3);
  }
  if (!db.finish(1, "b3talk", Value(vx_core::json::Object{{"n", Value(1)}}))) _exit(4);
  (*core)->start_workers();
  if (!(*core)->export_jobs({1}, {ExportKind::Social}, dir / "out", std::nullopt)) _exit(5);
  for (;;) pause();
}

TEST(Restart, AKilledProcessLosesNothing) {
  TempDir dir;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    child(dir, fds[1]);
  }
  close(fds[1]);
  pollfd pfd{fds[0], POLLIN, 0};
  int ready = poll(&pfd, 1, 30'000);
  char byte = 0;
  bool signalled = ready == 1 && read(fds[0], &byte, 1) == 1;
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(fds[0]);
  ASSERT_TRUE(signalled) << "the child did not get under way";
  ASSERT_TRUE(WIFSIGNALED(status));

  auto emitter = std::make_shared<RecordingEmitter>();
  auto stages = std::make_shared<StandInStages>(dir / "cache");
  CoreConfig config = config_for(dir);
  config.stages = stages;
  config.exporter = std::make_shared<StandInExporter>();
  auto core = AppCore::create(std::move(config), emitter);
  ASSERT_TRUE(core) << core.error().text();
  auto& db = (*core)->db();

  auto rows = db.list();
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 4u);
  auto talk = **db.get(1);
  EXPECT_EQ(talk.state, "ready_for_review");  // the cut-off export is back in review
  EXPECT_EQ(talk.summary, Value(vx_core::json::Object{{"n", Value(1)}}));
  EXPECT_EQ(raw(dir / "data" / "vantrel.sqlite", "SELECT export_dest FROM jobs WHERE id=1"),
            (dir / "out").string());
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "talk.social.mp4.part"));

  auto a = **db.get(2);
  EXPECT_EQ(a.state, "queued");  // interrupted in 'acoustic', put back in the queue
  EXPECT_NEAR(a.progress, 0.27, 1e-6);
  EXPECT_EQ(raw(dir / "data" / "vantrel.sqlite", "SELECT panics FROM jobs WHERE id=2"), "1");
  EXPECT_EQ((*db.get(3))->state, "queued");
  EXPECT_EQ((*db.get(4))->state, "queued");

  // The restarted workers finish everything, and the interruption count goes.
  (*core)->start_workers();
  for (std::int64_t id : {2, 3, 4}) {
    ASSERT_TRUE(eventually([&] { return (*db.get(id))->state == "ready_for_review"; })) << id;
  }
  EXPECT_FALSE(raw(dir / "data" / "vantrel.sqlite", "SELECT panics FROM jobs WHERE id=2"));
  EXPECT_EQ(stages->analyses, 3);
}

// An export whose real ffmpeg is writing when the process is killed.
class FfmpegExport final : public ExportDriver {
 public:
  std::expected<std::vector<Value>, AppError> run(AppCore&, const ExportTask& task,
                                                  const CancelToken&,
                                                  const ExportProgress&) override {
    vx_media::sidecar::RunOptions o;
    o.stage = "rendering";
    o.path = "/talk.mov";
    o.timeout = std::chrono::seconds(120);
    // A real encode at the pace of its source: a minute long.
    (void)vx_media::sidecar::Sidecar("/usr/bin/ffmpeg", "/usr/bin/ffprobe")
        .run(vx_media::sidecar::Tool::Ffmpeg,
             {"-v", "error", "-re", "-f", "lavfi", "-i", "testsrc=d=60:r=25", "-c:v", "libx264",
              "-f", "mp4", vx_core::files::temporary_beside(task.dest / "Example.mp4").string()},
             std::move(o));
    for (;;) pause();
  }
};

[[noreturn]] void exporting_child(const TempDir& dir) {
  CoreConfig config = config_for(dir);
  config.stages = std::make_shared<StandInStages>(dir / "cache");
  config.exporter = std::make_shared<FfmpegExport>();
  auto core = AppCore::create(std::move(config), std::make_shared<RecordingEmitter>());
  if (!core) _exit(2);
  auto& db = (*core)->db();
  if (!db.insert("/talk.mov", "/talk.mov", "talk.mov", 1000)) _exit(3);
  if (!db.finish(1, "b3talk", Value(vx_core::json::Object{{"n", Value(1)}}))) _exit(4);
  (*core)->start_workers();
  if (!(*core)->export_jobs({1}, {ExportKind::Social}, dir / "out", std::nullopt)) _exit(5);
  for (;;) pause();
}

// The process whose command line holds `marker`; -1 when none does.
pid_t process_with(const std::string& marker) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    const std::string line{std::istreambuf_iterator<char>(in), {}};
    if (line.find(marker) != std::string::npos) return std::stoi(name);
  }
  return -1;
}

// The export's temporaries in the folder.
std::vector<std::string> temporaries_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (vx_core::files::temporary_target(entry.path().filename().string()))
      names.push_back(entry.path().filename().string());
  return names;
}

TEST(Restart, AKilledExportLeavesNoToolRunningAndNoNameTaken) {
  TempDir dir;
  std::filesystem::create_directories(dir / "out");
  // Orphans come to this process, so that their end can be waited for.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) exporting_child(dir);
  pid_t ffmpeg = -1;
  const bool writing = eventually(
      [&] {
        ffmpeg = process_with((dir / "out").string());
        return ffmpeg > 0 && !temporaries_in(dir / "out").empty();
      },
      std::chrono::seconds(30));
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  std::optional<int> ended;
  if (ffmpeg > 0) {
    eventually(
        [&] {
          if (waitpid(ffmpeg, &status, WNOHANG) == ffmpeg) ended = status;
          return ended.has_value();
        },
        std::chrono::seconds(5));
    if (!ended) {
      kill(ffmpeg, SIGKILL);
      waitpid(ffmpeg, &status, 0);
    }
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_TRUE(writing) << "the export's ffmpeg did not get under way";
  ASSERT_TRUE(ended) << "ffmpeg outlived the killed application";
  EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGKILL);
  // A file of the user's that merely ends in ".part" is not ours to remove.
  std::ofstream(dir / "out" / "download.mp4.part") << "someone else's";

  CoreConfig config = config_for(dir);
  config.stages = std::make_shared<StandInStages>(dir / "cache");
  config.exporter = std::make_shared<StandInExporter>();
  auto core = AppCore::create(std::move(config), std::make_shared<RecordingEmitter>());
  ASSERT_TRUE(core) << core.error().text();
  EXPECT_TRUE(temporaries_in(dir / "out").empty());
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "download.mp4.part"));
  auto named = vx_render::output::unique_named_path(dir / "out", "/talk.mov", "Example", "mp4");
  ASSERT_TRUE(named);
  EXPECT_EQ(*named, dir / "out" / "Example.mp4");
}

}  // namespace restart_test
