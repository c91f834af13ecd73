#pragma once
// The installer of the local recogniser runtime: downloads the list's files
// with resumable ranged requests, checks each against its SHA-256, unpacks
// the runtime archive (refusing names that leave the folder and links),
// keeps a digest list of what it unpacked so that a damaged runtime is found
// before it runs, marks the installation complete, and repairs it. Its
// state is published behind a mutex for the interface and waiting jobs.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "vx_app/recogniser/whisperx_get.hpp"

namespace vx_app::whisperx_get {

// One attempt's outcome: 0 failed (retry after a pause), 1 a published file
// did not match its checksum, 2 installed.
struct Outcome {
  int kind = 0;
  std::string message;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// What the user sees of a failed attempt.
std::string shown(const Outcome& outcome);

using FreeSpace = std::function<std::optional<std::uint64_t>(const std::filesystem::path&)>;
using NapFn = std::function<void(std::uint64_t seconds)>;
using StopFn = std::function<bool()>;
using Notify = std::function<void(const State&)>;

class Installer {
 public:
  // `trust`: the only certificate authority trusted, when given (tests);
  // else the platform's.
  Installer(std::filesystem::path root, List list, Notify notify, std::filesystem::path trust = {});

  State status() const;
  // (runtime folder, models folder)
  std::pair<std::filesystem::path, std::filesystem::path> paths() const;
  bool run(const FreeSpace& free_space, const NapFn& nap, const StopFn& stop);
  void nap(std::uint64_t seconds);
  // Ends the pause of a run between its attempts.
  void wake();
  bool wait_ready(const StopFn& stop, const std::function<void(const State&)>& report);
  bool intact() const;
  bool verify() const;
  bool repair();
  Outcome attempt(const FreeSpace& free_space);

  // The first unpacked file that differs from the digest list kept when it
  // was unpacked ("{folder}/{file}"), or none when the runtime is as
  // installed.
  std::optional<std::string> damaged_runtime() const;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  void set_state(State s);
  std::filesystem::path target(const Entry& e) const;

  std::filesystem::path root_, dir_, trust_;
  List list_;
  Notify notify_;
  mutable std::mutex state_mutex_;
  std::condition_variable state_cv_;
  State state_ = Waiting{};
  std::mutex wake_mutex_;
  std::condition_variable wake_cv_;
  bool wake_ = false;
  std::atomic<bool> running_{false};
};

}  // namespace vx_app::whisperx_get
