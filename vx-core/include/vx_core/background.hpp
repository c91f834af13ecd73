#pragma once
// Background work yields to playback. A thread marks itself as background
// work; the children it adopts (ffmpeg above all) run at a lower priority,
// with at most two threads, and are frozen while the interface plays media,
// to be resumed 1.5 s after playback last reported itself. Unmarked threads
// are not affected at all.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vx_core::background {

// A child process to start: the program and its arguments (without the
// program name).
struct Command {
  std::string program;
  std::vector<std::string> args;
};

bool is_background();
// Marks the calling thread for the rest of its life. Threads it starts are
// not marked.
void mark();

// Writes a thread's earlier marking back when it goes away (used by scope).
class Restore {
 public:
  explicit Restore(bool previous) : previous_(previous) {}
  ~Restore();
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  bool previous_;
};

// Runs `op` as background work on the calling thread and then puts the
// thread's marking back, also when `op` throws; a pool thread that serves
// other work between calls keeps the marking to this one operation.
template <class F>
std::invoke_result_t<F> scope(F&& op) {
  Restore restore(is_background());
  mark();
  return std::forward<F>(op)();
}

// Worker count to use: on a marked thread at least 1 and at most 2;
// elsewhere `count` unchanged.
std::uint64_t threads(std::uint64_t count);

// The registration of an adopted child; dropping it releases the child (and
// resumes it at once when a pause is in progress).
//
// Contract: drop the guard before reaping the child. While the child is
// unreaped its id cannot be given to another process, so the freeze and
// resume signals can only reach the adopted child. As a second line of
// defence each registration also keeps a pidfd for the child, and a child
// that has already ended is never signalled.
class [[nodiscard]] Adopted {
 public:
  Adopted(Adopted&& other) noexcept : pid_(std::exchange(other.pid_, 0)) {}
  Adopted& operator=(Adopted&& other) noexcept;
  Adopted(const Adopted&) = delete;
  Adopted& operator=(const Adopted&) = delete;
  ~Adopted();

  std::uint32_t pid() const { return pid_; }

 private:
  friend std::optional<Adopted> adopt(std::uint32_t pid);
  explicit Adopted(std::uint32_t pid) : pid_(pid) {}
  void release() noexcept;

  std::uint32_t pid_;  // 0: moved from
};

// Called right after a background thread starts a child: lowers the child's
// priority (nice 10), registers it and freezes it when a pause is in
// progress. On an unmarked thread nothing happens and there is no guard; ids
// that cannot name a child (0, above the largest pid, this process) are
// refused the same way.
std::optional<Adopted> adopt(std::uint32_t pid);

// Playback is running: freezes the adopted children if they are not frozen
// yet and resumes them 1.5 s after the last call.
void playing();

// The total time adopted children have spent frozen, the running pause
// included.
std::chrono::nanoseconds stopped_total();

// An ffmpeg argument list (without the program name) limited to two threads
// for decoding, filtering and encoding on a marked thread; elsewhere the same
// list.
std::vector<std::string> limit_ffmpeg_threads(std::vector<std::string> args);

// The command that runs `program` with `limit_ffmpeg_threads(args)`.
Command command(std::string program, std::vector<std::string> args);

}  // namespace vx_core::background
