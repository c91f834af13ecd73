#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "media_fixture.hpp"
#include "vx_core/background.hpp"
#include "vx_core/log.hpp"
#include "vx_media/sidecar.hpp"

namespace sidecar_run_test {

using namespace vx_media::sidecar;
using vx_media::MediaError;
using vx_media::testing::fake_tools;
using vx_media::testing::TempDir;
using vx_media::testing::write_script;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

RunOptions options(std::chrono::nanoseconds timeout = 30s) {
  RunOptions o;
  o.stage = "probing";
  o.path = "/job/in.mov";
  o.timeout = timeout;
  return o;
}

// Running or stopped; a killed process whose zombie nobody has reaped yet
// does not count.
bool process_alive(pid_t pid) {
  std::string stat = vx_media::testing::read_file("/proc/" + std::to_string(pid) + "/stat");
  auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// A process that is not our child ends a moment after its kill signal.
bool ends_soon(pid_t pid) {
  for (int i = 0; i < 200 && process_alive(pid); ++i) std::this_thread::sleep_for(5ms);
  return !process_alive(pid);
}

TEST(SidecarRun, RealToolsReportOutputProgressAndFailures) {
  TempDir dir;
  auto tools = vx_media::testing::system_tools();
  auto clip = vx_media::testing::make_media(
      dir / "tone.wav", {"-f", "lavfi", "-i", "sine=f=440:d=1:sample_rate=8000"});

  vx_core::log::Capture log("debug");
  auto probe = tools.run(
      Tool::Ffprobe,
      {"-v", "error", "-show_entries", "stream=sample_rate", "-of", "csv=p=0", clip.string()},
      options());
  ASSERT_TRUE(probe) << probe.error().message();
  EXPECT_EQ(probe->stdout_bytes, "8000\n");
  auto events = log.records();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].target, "vx_media::sidecar");
  EXPECT_EQ(events[0].message, "sidecar run");
  EXPECT_EQ(*events[0].field("tool"), "ffprobe");
  EXPECT_EQ(*events[0].field("stage"), "probing");
  EXPECT_TRUE(events[0].field("args")->starts_with("[\"-hide_banner\", \"-v\", \"error\""));

  std::vector<Progress> seen;
  const auto caller = std::this_thread::get_id();
  auto o = options();
  o.on_progress = [&](const Progress& p) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    seen.push_back(p);
  };
  auto decode = tools.run(Tool::Ffmpeg, {"-v", "error", "-i", clip.string(), "-f", "null", "-"},
                          std::move(o));
  ASSERT_TRUE(decode) << decode.error().message();
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(seen.back().end);
  EXPECT_EQ(seen.back().out_time_us, 1000000);

  auto missing = tools.run(Tool::Ffprobe, {"-v", "error", (dir / "none.mov").string()}, options());
  ASSERT_FALSE(missing);
  auto* failed = missing.error().get_if<MediaError::Failed>();
  ASSERT_TRUE(failed) << missing.error().message();
  EXPECT_EQ(failed->status, "exit status: 1");
  EXPECT_NE(failed->stderr_tail.find("No such file or directory"), std::string::npos);
}

TEST(SidecarRun, ChildStartsCleanAndSeesOnlyItsOwnPipes) {
  TempDir dir;
  // Lists the descriptors that are open in the child and its ignored signals.
  auto script = write_script(dir / "tool", R"(grep SigIgn /proc/$$/status
exec find /proc/self/fd -mindepth 1 -maxdepth 1 \( -lname "pipe:*" -o -lname "anon_inode:*" \) -printf "%f\n")");
  // A second run holds its pipes open meanwhile.
  auto sleeper = write_script(dir / "sleeper", "sleep 2");
  std::thread other([&] { (void)fake_tools(sleeper).run(Tool::Ffmpeg, {}, options()); });
  std::this_thread::sleep_for(200ms);
  auto out = fake_tools(script).run(Tool::Ffprobe, {}, options());
  other.join();
  ASSERT_TRUE(out) << out.error().message();
  std::string text = out->stdout_bytes;
  // Only standard output and error are pipes; nothing else leaked in.
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("SigIgn:")) {
      auto mask = std::stoull(line.substr(7), nullptr, 16);
      EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << "SIGPIPE ignored in the child";
    } else {
      EXPECT_TRUE(line == "1" || line == "2") << text;
    }
  }
}

