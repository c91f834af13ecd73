#include "vx_looks/explainer.hpp"

#include <fmt/format.h>

#include "vx_jobs/plan_words.hpp"
#include "vx_core/json.hpp"
#include "vx_looks/explainer_json.hpp"

namespace vx_jobs::explainer {

std::string plan_key(std::span<const std::string> words) {
  return detail::words_key("explainer-plan-v2", words);
}

std::filesystem::path plan_path(const std::filesystem::path& job_folder, std::string_view key) {
  return job_folder / "explainer" / fmt::format("plan_{}.json", key);
}

std::filesystem::path words_path(const std::filesystem::path& job_folder, std::string_view key) {
  return job_folder / "explainer" / fmt::format("words_{}.json", key);
}

namespace {

std::expected<void, std::string> plan_word_within(std::size_t word, std::size_t word_count,
                                                  std::string_view where) {
  return detail::word_within("slide plan", word, word_count, where);
}

}  // namespace

std::expected<void, std::string> check_words(const Plan& plan, std::size_t word_count) {
  if (auto ok = plan_word_within(plan.shrink_at_word, word_count, "its shrink point"); !ok)
    return ok;
  if (auto ok = plan_word_within(plan.grow_at_word, word_count, "its grow point"); !ok) return ok;
  for (const Slide& s : plan.slides) {
    const auto slide = fmt::format("slide {}", s.number);
    if (auto ok = plan_word_within(s.appear_word, word_count, "the start of " + slide); !ok)
      return ok;
    for (std::size_t e = 0; e < s.elements.size(); ++e) {
      const Element& el = s.elements[e];
      const auto element = fmt::format("element {} of {}", e + 1, slide);
      if (auto ok = plan_word_within(el.appear_word, word_count, "the start of " + element); !ok)
        return ok;
      for (std::size_t i = 0; i < el.item_words.size(); ++i) {
        if (!el.item_words[i]) continue;
        auto where = fmt::format("item {} of {}", i + 1, element);
        if (auto ok = plan_word_within(*el.item_words[i], word_count, where); !ok) return ok;
      }
      for (std::size_t i = 0; i < el.spoken_words.size(); ++i) {
        auto where = fmt::format("the spoken start of item {} of {}", i + 1, element);
        if (auto ok = plan_word_within(el.spoken_words[i], word_count, where); !ok) return ok;
      }
    }
  }
  return {};
}

vx_core::json::Value drawn_element(const Element& element, double t,
                                   std::span<const ItemTime> items) {
  // An element always turns into a value: its numbers are finite or came
  // from a reader that refuses anything else.
  auto value = vx_core::json::to_value(element);
  vx_core::json::Object out = value ? std::move(value->as_object()) : vx_core::json::Object{};
  out.erase("item_words");
  out.erase("spoken_words");
  out.insert_or_assign("t", vx_core::json::Value(t));
  auto times = vx_core::json::to_value(std::vector<ItemTime>(items.begin(), items.end()));
  out.insert_or_assign("items",
                       times ? std::move(*times) : vx_core::json::Value(vx_core::json::Array{}));
  return vx_core::json::Value(std::move(out));
}

}  // namespace vx_jobs::explainer
