// The small steps of the sound module: thinning automatic sounds, accents,
// measures of a sound file, money words and library upkeep.

#include <algorithm>
#include <cmath>
#include <system_error>

#include "vx_sound/sounds.hpp"
#include "vx_captions/word_text.hpp"

namespace vx_jobs::sounds {

namespace fs = std::filesystem;

std::int64_t gap_units(double seconds, std::int64_t units_per_second) {
  return std::llround(seconds * static_cast<double>(units_per_second));
}

void thin_swooshes(std::vector<Placed>& placed, std::int64_t gap) {
  std::optional<std::int64_t> last;
  std::erase_if(placed, [&](const Placed& p) {
    if (p.role != Role::Swoosh) return false;
    if (p.auto_ && last && p.start - *last < gap) return true;
    last = p.start;
    return false;
  });
}

std::vector<std::int64_t> pop_times(const std::vector<Placed>& placed) {
  std::vector<std::int64_t> out;
  for (const Placed& p : placed)
    if (p.role == Role::Pop && p.auto_) out.push_back(p.start);
  return out;
}

void drop_swooshes_near_pops(std::vector<Placed>& placed, std::span<const std::int64_t> pops,
                             std::int64_t gap) {
  std::erase_if(placed, [&](const Placed& p) {
    if (p.role != Role::Swoosh || !p.auto_) return false;
    return std::any_of(pops.begin(), pops.end(),
                       [&](std::int64_t t) { return std::llabs(p.start - t) < gap; });
  });
}

void hand_entries(std::span<const Placement> added, std::vector<Entry>& entries) {
  for (const Placement& p : added) entries.push_back({p, false, true});
}

std::vector<Sound> accent_candidates(std::span<const Sound> library, std::string_view kind) {
  std::vector<Sound> out;
  for (const Sound& s : library)
    if (s.builtin && s.id != "glitch" && s.id != "hit" && s.category && *s.category == kind &&
        s.duration_s <= 1.5)
      out.push_back(s);
  return out;
}

std::optional<Sound> accent_of(std::span<const Sound> library, std::string_view kind,
                               std::size_t use) {
  std::vector<Sound> c = accent_candidates(library, kind);
  if (c.empty()) return std::nullopt;
  std::stable_partition(c.begin(), c.end(),
                        [](const Sound& s) { return s.pack && s.pack->starts_with("Morvane"); });
  return c[use % c.size()];
}

std::vector<double> block_powers(std::span<const float> samples, std::size_t block) {
  std::vector<double> out;
  if (block == 0) return out;
  for (std::size_t i = 0; i < samples.size(); i += block) {
    const std::size_t n = std::min(block, samples.size() - i);
    double sum = 0;
    for (std::size_t j = i; j < i + n; ++j) sum += static_cast<double>(samples[j]) * samples[j];
    out.push_back(sum / static_cast<double>(n));
  }
  return out;
}

double peak_time_s(std::span<const double> powers) {
  if (powers.empty()) return 0.005;
  std::size_t loudest = 0;
  for (std::size_t i = 1; i < powers.size(); ++i)
    if (powers[i] >= powers[loudest]) loudest = i;
  return (static_cast<double>(loudest) + 0.5) * 480.0 / 48000.0;
}

std::vector<float> peaks(std::span<const float> samples, std::size_t buckets) {
  std::vector<float> out;
  const std::size_t n = samples.size();
  if (n == 0) return std::vector<float>(buckets, 0.0f);
  out.reserve(buckets);
  for (std::size_t i = 0; i < buckets; ++i) {
    const std::size_t lo = i * n / buckets;
    const std::size_t hi = std::max((i + 1) * n / buckets, lo + 1);
    float peak = 0;
    for (std::size_t j = std::min(lo, n - 1); j < std::min(hi, n); ++j)
      peak = std::max(peak, std::fabs(samples[j]));
    peak = std::min(peak, 1.0f);
    out.push_back(static_cast<float>(std::round(1000.0 * peak) / 1000.0));
  }
  return out;
}

std::vector<std::string> money_tokens(std::span<const std::string> words) {
  std::vector<std::string> out;
  out.reserve(words.size());
  for (const std::string& w : words) out.push_back(detail::bare_word(w, "$,."));
  return out;
}

std::vector<Sound> existing_files(std::span<const Sound> sounds) {
  std::vector<Sound> out;
  for (const Sound& s : sounds) {
    std::error_code ec;
    if (fs::exists(fs::status(s.file, ec))) out.push_back(s);
  }
  return out;
}

std::vector<std::pair<Role, std::string>> known_roles(const std::map<Role, std::string>& chosen,
                                                      std::span<const Sound> library) {
  std::vector<std::pair<Role, std::string>> out;
  for (const auto& [role, id] : chosen)
    if (std::any_of(library.begin(), library.end(),
                    [&](const Sound& s) { return s.id == id && s.role == role; }))
      out.emplace_back(role, id);
  return out;
}

void drop_entries(std::vector<Sound>& sounds, std::string_view id) {
  std::erase_if(sounds, [&](const Sound& s) { return s.id == id; });
}

}  // namespace vx_jobs::sounds
