#pragma once
// A child process of the local recogniser: started from an argument vector
// with exactly the environment given, in a chosen folder, its standard
// streams piped or sent to nothing; killed and reaped on every path.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vx_transcribe/whisperx.hpp"

namespace vx_transcribe::whisperx {

class Child {
 public:
  // Pipes for the streams asked for; the others read from or write to
  // /dev/null.
  static std::expected<Child, std::string> start(const Whisperx::Command& cmd, bool pipe_stdin,
                                                 bool pipe_stdout, bool pipe_stderr);
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // Kills and reaps a child still running.
  ~Child();

  // The exit status once it has ended; none while it runs.
  std::expected<std::optional<int>, std::string> try_wait();
  void kill_and_wait();
  // Closes our end of its standard input.
  void close_stdin();

  int stdin_fd() const { return in_; }
  // The read ends handed over to their reader threads, which close them.
  int take_stdout() { return std::exchange(out_, -1); }
  int take_stderr() { return std::exchange(err_, -1); }
  pid_t pid() const { return pid_; }

 private:
  Child() = default;
  void close_all();
  pid_t pid_ = -1;
  std::optional<int> status_;
  int in_ = -1, out_ = -1, err_ = -1;
};

// "exit status: N" or "signal: N".
std::string status_text(int wait_status);

}  // namespace vx_transcribe::whisperx
