#pragma once
// Starting child processes. No child outlives the program: every child is
// started from one thread that lives as long as the process, with a
// parent-death signal (SIGKILL) tied to that thread, so that however the
// program ends (a quit, a crash, kill -9) the kernel ends its children too.
// A child that started its own helpers in a process group of its own is
// still ended; what it started is the child's to end.
//
// Every child starts with no blocked signals and every signal at its default
// action, and with no descriptor of ours above 2 except those it is given.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace vx_core::spawn {

// What one of the child's descriptors becomes, applied in the order given:
// either one of our descriptors placed there, or a file opened there.
struct Redirect {
  int target = -1;
  int from = -1;
  std::string path;
  int flags = 0;
  mode_t mode = 0;

  static Redirect descriptor(int target, int from) { return {target, from, {}, 0, 0}; }
  static Redirect file(int target, std::string path, int flags, mode_t mode = 0) {
    return {target, -1, std::move(path), flags, mode};
  }
  // /dev/null, for reading on 0 and for writing elsewhere.
  static Redirect nothing(int target);
};

struct Options {
  // Targets are the standard descriptors 0, 1 and 2.
  std::vector<Redirect> redirects;
  // A process group of its own, so that a kill of the group ends whatever
  // the child started.
  bool own_group = false;
  // The program is looked for on PATH when its name holds no slash.
  bool search_path = false;
  std::optional<std::filesystem::path> cwd;
  // "NAME=value" entries; this process's environment when absent.
  std::optional<std::vector<std::string>> env;
};

// Starts argv[0] with the arguments `argv` (argv[0] included) and returns
// the child's id; the caller waits for it. Fails with the reason the program
// could not be started (a missing program: no such file or directory).
std::expected<pid_t, std::error_code> start(const std::vector<std::string>& argv,
                                            const Options& options = {});

// A program run to its end: its wait status and its standard output.
struct Collected {
  int status = 0;
  std::string out;
  bool succeeded() const;  // exited with status 0
};

// Runs the program to its end with input and errors on /dev/null and its
// standard output collected.
std::expected<Collected, std::error_code> collect(const std::vector<std::string>& argv,
                                                  bool search_path = false);

}  // namespace vx_core::spawn
