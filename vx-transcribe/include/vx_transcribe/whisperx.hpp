#pragma once
// What the local recogniser runtime hands back for one part of the audio:
// its version, the model, the words with their times in seconds and scores,
// how many words it left unaligned and the seconds it spent per step.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_transcribe/words.hpp"

namespace vx_transcribe::whisperx {

struct WhisperxWord {
  std::string text;  // punctuation attached
  double start = 0.0;
  double end = 0.0;
  double score = 0.0;
  friend bool operator==(const WhisperxWord&, const WhisperxWord&) = default;
};

struct WhisperxOut {
  std::string whisperx;
  std::string model;
  std::vector<WhisperxWord> words;
  std::uint32_t unaligned = 0;
  std::map<std::string, double> timing_s;
  friend bool operator==(const WhisperxOut&, const WhisperxOut&) = default;
};

// The seconds the runtime reports for a step ("load", "transcribe",
// "align"); 0 when it reports none or a negative count.
double step_seconds(const WhisperxOut& out, std::string_view step);

// The name of the transcribe stage's cached copy of one part's output.
std::string cache_file_name(std::string_view part_key);

// -- The runner of the local recogniser runtime.

// The preset runtime and models folders the application found or installed.
void set_bundled(std::filesystem::path runtime_dir, std::filesystem::path models_dir);
std::filesystem::path default_env_dir();
std::filesystem::path default_models_dir();

using Cancelled = std::function<bool()>;

// A located runtime with its models.
struct Whisperx {
  std::filesystem::path interpreter;
  std::filesystem::path script;
  std::filesystem::path model_dir;
  std::filesystem::path align_dir;
  std::uint32_t threads = 4;
  bool turbo = false;
  friend bool operator==(const Whisperx&, const Whisperx&) = default;

  static std::expected<Whisperx, std::string> locate(const std::filesystem::path& runtime_dir,
                                                     const std::filesystem::path& models_dir,
                                                     bool turbo);
  // The one-shot command line; its environment is exactly the sixteen
  // offline variables, and it runs in `cache`.
  struct Command {
    std::filesystem::path program;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::filesystem::path cwd;
  };
  Command command(const std::filesystem::path& audio, const std::filesystem::path& out,
                  const std::filesystem::path& cache) const;

  // One run in its own child, in the work folder.
  std::expected<WhisperxOut, std::string> run(std::span<const float> samples,
                                              const std::filesystem::path& work,
                                              std::chrono::nanoseconds timeout,
                                              const Cancelled& cancelled) const;
  // The same through the process-wide kept-loaded runtime when it is free.
  std::expected<WhisperxOut, std::string> run_kept(std::span<const float> samples,
                                                   const std::filesystem::path& work,
                                                   std::chrono::nanoseconds timeout,
                                                   const Cancelled& cancelled) const;
  // Starts the kept-loaded runtime ahead of use, its private folder under
  // `home_parent`. Never fails.
  void warm(const std::filesystem::path& home_parent) const;
};

// The private folder of the kept-loaded runtime, when one is loaded.
std::optional<std::filesystem::path> served_home();
// One look of the idle unloader at `now`: unloads a runtime unused for more
// than 600 s. Returns whether it unloaded one.
bool unload_idle(std::chrono::steady_clock::time_point now);
// Shuts the kept-loaded runtime down (tests, and the end of the program).
void unload_served();

// Words with times at `rate`, in (start, end) order; words without length
// or without letters or digits are dropped.
std::vector<words::AsrWord> to_words(const WhisperxOut& out, std::uint32_t rate);

}  // namespace vx_transcribe::whisperx
