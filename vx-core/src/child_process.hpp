#pragma once
// Small process helpers for the system tools that background work runs.

#include <cstdint>

#include "vx_core/background.hpp"

namespace vx_core::background {

// A stable reference to a process (a pidfd), so that a process that has
// ended, and whose id may already belong to another process, is recognised.
class ProcessHandle {
 public:
  explicit ProcessHandle(std::uint32_t pid);
  ProcessHandle(ProcessHandle&& other) noexcept;
  ProcessHandle& operator=(ProcessHandle&& other) noexcept;
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;
  ~ProcessHandle();

  // False once the process has ended, or when it did not exist as the handle
  // was opened. Where the kernel gives no pidfd the answer is true: the
  // Adopted contract alone keeps the id ours.
  bool running() const;

 private:
  static constexpr int kNoHandle = -1;
  static constexpr int kGone = -2;
  int fd_;
};

// Runs the command with input and outputs connected to /dev/null and no
// other descriptors, and waits for it. Whether it could be started and how it
// exited are ignored: the callers carry on either way.
void run_quietly(const Command& command);

}  // namespace vx_core::background
