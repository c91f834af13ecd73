#pragma once
// The platform's own HLG-to-SDR conversion, measured once per system build by
// the separate `tonegrab` tool and kept as a 33-point table.

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vx_media/sidecar.hpp"

namespace vx_render::tone_grab {

// Registers the tool found at start-up; the first registration wins.
void set_bundled_helper(std::filesystem::path path);
// "tonegrab" beside an executable, when it is a regular file.
std::optional<std::filesystem::path> beside(const std::filesystem::path& executable);
// The tool to use, or nothing.
std::optional<std::filesystem::path> helper();

// The trimmed output of `sw_vers {option}`, or empty text.
std::string sw_vers_output(std::string_view option);
// "apple_hlg_to_bt709_a1_33_{key}.cube" for this system build.
std::string cache_name();

// What one measurement uses.
struct Measurer {
  std::filesystem::path tool;
  std::filesystem::path folder;  // the private table folder
  const vx_media::sidecar::Sidecar* tools = nullptr;
  std::chrono::milliseconds limit{std::chrono::seconds(120)};
  const vx_media::sidecar::CancelToken* cancel = nullptr;
};

// The measured table for HLG, measuring it first when missing or unusable;
// a failure is the text the fallback logs.
std::expected<std::filesystem::path, std::string> ensure_lut(bool pq);
std::expected<std::filesystem::path, std::string> ensure_lut(bool pq, const Measurer& m);

std::expected<void, std::string> measure(const Measurer& m, const std::filesystem::path& work,
                                         const std::filesystem::path& cache);
std::expected<void, std::string> check_measured(const std::filesystem::path& table);

}  // namespace vx_render::tone_grab
