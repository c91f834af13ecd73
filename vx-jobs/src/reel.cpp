#include "vx_jobs/reel.hpp"

#include <fmt/format.h>

#include "plan_words.hpp"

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

}  // namespace vx_jobs::reel
