#pragma once
// The portrait effect: the background blurred behind the person. The user's
// setting lives in "portrait.json" of the user stage "review"; the person
// masks "{key}.mkv" and their description "{key}.json" in the job's
// "portrait" folder.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vx_jobs::portrait {

struct Setting {
  bool on = false;
  double strength = 0.3;  // 0 to 1
  friend bool operator==(const Setting&, const Setting&) = default;
};

inline constexpr double kDefaultStrength = 0.3;

// Substitute masks count every frame as one with a person, made in 0 seconds.
struct Made {
  std::size_t frames = 0;
  std::size_t with_person = 0;
  double seconds = 0;
  friend bool operator==(const Made&, const Made&) = default;
};

// The saved setting; none when there is none. A damaged file is set aside.
std::optional<Setting> saved(const std::filesystem::path& review_dir);
// Writes the setting compactly, the strength held to 0 to 1 (0.3 when it is
// not a number).
std::expected<void, std::string> save_setting(const std::filesystem::path& review_dir,
                                              Setting setting);

// The masks of `key` when their description reads and "{key}.mkv" is there.
std::optional<Made> ready(const std::filesystem::path& portrait_dir, std::string_view key);
std::expected<void, std::string> save_made(const std::filesystem::path& portrait_dir,
                                           std::string_view key, const Made& made);

}  // namespace vx_jobs::portrait
