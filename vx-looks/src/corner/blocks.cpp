#include "vx_looks/corner/blocks.hpp"

#include <algorithm>
#include <system_error>

namespace vx_jobs::corner::backgrounds {

std::optional<Background> copy_if_present(const Background& saved) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(saved.file, ec)) return std::nullopt;
  return saved;
}

std::vector<Background> existing_saved(const Saved& saved) {
  std::vector<Background> out;
  for (const auto& b : saved.items)
    if (auto kept = copy_if_present(b)) out.push_back(*std::move(kept));
  return out;
}

std::optional<Background> library_background(const broll_library::Item& item,
                                             const std::filesystem::path& library,
                                             std::uint64_t number) {
  auto stored = item.stored(library);
  auto plays = item.plays(library);
  if (!stored || !plays) return std::nullopt;
  return Background{.id = number,
                    .path = *std::move(stored),
                    .file = *std::move(plays),
                    .fingerprint = item.id,
                    .photo = item.photo,
                    .width = item.width,
                    .height = item.height,
                    .duration = item.photo ? 0.0 : item.duration,
                    .library = item.id,
                    .name = item.name};
}

std::vector<Background> library_backgrounds(std::span<const broll_library::Item* const> items,
                                            const std::filesystem::path& library,
                                            std::uint64_t first) {
  std::vector<Background> out;
  for (std::size_t k = 0; k < items.size(); ++k) {
    auto b = library_background(*items[k], library, first + k);
    if (!b) continue;
    if (auto kept = copy_if_present(*b)) out.push_back(*std::move(kept));
  }
  return out;
}

std::vector<std::int64_t> clause_breaks(std::span<const OutputWord> words, const ClauseEnds& ends) {
  std::vector<std::int64_t> out;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    auto found = ends.find(words[i].id);
    if (found != ends.end() && found->second >= 2) out.push_back(words[i + 1].time);
  }
  return out;
}

std::optional<std::pair<std::int64_t, std::size_t>> closest_break(
    std::span<const std::int64_t> candidates, std::size_t from, std::int64_t target,
    std::int64_t previous, std::size_t remaining) {
  std::optional<std::pair<std::int64_t, std::size_t>> best;
  for (std::size_t p = from; p < candidates.size(); ++p) {
    if (candidates[p] <= previous || candidates.size() - 1 - p < remaining) continue;
    const std::int64_t distance =
        candidates[p] > target ? candidates[p] - target : target - candidates[p];
    if (!best || distance < best->first) best = std::pair{distance, p};
  }
  return best;
}

std::vector<std::pair<std::int64_t, std::int64_t>> slots(std::span<const OutputWord> words,
                                                         const ClauseEnds& ends, std::size_t count,
                                                         std::int64_t output_len) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  if (output_len <= 0 || count == 0) return out;
  auto raw = clause_breaks(words, ends);
  if (raw.size() < count - 1) {
    raw.clear();
    for (std::size_t i = 1; i < words.size(); ++i) raw.push_back(words[i].time);
  }
  std::vector<std::int64_t> candidates;
  for (std::int64_t c : raw)
    if (c > 0 && c < output_len && (candidates.empty() || candidates.back() != c))
      candidates.push_back(c);

  std::int64_t prev = 0;
  std::size_t from = 0;
  for (std::size_t j = 1; j < count; ++j) {
    const auto target = static_cast<std::int64_t>(
        static_cast<double>(output_len) * static_cast<double>(j) / static_cast<double>(count));
    std::int64_t boundary = std::max(target, prev + 1);
    if (auto best = closest_break(candidates, from, target, prev, count - 1 - j)) {
      boundary = candidates[best->second];
      from = best->second + 1;
    }
    out.emplace_back(prev, boundary);
    prev = boundary;
  }
  out.emplace_back(prev, output_len);
  return out;
}

std::vector<OutputWord> words_in(std::span<const OutputWord> words, std::int64_t start,
                                 std::int64_t end) {
  std::vector<OutputWord> out;
  for (const auto& w : words)
    if (start <= w.time && w.time < end) out.push_back(w);
  return out;
}

std::string name_of(const Background& background) {
  if (background.name) return *background.name;
  return background.path.filename().string();
}

namespace {

broll::Pick blocks_pick_of(const Background& b) {
  broll::Candidate cand;
  cand.provider = broll::Provider::Own;
  cand.id = b.fingerprint;
  cand.author = "You";
  cand.duration = b.photo ? 3600.0 : b.duration;
  cand.width = b.width;
  cand.height = b.height;
  cand.hd_url = b.file.string();
  cand.photo = b.photo;
  cand.subject = std::array<double, 2>{0.5, 0.5};
  return broll::Pick{std::move(cand), 0.0, 10, "your background", true};
}

}  // namespace

std::vector<broll::SlotPlan> slot_plans(
    std::span<const Background> backgrounds,
    std::span<const std::pair<std::int64_t, std::int64_t>> slots,
    std::span<const OutputWord> words) {
  std::vector<broll::SlotPlan> out;
  const std::size_t n = std::min(backgrounds.size(), slots.size());
  for (std::size_t j = 0; j < n; ++j) {
    const auto [start, end] = slots[j];
    const auto inside = words_in(words, start, end);
    const auto first_at =
        std::ranges::find_if(words, [start](const OutputWord& w) { return w.time >= start; });
    const std::size_t first_word =
        first_at == words.end() ? 0 : static_cast<std::size_t>(first_at - words.begin());
    std::string text;
    for (const auto& w : inside) {
      if (!text.empty()) text += ' ';
      text += w.text;
    }
    broll::Slot slot{j,          name_of(backgrounds[j]),
                     start,      end,
                     first_word, inside.empty() ? first_word : first_word + inside.size() - 1,
                     {},         std::move(text)};
    out.push_back(broll::SlotPlan{std::move(slot), {blocks_pick_of(backgrounds[j])}});
  }
  return out;
}

broll::Plan plan(std::string_view key, std::vector<broll::SlotPlan> slot_plans) {
  return broll::Plan{std::string(key), {}, {}, std::move(slot_plans), {}};
}

}  // namespace vx_jobs::corner::backgrounds

namespace vx_jobs::corner::broll {

std::vector<ShownEntry> shown_picks(std::span<const SlotPlan> slot_plans, const Snapshot& now) {
  std::vector<ShownEntry> out;
  for (std::size_t i = 0; i < slot_plans.size(); ++i) {
    ShownEntry entry;
    auto choice = now.choices.find(i);
    const bool clip = choice != now.choices.end() && std::holds_alternative<Clip>(choice->second);
    if (clip) entry.chosen = true;
    // An "off" choice still falls back to the automatic pick here; hiding
    // the block is the caller's part.
    const Pick* pick = clip ? shown(slot_plans[i], i, now) : auto_pick(slot_plans[i]);
    if (pick) entry.pick = *pick;
    if (auto moved = now.times.find(i); moved != now.times.end()) {
      if (entry.pick) entry.pick->in_s = std::max(entry.pick->in_s + moved->second.head_s, 0.0);
      entry.chosen = true;
    }
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace vx_jobs::corner::broll