TEST(SidecarRun, TimeLimitCancellationAndSignalsEndTheChild) {
  TempDir dir;
  auto pid_file = dir / "pid";
  auto hang = write_script(
      dir / "hang", "echo $$ > " + pid_file.string() + "\necho 'working' >&2\nexec sleep 30");
  auto start = Clock::now();
  auto timed = fake_tools(hang).run(Tool::Ffmpeg, {}, options(300ms));
  EXPECT_LT(Clock::now() - start, 5s);
  ASSERT_FALSE(timed);
  auto* t = timed.error().get_if<MediaError::TimedOut>();
  ASSERT_TRUE(t) << timed.error().message();
  EXPECT_EQ(t->stderr_tail, "working\n");
  EXPECT_EQ(
      timed.error().message(),
      "[probing] /job/in.mov: ffmpeg timed out after 300ms and was killed. stderr:\nworking\n");
  EXPECT_TRUE(ends_soon(std::stoi(vx_media::testing::read_file(pid_file))));

  CancelToken token;
  auto o = options();
  o.cancel = &token;
  std::thread canceller([&] {
    std::this_thread::sleep_for(200ms);
    token.cancel();
  });
  start = Clock::now();
  auto cancelled = fake_tools(hang).run(Tool::Ffmpeg, {}, std::move(o));
  canceller.join();
  EXPECT_LT(Clock::now() - start, 5s);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().message(), "[probing] /job/in.mov: cancelled");

  // A token set before the start still starts the tool, then kills it.
  auto pre = options();
  pre.cancel = &token;
  EXPECT_TRUE(
      fake_tools(hang).run(Tool::Ffmpeg, {}, std::move(pre)).error().is<MediaError::Cancelled>());

  auto killer = write_script(dir / "killer", "kill -TERM $$");
  auto killed = fake_tools(killer).run(Tool::Ffmpeg, {}, options());
  ASSERT_FALSE(killed);
  EXPECT_EQ(killed.error().get_if<MediaError::Failed>()->status, "signal: 15 (SIGTERM)");
}

TEST(SidecarRun, LeftoverProcessesAreEndedWithTheRun) {
  TempDir dir;
  auto pid_file = dir / "pid";
  // Keeps standard output open through a background child after the tool
  // itself has finished: the run only ends by its time limit.
  auto stuck = write_script(dir / "stuck", "sleep 30 &\necho $! > " + pid_file.string());
  auto start = Clock::now();
  auto r = fake_tools(stuck).run(Tool::Ffmpeg, {}, options(500ms));
  EXPECT_LT(Clock::now() - start, 5s);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is<MediaError::TimedOut>());
  EXPECT_TRUE(ends_soon(std::stoi(vx_media::testing::read_file(pid_file))));

  // A background child holding only standard error does not hold the run.
  auto lingering =
      write_script(dir / "linger", "sleep 30 >/dev/null &\necho $! > " + pid_file.string());
  start = Clock::now();
  auto ok = fake_tools(lingering).run(Tool::Ffmpeg, {}, options(20s));
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_TRUE(ok) << ok.error().message();
  EXPECT_TRUE(ends_soon(std::stoi(vx_media::testing::read_file(pid_file))));
}

