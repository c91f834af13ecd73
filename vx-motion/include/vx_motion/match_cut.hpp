#pragma once
// A match cut: a short generated clip that shows one word or phrase in quick
// cuts. The video "match-cut-{key}.mp4" has its settings beside it in
// "match-cut-{key}.json"; the settings file is what makes it a match cut.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "vx_motion/tokens.hpp"

namespace vx_motion::match_cut {

enum class Look : std::uint8_t { Paper, Newspaper, Dark, Mixed };
enum class Sound : std::uint8_t { Shuffle, Tick, Off };

inline constexpr tokens::Rgba kHighlight{255, 225, 77, 255};

struct Options {
  std::string word;  // the word or short phrase shown
  tokens::Rgba highlight = kHighlight;
  double cuts_per_s = 10.0;
  double len_s = 4.0;  // seconds
  Look look = Look::Mixed;
  Sound sound = Sound::Shuffle;  // "off" for none
  std::uint64_t seed = 0;        // of the clip's random choices
  friend bool operator==(const Options&, const Options&) = default;
};

// The video's path with the extension "json".
std::filesystem::path settings_path(const std::filesystem::path& video);

// The file name is UTF-8, starts with "match-cut-", ends with ".mp4", and its
// settings file exists.
bool is_match_cut(const std::filesystem::path& video);

// Writes the settings beside the video, pretty, all seven keys: "saving the
// match cut's settings: {error}".
std::expected<void, std::string> save_settings(const std::filesystem::path& video,
                                               const Options& options);

// The settings saved beside the video; none when the file is missing,
// unreadable or does not read. Nothing is set aside: the maker writes the
// file again whenever it makes the clip.
std::optional<Options> options_of(const std::filesystem::path& video);

}  // namespace vx_motion::match_cut
