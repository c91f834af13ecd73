// The automatic music: where the picked song starts, the kept vibe and the
// pick itself.

#include "vx_sound/music_pick.hpp"

#include <fmt/core.h>

#include <cmath>

#include "vx_core/digest.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"

namespace vx_jobs::music {

namespace json = vx_core::json;

AutoPart auto_part(const Song& song, const Edits& edits, const PartHints& hints,
                   std::uint32_t rate) {
  const Features& f = song.features;
  const std::int64_t start = edits.start.value_or(0);
  if (edits.song_at_s) return {start, *edits.song_at_s};
  if (!edits.start && hints.drop_at_s && *hints.drop_at_s > 0 && f.drop_s) {
    // The drop lands on its cue: a drop earlier in the song than the cue
    // makes the song enter late, a later one starts it part-way in.
    if (*f.drop_s < *hints.drop_at_s)
      return {std::llround((*hints.drop_at_s - *f.drop_s) * static_cast<double>(rate)), 0};
    return {0, *f.drop_s - *hints.drop_at_s};
  }
  if (hints.hook_end && *hints.hook_end > 0.5) {
    for (double s : f.sections)
      if (s >= f.strong_s - 0.000001 && s >= *hints.hook_end) return {start, s};
    return {start, f.strong_s};
  }
  return {start, f.strong_s};
}

std::string vibe_key(std::string_view words_key) {
  return vx_core::digest::blake3_hex({"vibe-v2", words_key}).substr(0, 32);
}

std::optional<Vibe> load_vibe(const std::filesystem::path& job_dir, std::string_view key) {
  auto text = vx_core::files::read_all(job_dir / "music" / fmt::format("vibe_{}.json", key));
  if (!text) return std::nullopt;
  auto value = json::parse(*text);
  if (!value || !value->is_object()) return std::nullopt;
  const auto* moods = value->find("moods");
  const auto* energy = value->find("energy");
  if (!moods || !moods->is_array() || !energy || !energy->is_number()) return std::nullopt;
  Vibe out;
  out.moods = text_items(*moods);
  switch (energy->kind()) {
    case json::Value::Kind::PosInt:
      out.energy = static_cast<double>(energy->as_pos_int());
      break;
    case json::Value::Kind::NegInt:
      out.energy = static_cast<double>(energy->as_neg_int());
      break;
    default:
      out.energy = energy->as_float();
  }
  if (const auto* topic = value->find("topic"); topic && topic->is_string())
    out.topic = topic->as_string();
  return out;
}

std::optional<std::string> auto_pick(std::span<const Song> songs, const Vibe& vibe, double video_s,
                                     std::span<const std::string> recent) {
  const auto ranked = rank(songs, vibe, video_s, recent);
  if (ranked.empty()) return std::nullopt;
  return ranked.front().id;
}

}  // namespace vx_jobs::music
