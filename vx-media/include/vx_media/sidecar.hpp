#pragma once
// The one way the system runs ffmpeg and ffprobe. The runner adds fixed
// arguments, refuses overwriting and hand-made progress options, checks every
// file the tools are to read or write and rewrites every input so the tools
// open only local files, and around the child supplies output in chunks,
// progress, cancellation and a time limit.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "vx_media/error.hpp"

namespace vx_media::sidecar {

enum class Tool { Ffmpeg, Ffprobe };
// "ffmpeg" or "ffprobe": the name in messages and the log.
std::string_view tool_name(Tool tool);

// A shared flag: copies share it; once set it stays set.
class CancelToken {
 public:
  CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
  void cancel() const { flag_->store(true, std::memory_order_release); }
  bool is_cancelled() const { return flag_->load(std::memory_order_acquire); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

// One block of ffmpeg's key=value progress report.
struct Progress {
  std::optional<std::uint64_t> frame;
  std::optional<std::int64_t> out_time_us;
  std::optional<std::string> speed;
  bool end = false;
  friend bool operator==(const Progress&, const Progress&) = default;
};

// A progress hook that reports ffmpeg's output time as a fraction of the
// expected length (at least a millisecond), held to 0..1; a report without an
// output time is passed over, and every report when `fraction` is unset.
std::function<void(const Progress&)> time_progress(std::function<void(float)> fraction,
                                                   double seconds);

// Collects the progress lines of one run's standard error into blocks.
class ProgressParser {
 public:
  struct Taken {};  // a progress line whose value went into the block
  struct NotProgress {
    std::string_view line;
  };
  using Fed = std::variant<Taken, Progress, NotProgress>;

  Fed feed(std::string_view line);

 private:
  Progress block_;
};

// The child's standard input, handed to a RunOptions::stdin_writer.
class StdinWriter {
 public:
  virtual ~StdinWriter() = default;
  // Writes all bytes or fails (for example when the tool has stopped reading).
  virtual std::error_code write_all(std::string_view bytes) = 0;
};

struct RunOptions {
  // Receives each finished progress block, on the calling thread.
  std::function<void(const Progress&)> on_progress;
  // Feeds the child's standard input on a thread of its own; returns an
  // error text or nothing. (Named so because `stdin` is a C macro.)
  std::function<std::optional<std::string>(StdinWriter&)> stdin_writer;
  // Opens every error message and is logged.
  std::string_view stage;
  // The file the work concerns; named in errors, never passed to the tool.
  std::filesystem::path path;
  // Every file that a filter graph of the arguments opens by its name (movie
  // and subtitle sources, lookup tables, command files, font folders). The
  // tools are handed no file the runner has not checked, so a graph names
  // only files listed here; each is checked as an input before the start.
  std::vector<std::filesystem::path> filter_files;
  const CancelToken* cancel = nullptr;
  std::chrono::nanoseconds timeout{std::chrono::seconds(60)};
};

// Receives each chunk of the child's standard output, on the calling thread;
// an error text ends the run.
using Sink = std::function<std::expected<void, std::string>(std::string_view chunk)>;

struct RunOutput {
  std::string stdout_bytes;
  std::string stderr_tail;
};

// Checks a file by the rules the runner applies to every input, for callers
// that look at a user's file (its size, its kind) before a tool reads it.
std::expected<void, MediaError> check_input(const std::filesystem::path& file,
                                            std::string_view stage);

class Sidecar {
 public:
  Sidecar(std::filesystem::path ffmpeg, std::filesystem::path ffprobe)
      : ffmpeg_(std::move(ffmpeg)), ffprobe_(std::move(ffprobe)) {}

  // Finds both tools beside the running executable.
  static std::expected<Sidecar, MediaError> locate();

  const std::filesystem::path& ffmpeg() const { return ffmpeg_; }
  const std::filesystem::path& ffprobe() const { return ffprobe_; }

  // Runs one tool to its end; returns the stderr tail. ffmpeg's arguments
  // are first adapted to the ffmpeg that is installed.
  std::expected<std::string, MediaError> run_streaming(Tool tool,
                                                       const std::vector<std::string>& args,
                                                       RunOptions options, const Sink& sink) const;
  // The same run with standard output collected in memory.
  std::expected<RunOutput, MediaError> run(Tool tool, const std::vector<std::string>& args,
                                           RunOptions options) const;

 private:
  // The run with the arguments as they are, not adapted.
  std::expected<std::string, MediaError> run_as_given(Tool tool,
                                                      const std::vector<std::string>& args,
                                                      RunOptions options, const Sink& sink) const;

  std::filesystem::path ffmpeg_;
  std::filesystem::path ffprobe_;
};

}  // namespace vx_media::sidecar
