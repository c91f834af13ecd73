#include <algorithm>
#include <cctype>
#include <cmath>
#include <compare>

#include <fmt/format.h>

#include "vx_jobs/stored_numbers.hpp"
#include "vx_sound/music.hpp"

namespace vx_jobs::music {

std::vector<std::string> shared_moods(std::span<const std::string> moods, const Song& song) {
  std::vector<std::string> out;
  for (const std::string& m : moods)
    if (std::ranges::find(song.tags, m) != song.tags.end()) out.push_back(m);
  return out;
}

std::vector<std::string> mood_labels(std::span<const std::string> moods) {
  std::vector<std::string> out(moods.begin(), moods.end());
  for (std::string& m : out)
    if (!m.empty()) m[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(m[0])));
  return out;
}

std::vector<std::pair<std::size_t, Ranked>> score_songs(std::span<const Song> songs,
                                                        const Vibe& vibe, double target_energy,
                                                        double target_bpm, double video_s,
                                                        std::span<const std::string> recent) {
  std::vector<std::pair<std::size_t, Ranked>> out;
  const auto latest = recent.first(std::min<std::size_t>(recent.size(), 3));
  for (std::size_t i = 0; i < songs.size(); ++i) {
    const Song& s = songs[i];
    const Features& f = s.features;
    const auto shared = shared_moods(vibe.moods, s);
    double mood = 0;
    if (!vibe.moods.empty()) {
      mood = 4.0 * static_cast<double>(shared.size()) / static_cast<double>(vibe.moods.size());
      if (std::ranges::find(s.tags, vibe.moods.front()) != s.tags.end()) mood += 4.0 * 0.25;
    }
    const double energy = 2.0 * (1.0 - std::abs(f.energy - target_energy) / 10.0);
    const double d = std::min({std::abs(f.bpm - target_bpm), std::abs(f.bpm / 2 - target_bpm),
                               std::abs(2 * f.bpm - target_bpm)});
    const double tempo = 1.0 - std::min(d / 50.0, 1.0);
    const double usable = std::max(f.duration_s - f.strong_s, 0.0);
    const double length =
        usable >= video_s ? 1.0 : 0.7 * std::min(usable / std::max(video_s, 1.0), 1.0);
    const bool used = std::ranges::find(latest, s.id) != latest.end();
    const double score =
        detail::to_thousandths(mood + energy + tempo + length - (used ? 1.5 : 0.0));

    std::vector<std::string> why;
    if (!shared.empty()) why.push_back(fmt::format("{}", fmt::join(mood_labels(shared), ", ")));
    why.push_back(fmt::format("{:.0f} BPM {}", f.bpm,
                              tempo > 0.7          ? "suits your pace"
                              : f.bpm > target_bpm ? "(faster than your pace)"
                                                   : "(slower than your pace)"));
    why.push_back(fmt::format("energy {:.0f}/10", f.energy));
    if (length < 1.0) why.emplace_back("loops to fit");
    if (used) why.emplace_back("used recently");
    out.push_back({i, {s.id, fmt::format("{}", fmt::join(why, " · ")), score}});
  }
  return out;
}

std::vector<Ranked> rank(std::span<const Song> songs, const Vibe& vibe, double video_s,
                         std::span<const std::string> recent) {
  const double b = vibe.pace - 2.0;
  const double pace_energy = std::clamp(1.0 + 8.0 * b / 1.5, 1.0, 9.0);
  const double target_energy = 0.7 * vibe.energy + 0.3 * pace_energy;
  const double target_bpm = std::clamp(85.0 + 30.0 * b, 75.0, 140.0);
  auto scored = score_songs(songs, vibe, target_energy, target_bpm, video_s, recent);
  std::ranges::stable_sort(scored, [](const auto& a, const auto& z) {
    return std::strong_order(a.second.score, z.second.score) > 0;
  });
  std::vector<Ranked> out;
  out.reserve(scored.size());
  for (auto& s : scored) out.push_back(std::move(s.second));
  return out;
}

}  // namespace vx_jobs::music
