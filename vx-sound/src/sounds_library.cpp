// The assembled sound library: the built-in sounds, the pack beside them and
// the user's own sounds.

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>

#include "vx_sound/sounds_plan.hpp"
#include "vx_sound/sounds_render.hpp"

namespace vx_jobs::sounds {

namespace fs = std::filesystem;

namespace {

struct Builtin {
  std::string_view id, name;
  Role role;
  std::string_view file, category, description;
  std::array<std::string_view, 4> tags;
};

constexpr std::array<Builtin, 6> kBuiltins = {{
    {"riser",
     "Riser",
     Role::Riser,
     "riser.wav",
     "Riser",
     "builds into the hook",
     {"riser", "build", "hook", "tension"}},
    {"swoosh",
     "Swoosh",
     Role::Swoosh,
     "swoosh.wav",
     "Whoosh",
     "the slides' swoosh",
     {"whoosh", "swoosh", "transition", ""}},
    {"ching",
     "Money ching",
     Role::Ching,
     "ching.wav",
     "Money",
     "on a spoken amount of money",
     {"money", "cash", "ching", "register"}},
    {"pop", "Pop", Role::Pop, "pop.wav", "Pop", "on a punch line", {"pop", "punch", "accent", ""}},
    {"hit",
     "Soft hit",
     Role::Pop,
     "hit.wav",
     "Impact",
     "soft hit for transitions",
     {"hit", "impact", "transition", ""}},
    {"glitch",
     "Glitch",
     Role::Pop,
     "glitch.wav",
     "Glitch",
     "glitch for transitions",
     {"glitch", "digital", "transition", ""}},
}};

std::mutex state_lock;
std::optional<fs::path> builtin_folder;
std::map<fs::path, Measure> measured;

}  // namespace

void set_builtin_dir(const fs::path& folder) {
  std::lock_guard lock(state_lock);
  if (!builtin_folder) builtin_folder = folder;
}

std::expected<Measure, std::string> measure(const vx_media::sidecar::Sidecar& runner,
                                            const fs::path& file) {
  auto samples = decode_at(runner, file, 48000, 1);
  if (!samples) return std::unexpected(samples.error());
  if (samples->empty()) return std::unexpected(fmt::format("{} has no sound", file.string()));
  const std::vector<double> blocks = block_powers(*samples, 480);
  Measure m;
  m.duration_s = static_cast<double>(samples->size()) / 48000.0;
  m.peak_s = peak_time_s(blocks);
  const std::size_t w = std::min<std::size_t>(blocks.size(), 30);
  double loudest = 0;
  for (std::size_t i = 0; i + w <= blocks.size(); ++i) {
    double sum = 0;
    for (std::size_t k = i; k < i + w; ++k) sum += blocks[k];
    loudest = std::max(loudest, sum / static_cast<double>(w));
  }
  m.level_db = 10.0 * std::log10(loudest + 1e-12);
  return m;
}

std::expected<Library, std::string> library(const vx_media::sidecar::Sidecar& runner,
                                            const fs::path& user_dir) {
  std::optional<fs::path> folder;
  {
    std::lock_guard lock(state_lock);
    folder = builtin_folder;
  }
  // Without the shipped folder there is nothing to measure: a bare file name
  // would be looked up wherever the process happens to run.
  if (!folder) return std::unexpected(std::string("the built-in sounds' folder isn't set"));
  Library out;
  for (const Builtin& b : kBuiltins) {
    const fs::path file = *folder / b.file;
    std::optional<Measure> m;
    {
      std::lock_guard lock(state_lock);
      if (auto it = measured.find(file); it != measured.end()) m = it->second;
    }
    if (!m) {
      // Measured without the lock: two callers may both measure, the later
      // result stays.
      auto fresh = measure(runner, file);
      if (!fresh) return std::unexpected(fresh.error());
      m = *fresh;
      std::lock_guard lock(state_lock);
      measured[file] = *m;
    }
    Sound s;
    s.id = b.id;
    s.name = b.name;
    s.role = b.role;
    s.file = file;
    s.builtin = true;
    s.duration_s = m->duration_s;
    s.peak_s = m->peak_s;
    s.level_db = m->level_db;
    s.category = std::string(b.category);
    for (std::string_view t : b.tags)
      if (!t.empty()) s.tags.emplace_back(t);
    s.description = b.description;
    s.pack = "Morvane";
    out.sounds.push_back(std::move(s));
  }
  const fs::path pack_dir = (folder ? *folder : fs::path()) / "library";
  for (Sound& s : pack_sounds(pack_dir)) out.sounds.push_back(std::move(s));
  UserLibrary user = load_user_library(user_dir);
  for (Sound& s : user.sounds) out.sounds.push_back(std::move(s));
  for (auto& [role, id] : known_roles(user.defaults, out.sounds)) out.defaults[role] = id;
  return out;
}

}  // namespace vx_jobs::sounds