TEST(SidecarRun, FloodsArriveInBoundedChunksAndTail) {
  TempDir dir;
  auto flood =
      write_script(dir / "flood",
                   "head -c 5000000 /dev/zero\n"
                   "i=0; while [ $i -lt 4000 ]; do echo "
                   "\"error line $i ................................................\" >&2; "
                   "i=$((i+1)); done\n"
                   "head -c 400000 /dev/zero | tr '\\0' x >&2");
  std::size_t total = 0, largest = 0, chunks = 0;
  auto tail = fake_tools(flood).run_streaming(
      Tool::Ffmpeg, {}, options(), [&](std::string_view chunk) -> std::expected<void, std::string> {
        total += chunk.size();
        largest = std::max(largest, chunk.size());
        ++chunks;
        return {};
      });
  ASSERT_TRUE(tail) << tail.error().message();
  EXPECT_EQ(total, 5000000u);
  EXPECT_LE(largest, 1u << 20);
  EXPECT_GT(chunks, 4u);
  // A line end never came for the last 400 KB, yet the tail stays bounded
  // and ends with what was written last.
  EXPECT_LE(tail->size(), 131072u + 65536u);
  EXPECT_TRUE(tail->ends_with("xxxx\n"));
}

TEST(SidecarRun, InputWriterFeedsTheChild) {
  TempDir dir;
  auto cat = write_script(dir / "cat", "exec cat");
  std::string payload(3'000'000, 'a');
  auto o = options();
  o.stdin_writer = [&](StdinWriter& w) -> std::optional<std::string> {
    if (auto ec = w.write_all(payload)) return ec.message();
    return std::nullopt;
  };
  auto echoed = fake_tools(cat).run(Tool::Ffmpeg, {}, std::move(o));
  ASSERT_TRUE(echoed) << echoed.error().message();
  EXPECT_EQ(echoed->stdout_bytes, payload);

  struct Case {
    const char* script;
    std::function<std::optional<std::string>(StdinWriter&)> writer;
    std::string message;
  } cases[] = {
      {"cat >/dev/null", [](StdinWriter&) { return std::optional<std::string>("bad frame"); },
       "[probing] /job/in.mov: could not parse the tool's input: bad frame"},
      {"cat >/dev/null",
       [](StdinWriter&) -> std::optional<std::string> { throw std::runtime_error("boom"); },
       "[probing] /job/in.mov: could not parse the tool's input: the input writer panicked"},
      {"cat >/dev/null; exit 3", [](StdinWriter&) { return std::optional<std::string>("bad"); },
       "[probing] /job/in.mov: ffmpeg exited with exit status: 3. stderr:\n"},
  };
  for (auto& c : cases) {
    auto tool = write_script(dir / "tool", c.script);
    auto co = options();
    co.stdin_writer = c.writer;
    auto r = fake_tools(tool).run(Tool::Ffmpeg, {}, std::move(co));
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().message(), c.message);
  }

  // A child that stops reading does not leave the writer stuck.
  auto deaf = write_script(dir / "deaf", "exec sleep 30");
  auto wo = options(300ms);
  wo.stdin_writer = [&](StdinWriter& w) -> std::optional<std::string> {
    if (auto ec = w.write_all(payload)) return ec.message();
    return std::nullopt;
  };
  auto start = Clock::now();
  EXPECT_TRUE(
      fake_tools(deaf).run(Tool::Ffmpeg, {}, std::move(wo)).error().is<MediaError::TimedOut>());
  EXPECT_LT(Clock::now() - start, 5s);
}

TEST(SidecarRun, SinkErrorsAndStartFailures) {
  TempDir dir;
  auto chatty = write_script(dir / "chatty", "echo hello\nexec sleep 30");
  auto start = Clock::now();
  auto r = fake_tools(chatty).run_streaming(
      Tool::Ffmpeg, {}, options(),
      [](std::string_view) -> std::expected<void, std::string> { return std::unexpected("no"); });
  EXPECT_LT(Clock::now() - start, 5s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "[probing] /job/in.mov: could not parse sidecar output: no");

  auto none = Sidecar(dir / "no-ffmpeg", dir / "no-ffprobe").run(Tool::Ffprobe, {}, options());
  ASSERT_FALSE(none);
  EXPECT_EQ(
      none.error().message(),
      "[probing] /job/in.mov: could not start ffprobe: No such file or directory (os error 2)");

  // Refusals happen before anything starts; the writer is never called.
  bool called = false;
  auto ro = options();
  ro.stdin_writer = [&](StdinWriter&) -> std::optional<std::string> {
    called = true;
    return std::nullopt;
  };
  auto refused = vx_media::testing::system_tools().run(Tool::Ffmpeg, {"-y"}, std::move(ro));
  EXPECT_TRUE(refused.error().is<MediaError::Refused>());
  EXPECT_FALSE(called);
}

