#include "vx_looks/reel.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vx_jobs/plan_words.hpp"
#include "vx_looks/reel_json.hpp"

namespace vx_jobs::reel {

std::expected<void, std::string> check_words(const Plan& plan, std::size_t word_count) {
  auto within = [&](std::size_t word, std::string_view where) {
    return detail::word_within("reel plan", word, word_count, where);
  };
  if (auto ok = within(plan.hook_word, "its hook"); !ok) return ok;
  for (std::size_t i = 0; i < plan.moments.size(); ++i)
    if (auto ok = within(plan.moments[i].word, fmt::format("moment {}", i + 1)); !ok) return ok;
  for (std::size_t i = 0; i < plan.chips.size(); ++i)
    if (auto ok = within(plan.chips[i].word, fmt::format("chip {}", i + 1)); !ok) return ok;
  for (std::size_t i = 0; i < plan.scenes.size(); ++i) {
    const Scene& s = plan.scenes[i];
    const auto scene = fmt::format("scene {}", i + 1);
    if (auto ok = within(s.word, "the start of " + scene); !ok) return ok;
    if (auto ok = within(s.end_word, "the end of " + scene); !ok) return ok;
    for (std::size_t j = 0; j < s.items.size(); ++j)
      if (auto ok = within(s.items[j].word, fmt::format("item {} of {}", j + 1, scene)); !ok)
        return ok;
  }
  return {};
}

SoundMarks sound_marks(const Plan& plan, std::span<const BehindWord> behind,
                       std::span<const SceneT> scenes, std::size_t word_count) {
  SoundMarks out;
  if (!behind.empty())
    out.whoosh = behind.front().word;
  else if (plan.hook_word < word_count && plan.hook_word <= UINT32_MAX)
    out.whoosh = static_cast<std::uint32_t>(plan.hook_word);
  for (const SceneT& s : scenes)
    for (const ItemT& item : s.items) out.taps.push_back(item.word);
  if (word_count > 0 && word_count - 1 <= UINT32_MAX)
    out.chime = static_cast<std::uint32_t>(word_count - 1);
  return out;
}

std::vector<float> block_gains(std::span<const float> samples, std::size_t block, float ceiling,
                               std::size_t first, std::size_t end) {
  std::vector<float> out;
  for (std::size_t k = first; k < end; ++k) {
    float peak = 0;
    const std::size_t from = std::min(k * block, samples.size());
    const std::size_t to = std::min(from + block, samples.size());
    for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(samples[i]));
    out.push_back(peak > ceiling ? ceiling / peak : 1.0f);
  }
  return out;
}

void keep_valid_chips(std::vector<ChipPlan>& chips, std::size_t word_count) {
  std::erase_if(chips, [&](const ChipPlan& c) {
    return c.word >= word_count || c.text.find_first_not_of(" \t\n\r\f\v") == std::string::npos;
  });
}

std::vector<std::uint64_t> sample_frames(std::uint64_t first, std::uint64_t last) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t f = first; f <= last; f += 5) {
    out.push_back(f);
    if (last - f < 5) break;  // the next step would pass `last` (or wrap)
  }
  return out;
}

std::vector<std::uint64_t> missing_frames(std::span<const std::uint64_t> wanted,
                                          const MaskCache& cache) {
  std::vector<std::uint64_t> out;
  for (auto f : wanted)
    if (!cache.contains(f)) out.push_back(f);
  return out;
}

std::vector<std::optional<std::string>> cached_frames(std::span<const std::uint64_t> wanted,
                                                      const MaskCache& cache) {
  std::vector<std::optional<std::string>> out;
  out.reserve(wanted.size());
  for (auto f : wanted) {
    auto it = cache.find(f);
    out.push_back(it == cache.end() ? std::nullopt : std::optional(it->second));
  }
  return out;
}

std::string words_key(std::span<const std::string> words) {
  return detail::words_key("reel-plan-v1", words);
}

std::filesystem::path plan_path(const std::filesystem::path& job_folder, std::string_view key) {
  return job_folder / "reel" / fmt::format("plan_{}.json", key);
}

std::optional<Plan> load_plan(const std::filesystem::path& job_folder, std::string_view key) {
  auto read = vx_core::files::load_json<Plan>(plan_path(job_folder, key));
  if (!read) return std::nullopt;
  return std::move(*read);
}

std::expected<void, vx_core::files::FileError> save_plan(const std::filesystem::path& job_folder,
                                                         std::string_view key, const Plan& plan) {
  return vx_core::files::save_json(plan_path(job_folder, key), plan);
}

}  // namespace vx_jobs::reel
