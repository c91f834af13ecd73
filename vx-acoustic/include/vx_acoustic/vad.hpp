#pragma once
// Voice activity: the Silero model (version 6) run through ONNX Runtime over
// 16 kHz mono audio, one speech probability per 32 ms window of 512 samples,
// each window seeing the 64 samples before it as context; and the gate that
// turns probabilities into speech flags with hysteresis and dilation.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "vx_acoustic/error.hpp"

namespace vx_acoustic::vad {

inline constexpr std::size_t kWindow = 512;
inline constexpr std::size_t kContext = 64;
inline constexpr std::size_t kStateSize = 256;  // 2 × 1 × 128
inline constexpr std::string_view kModelName = "silero_vad_v6.2.1";

class VadStream;

class SileroVad {
 public:
  // The models folder joined with "silero_vad_v6.2.1/silero_vad.onnx". The
  // models folder has no outside setting, so this is the relative path.
  static std::filesystem::path default_path();
  // The model shipped beside the running program:
  // <program folder>/models/silero_vad_v6.2.1/silero_vad.onnx.
  static std::filesystem::path bundled_path();
  // What start-up hands to `load`: the bundled model when it is there,
  // otherwise `default_path`.
  static std::filesystem::path find();

  // Loads the model on the CPU with one intra- and one inter-operator
  // thread, optimisation level 3 and deterministic compute.
  static std::expected<SileroVad, AcousticError> load(const std::filesystem::path& path);

  SileroVad(SileroVad&&) noexcept;
  SileroVad& operator=(SileroVad&&) noexcept;
  ~SileroVad();

  // A new pass with zeroed state and context; borrows this model.
  VadStream stream() const;
  const std::filesystem::path& path() const;

  struct Impl;

 private:
  explicit SileroVad(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  friend class Pass;
};

// The state of one pass over a recording, apart from the model it runs.
class Pass {
 public:
  // Appends one probability per window these samples complete.
  std::expected<void, AcousticError> push(const SileroVad& model, std::span<const float> samples,
                                          std::vector<float>& probabilities);
  // Runs the last, zero-padded window if it has samples; returns the
  // windows run over the whole pass.
  std::expected<std::uint64_t, AcousticError> finish(const SileroVad& model,
                                                     std::vector<float>& probabilities);

 private:
  std::expected<void, AcousticError> run_window(const SileroVad& model,
                                                std::vector<float>& probabilities);
  std::array<float, kStateSize> state_{};
  std::array<float, kContext + kWindow> input_{};
  std::size_t filled_ = 0;
  std::uint64_t windows_ = 0;
};

// One pass that borrows a loaded model; after an error it must not be used.
class VadStream {
 public:
  std::expected<void, AcousticError> push(std::span<const float> samples,
                                          std::vector<float>& probabilities) {
    return pass_.push(*model_, samples, probabilities);
  }
  std::expected<std::uint64_t, AcousticError> finish(std::vector<float>& probabilities) && {
    return pass_.finish(*model_, probabilities);
  }

 private:
  friend class SileroVad;
  explicit VadStream(const SileroVad& model) : model_(&model) {}
  const SileroVad* model_;
  Pass pass_;
};

// A pass that owns its model, fed live while a voice-over is recorded.
class LiveVad {
 public:
  explicit LiveVad(SileroVad model) : model_(std::move(model)) {}
  std::expected<void, AcousticError> push(std::span<const float> samples,
                                          std::vector<float>& probabilities) {
    return pass_.push(model_, samples, probabilities);
  }

 private:
  SileroVad model_;
  Pass pass_;
};

// One flag per frame or window, 1 for yes.
using Flags = std::vector<std::uint8_t>;

// Speech flag per window: hysteresis (a window opens at p ≥ on and stays
// open while p ≥ off; NaN is never speech), then every raw speech window
// spreads `dilate_frames` windows to each side.
Flags gate(std::span<const float> probabilities, std::uint32_t dilate_frames, float on, float off);

}  // namespace vx_acoustic::vad
