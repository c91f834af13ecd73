#include <cstdlib>

#include <fmt/format.h>

#include "vx_core/digest.hpp"
#include "vx_core/int128.hpp"
#include "vx_export/capcut.hpp"
#include "vx_captions/captions.hpp"

namespace vx_jobs::capcut {

std::string next_id(std::string_view seed, std::uint64_t n) {
  std::string h = vx_core::digest::blake3_hex({seed, ":", fmt::format("{}", n)});
  std::string id = fmt::format("{}-{}-4{}-a{}-{}", h.substr(0, 8), h.substr(8, 4), h.substr(13, 3),
                               h.substr(17, 3), h.substr(20, 12));
  for (char& c : id)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return id;
}

DraftIds::DraftIds(const vx_core::schema::media::MediaInfo& media, std::string_view folder_name,
                   const vx_core::schema::plan::EditPlan& plan)
    : seed_(fmt::format("{}:{}:{}", media.blake3, folder_name, plan.provenance.params_hash)) {}

std::string DraftIds::next() {
  return next_id(seed_, ++counter_);
}

std::int64_t pts_to_us(std::int64_t position, std::int64_t origin, vx_core::rational::Rational tb) {
  vx_core::i128 delta = static_cast<vx_core::i128>(position) - origin;
  if (delta < vx_core::kI64Min || delta > vx_core::kI64Max) return 0;
  auto seconds =
      vx_core::rational::Rational::integer(static_cast<std::int64_t>(delta)).checked_mul(tb);
  if (!seconds) return 0;
  auto us = seconds->mul_round(vx_core::rational::Rational::integer(1'000'000),
                               vx_core::rational::Rounding::Floor);
  return us ? *us : 0;
}

namespace {

// One colour byte the way an unsigned integer parse reads two characters.
double capcut_colour_byte(std::string_view s, std::size_t at) {
  if (at + 2 > s.size()) return 0.0;
  std::string_view two = s.substr(at, 2);
  if (two[0] == '+') two.remove_prefix(1);
  if (two.empty()) return 0.0;
  unsigned value = 0;
  for (char c : two) {
    unsigned d = 0;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = static_cast<unsigned>(c - 'A' + 10);
    else
      return 0.0;
    value = value * 16 + d;
  }
  return value / 255.0;
}

}  // namespace

Value hex_rgb(std::string_view color) {
  while (!color.empty() && color.front() == '#') color.remove_prefix(1);
  // A component cut through a multi-byte character is no component.
  auto boundary = [&](std::size_t at) {
    return at >= color.size() || (static_cast<unsigned char>(color[at]) & 0xC0) != 0x80;
  };
  vx_core::json::Array rgb;
  for (std::size_t at : {0u, 2u, 4u}) {
    bool whole = boundary(at) && boundary(at + 2);
    rgb.emplace_back(whole ? capcut_colour_byte(color, at) : 0.0);
  }
  return rgb;
}

std::optional<std::pair<std::string, std::string>> container_font_path(
    const captions::CaptionStyle& style) {
  if (!style.highlight) return std::nullopt;
  std::filesystem::path base;
  if (const char* home = std::getenv("HOME")) base = home;
  std::filesystem::path path =
      base / "Library/Containers/com.lemon.lvoverseas/Data/Movies/CapCut/User Data" /
      style.highlight->capcut_font_path;
  return std::pair{style.highlight->capcut_font_id, path.string()};
}

}  // namespace vx_jobs::capcut