TEST(SidecarLocate, FindsTheToolsBesideTheExecutable) {
  auto found = Sidecar::locate();
  ASSERT_TRUE(found) << found.error().message();
  auto here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  EXPECT_EQ(found->ffmpeg(), here / "ffmpeg");
  EXPECT_EQ(found->ffprobe(), here / "ffprobe");
}

TEST(SidecarRun, TimePausedForPlaybackDoesNotCount) {
  TempDir dir;
  const auto started = dir / "started";
  auto slow = write_script(dir / "slow", ": > '" + started.string() + "'\nsleep 1");
  std::expected<RunOutput, MediaError> r = std::unexpected(MediaError::Cancelled{"", ""});
  auto start = Clock::now();
  // Playback starts once the child runs: on a loaded machine a fixed delay
  // could come before the child exists, and then nothing would be frozen.
  std::thread player([&] {
    for (int i = 0; i < 1000 && !std::filesystem::exists(started); ++i)
      std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(20ms);
    vx_core::background::playing();  // freezes background children for 1.5 s
  });
  vx_core::background::scope([&] { r = fake_tools(slow).run(Tool::Ffmpeg, {}, options(800ms)); });
  player.join();
  EXPECT_TRUE(r) << r.error().message();
  EXPECT_GE(Clock::now() - start, 1400ms);
}

// The ffmpeg of a program that is killed mid-run ends with the program,
// although it runs in a process group of its own.
TEST(SidecarRun, AKilledProgramTakesItsFfmpegWithIt) {
  TempDir dir;
  // Orphans come to this process, so that their end can be waited for.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    close(report[0]);
    (void)!write(report[1], "s", 1);
    // A real encode at the pace of its source: a minute long.
    (void)vx_media::testing::system_tools().run(
        Tool::Ffmpeg,
        {"-v", "error", "-re", "-f", "lavfi", "-i", "testsrc=d=60:r=25", "-c:v", "libx264", "-f",
         "mp4", (dir / "Example.mp4.part").string()},
        options(120s));
    _exit(0);
  }
  close(report[1]);
  char byte = 0;
  const bool started = read(report[0], &byte, 1) == 1;
  close(report[0]);
  // The program's encoding ffmpeg (not one of the runner's probes of the
  // tool), found by its output.
  const std::string output = (dir / "Example.mp4.part").string();
  pid_t ffmpeg = -1;
  for (int i = 0; i < 1000 && ffmpeg < 0; ++i) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      if (vx_media::testing::read_file(entry.path() / "cmdline").find(output) != std::string::npos)
        ffmpeg = std::stoi(name);
    }
    if (ffmpeg < 0) std::this_thread::sleep_for(10ms);
  }
  for (int i = 0; i < 500 && !std::filesystem::exists(output); ++i)
    std::this_thread::sleep_for(10ms);
  kill(program, SIGKILL);
  int status = 0;
  waitpid(program, &status, 0);
  ASSERT_TRUE(started && ffmpeg > 0) << "the program's ffmpeg did not start";

  std::optional<int> ended;
  for (int i = 0; i < 500 && !ended; ++i) {
    if (waitpid(ffmpeg, &status, WNOHANG) == ffmpeg)
      ended = status;
    else
      std::this_thread::sleep_for(10ms);
  }
  if (!ended) {
    kill(ffmpeg, SIGKILL);
    waitpid(ffmpeg, &status, 0);
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_TRUE(ended) << "ffmpeg outlived the program that started it";
  EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGKILL);
}

}  // namespace sidecar_run_test
