#include "vx_motion/match_cut.hpp"

#include <string_view>
#include <system_error>

#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_core/utf8.hpp"
#include "vx_motion/match_cut_json.hpp"

namespace vx_motion::match_cut {

std::filesystem::path settings_path(const std::filesystem::path& video) {
  return std::filesystem::path(video).replace_extension("json");
}

bool is_match_cut(const std::filesystem::path& video) {
  const std::string name = video.filename().native();
  if (!vx_core::utf8::valid(name) || !name.starts_with("match-cut-") || !name.ends_with(".mp4"))
    return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(settings_path(video), ec);
}

std::expected<void, std::string> save_settings(const std::filesystem::path& video,
                                               const Options& options) {
  if (auto saved = vx_core::files::save_json(settings_path(video), options); !saved)
    return std::unexpected("saving the match cut's settings: " + saved.error().text());
  return {};
}

std::optional<Options> options_of(const std::filesystem::path& video) {
  auto text = vx_core::files::read_all(settings_path(video));
  if (!text) return std::nullopt;
  auto options = vx_core::json::parse_json_bytes<Options>(*text);
  if (!options) return std::nullopt;
  return *std::move(options);
}

}  // namespace vx_motion::match_cut
