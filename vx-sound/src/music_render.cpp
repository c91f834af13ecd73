#include "vx_sound/music_render.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "vx_jobs/pcm_pipe.hpp"

namespace vx_jobs::music {

namespace {

std::int64_t truncated(double v) {
  return static_cast<std::int64_t>(v);
}

std::int64_t fade_of(std::optional<std::uint32_t> ms, std::int64_t third, double r,
                     const Clip* neighbour, bool continues, double lone_s, bool any_clips) {
  if (ms) return std::min(third, truncated(*ms / 1000.0 * r));
  if (any_clips && neighbour) return continues ? 0 : std::min(third, truncated(r * 0.01));
  return std::min(third, truncated(r * lone_s));
}

}  // namespace

PlacedClip place_clip(const Song& song, const Clip& clip, std::span<const Clip> clips,
                      const Edits& edits, std::uint32_t rate, bool auto_pick, double level_a,
                      double level_b) {
  const double r = static_cast<double>(rate);
  const std::int64_t third = clip.len / 3;
  const Clip* prev = nullptr;
  const Clip* next = nullptr;
  for (const Clip& c : clips) {
    if (c.id == clip.id) continue;
    if (!prev && c.at + c.len == clip.at) prev = &c;
    if (!next && c.at == clip.at + clip.len) next = &c;
  }
  // A split clip plays on from where its other half stopped: no fade at the
  // join, or the music would dip there.
  const bool prev_continues =
      prev && prev->song == clip.song &&
      std::abs(static_cast<double>(prev->len) / r + prev->song_in_s - clip.song_in_s) < 0.002;
  const bool next_continues =
      next && next->song == clip.song &&
      std::abs(static_cast<double>(clip.len) / r + clip.song_in_s - next->song_in_s) < 0.002;
  PlacedClip out;
  out.song_id = song.id;
  out.song_name = song.name;
  out.pieces = {{clip.at, clip.len, std::round(clip.song_in_s * 1e6) / 1e6}};
  out.at = clip.at;
  out.end = clip.at + clip.len;
  out.song_in_s = clip.song_in_s;
  out.fade_in = fade_of(clip.fade_in_ms, third, r, prev, prev_continues, 0.5, !clips.empty());
  out.fade_out = fade_of(clip.fade_out_ms, third, r, next, next_continues, 1.5, !clips.empty());
  out.gain_db = level_a + level_b - song.features.level_db;
  out.volume_db = edits.volume_db;
  out.muted = edits.muted;
  out.auto_pick = auto_pick;
  return out;
}

std::vector<Span> speech_spans(const vx_core::schema::speech::SpeechTrack& track,
                               const vx_core::schema::plan::EditPlan& plan) {
  using vx_core::schema::speech::RegionKind;
  const auto starts = plan.output_starts();
  std::vector<Span> spans;
  for (std::size_t i = 0; i < plan.keeps.size() && i < starts.size(); ++i) {
    const auto& keep = plan.keeps[i];
    for (const auto& region : track.regions) {
      if (region.kind != RegionKind::Speech) continue;
      const std::int64_t a = std::max(region.start.value, keep.a_in.value);
      const std::int64_t b = std::min(region.end.value, keep.a_out.value);
      if (b <= a) continue;
      spans.emplace_back(starts[i] + (a - keep.a_in.value), starts[i] + (b - keep.a_in.value));
    }
  }
  std::sort(spans.begin(), spans.end());
  std::vector<Span> merged;
  for (const Span& s : spans) {
    if (!merged.empty() && s.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, s.second);
    else
      merged.push_back(s);
  }
  return merged;
}

std::vector<float> duck_envelope_depth(std::span<const Span> spans, std::int64_t total,
                                       std::uint32_t rate, double depth_db) {
  // Below 100 frames a second there is no 10 ms hop; one frame stands in.
  const std::int64_t hop = std::max<std::int64_t>(rate / 100, 1);
  total = std::max<std::int64_t>(total, 0);
  std::vector<float> env(static_cast<std::size_t>(total / hop + 1), 0.0f);
  std::vector<Span> gaps;
  std::int64_t cursor = 0;
  for (const Span& s : spans) {
    if (s.first > cursor) gaps.emplace_back(cursor, s.first);
    cursor = std::max(cursor, s.second);
  }
  if (total > cursor) gaps.emplace_back(cursor, total);
  const std::int64_t attack = std::max<std::int64_t>(truncated(rate * 0.4), 1);
  const std::int64_t release = std::max<std::int64_t>(truncated(rate * 0.15), 1);
  const float depth = static_cast<float>(depth_db);
  for (const auto& [g0, g1] : gaps) {
    if (static_cast<double>(g1 - g0) < rate * 0.5) continue;
    const std::int64_t first = (std::max<std::int64_t>(g0, 0) + hop - 1) / hop;
    for (std::int64_t k = first; k * hop <= g1 && k < static_cast<std::int64_t>(env.size()); ++k) {
      const std::int64_t p = k * hop;
      double w = 1;
      if (p < g0 + attack)
        w = static_cast<double>(p - g0) / static_cast<double>(attack);
      else if (g1 < total && p > g1 - release)
        w = static_cast<double>(g1 - p) / static_cast<double>(release);
      w = std::clamp(w, 0.0, 1.0);
      auto& v = env[static_cast<std::size_t>(k)];
      v = std::max(v, static_cast<float>(depth * w));
    }
  }
  return env;
}

std::vector<float> duck_envelope(std::span<const Span> spans, std::int64_t total,
                                 std::uint32_t rate) {
  return duck_envelope_depth(spans, total, rate, 6.0);
}

double envelope_at(std::span<const float> envelope, std::int64_t frame, std::int64_t hop) {
  hop = std::max<std::int64_t>(hop, 1);
  const auto k = static_cast<std::size_t>(frame / hop);
  const double here = k < envelope.size() ? envelope[k] : 0.0;
  const double next = k + 1 < envelope.size() ? envelope[k + 1] : here;
  return here + static_cast<double>(frame - static_cast<std::int64_t>(k) * hop) /
                    static_cast<double>(hop) * (next - here);
}

std::expected<std::vector<float>, std::string> decode(
    const vx_media::sidecar::Sidecar& runner, const std::filesystem::path& file, std::uint32_t rate,
    std::uint32_t channels, const vx_media::sidecar::CancelToken* cancel) {
  return pcm::decode_file(runner, file, rate, channels, "decoding a song",
                          std::chrono::seconds(600), cancel);
}

namespace {

void mix_clip(std::vector<float>& buffer, std::span<const float> song, const PlacedClip& clip,
              std::int64_t frames, std::uint32_t rate, std::uint32_t channels,
              std::optional<std::span<const float>> envelope) {
  if (clip.muted || clip.pieces.empty()) return;
  const float gain = std::pow(10.0f, static_cast<float>(clip.gain_db + clip.volume_db) / 20.0f);
  const std::int64_t xf = truncated(rate * 0.25);
  const std::int64_t half = xf / 2;
  const double xf1 = static_cast<double>(std::max<std::int64_t>(xf, 1));
  const std::int64_t hop = std::max<std::int64_t>(rate / 100, 1);
  const auto song_frames = static_cast<std::int64_t>(song.size() / channels);
  const std::size_t n = clip.pieces.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Piece& piece = clip.pieces[i];
    const std::int64_t lead = i == 0 ? 0 : half;
    const std::int64_t tail = i + 1 == n ? 0 : half;
    const std::int64_t song_at = truncated(piece.song_s * rate);
    for (std::int64_t j = -lead; j < piece.len + tail; ++j) {
      const std::int64_t at = piece.at + j;
      const std::int64_t from = song_at + j;
      if (at < clip.at || at >= clip.end || at >= frames || from < 0 || from >= song_frames)
        continue;
      double factor = gain;
      if (i > 0 && j < 2 * lead) factor *= std::clamp((j + half) / xf1, 0.0, 1.0);
      if (i + 1 < n && j >= piece.len - tail)
        factor *= std::clamp((piece.len + tail - j) / xf1, 0.0, 1.0);
      if (at - clip.at < clip.fade_in)
        factor *= static_cast<double>(at - clip.at) /
                  static_cast<double>(std::max<std::int64_t>(clip.fade_in, 1));
      if (clip.end - at <= clip.fade_out)
        factor *= static_cast<double>(clip.end - at) /
                  static_cast<double>(std::max<std::int64_t>(clip.fade_out, 1));
      if (envelope) factor *= std::pow(10.0, envelope_at(*envelope, at, hop) / 20.0);
      const auto f = static_cast<float>(factor);
      for (std::uint32_t c = 0; c < channels; ++c)
        buffer[static_cast<std::size_t>(at) * channels + c] +=
            f * song[static_cast<std::size_t>(from) * channels + c];
    }
  }
}

}  // namespace

std::expected<std::vector<float>, std::string> render_all(
    const vx_media::sidecar::Sidecar& runner, std::span<const std::pair<Song, PlacedClip>> clips,
    std::int64_t frames, std::uint32_t rate, std::uint32_t channels,
    std::optional<std::span<const float>> envelope, const vx_media::sidecar::CancelToken* cancel) {
  channels = std::max<std::uint32_t>(channels, 1);
  frames = std::max<std::int64_t>(frames, 0);
  std::vector<float> buffer(static_cast<std::size_t>(frames) * channels, 0.0f);
  std::map<std::string, std::vector<float>> songs;
  for (const auto& [song, clip] : clips) {
    auto found = songs.find(song.id);
    if (found == songs.end()) {
      auto decoded = decode(runner, song.file, rate, channels, cancel);
      if (!decoded) return std::unexpected(decoded.error());
      found = songs.emplace(song.id, std::move(*decoded)).first;
    }
    mix_clip(buffer, found->second, clip, frames, rate, channels, envelope);
  }
  return buffer;
}

}  // namespace vx_jobs::music
