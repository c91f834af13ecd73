#include "vx_looks/slide_edits.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include "vx_jobs/folder.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_looks/loaders.hpp"
#include "vx_looks/slide_edit_steps.hpp"
#include "vx_looks/slide_edits_json.hpp"

namespace vx_jobs::slide_edits {
namespace fs = std::filesystem;

std::expected<SlideKey, std::string> parse_key(std::string_view key) {
  const auto unknown = std::unexpected(std::string(kUnknownSlide));
  if (key.empty() || (key.front() != 'c' && key.front() != 'e')) return unknown;
  SlideKey out{key.front() == 'c' ? SlideKey::Of::claude : SlideKey::Of::edit, 0};
  std::string_view digits = key.substr(1);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return unknown;
  const char* last = digits.data() + digits.size();
  auto [end, ec] = std::from_chars(digits.data(), last, out.n);
  if (ec != std::errc() || end != last) return unknown;
  return out;
}

fs::path file_path(const fs::path& review_dir) {
  return review_dir / "slides.json";
}

SlideEdits load(const fs::path& review_dir) {
  return loaders::load_or_empty<SlideEdits>(loaders::rows::slide_edits, file_path(review_dir));
}

std::expected<void, vx_core::files::FileError> save(const fs::path& review_dir,
                                                    const SlideEdits& edits) {
  if (edits.empty()) {
    std::error_code ignored;
    fs::remove(file_path(review_dir), ignored);
    return {};
  }
  if (auto made = detail::make_folder(review_dir, "creating review dir"); !made) return made;
  return vx_core::files::save_json(file_path(review_dir), edits);
}

std::optional<SlideContent> anchored(const explainer::Slide& slide,
                                     std::span<const ExplainerWord> words) {
  if (slide.appear_word >= words.size()) return std::nullopt;
  SlideContent c;
  c.word = words[slide.appear_word].i;
  c.label = slide.label;
  c.headline = slide.headline;
  c.accent_word = slide.accent_word;
  c.elements = anchor_elements(slide.elements, words);
  return c;
}

std::pair<explainer::Plan, std::vector<SlideInfo>> overlay(const explainer::Plan& plan,
                                                           std::span<const ExplainerWord> words,
                                                           const SlideEdits& edits) {
  std::size_t g = plan.grow_at_word;
  if (edits.now.grow)
    if (auto at = place_word(words, *edits.now.grow)) g = *at;

  std::vector<ShownSlide> shown;
  std::vector<std::uint32_t> ai_words;
  for (const auto& s : plan.slides) {
    if (s.appear_word >= words.size()) continue;
    const auto n = words[s.appear_word].i;
    ai_words.push_back(n);
    const bool hidden =
        std::find(edits.now.deleted.begin(), edits.now.deleted.end(), n) !=
            edits.now.deleted.end() ||
        std::any_of(edits.now.slides.begin(), edits.now.slides.end(),
                    [&](const SlideEdit& u) { return u.from == n || u.slide.word == n; });
    if (hidden) continue;
    SlideInfo info{"c" + std::to_string(n), element_word_indices(s.elements, words), false, false};
    shown.emplace_back(s, Shown{false, std::move(info)});
  }
  for (const auto& u : edits.now.slides) {
    const auto at = place_word(words, u.slide.word);
    if (!at || *at >= g) continue;
    explainer::Slide s;
    s.label = u.slide.label;
    s.headline = u.slide.headline;
    s.accent_word = u.slide.accent_word;
    s.appear_word = *at;
    s.elements = place_elements(u.slide.elements, words, *at);
    SlideInfo info{
        "e" + std::to_string(u.id),
        {},
        true,
        u.from && std::find(ai_words.begin(), ai_words.end(), *u.from) != ai_words.end()};
    for (const auto& e : u.slide.elements)
      if (place_word(words, e.word)) info.element_words.push_back(e.word);
    shown.emplace_back(std::move(s), Shown{true, std::move(info)});
  }
  // On one word the user's slide comes first, so it is the one kept.
  std::stable_sort(shown.begin(), shown.end(), [](const ShownSlide& a, const ShownSlide& b) {
    return a.first.appear_word != b.first.appear_word ? a.first.appear_word < b.first.appear_word
                                                      : (a.second.user && !b.second.user);
  });
  drop_same_anchor(shown);
  explainer::Plan out;
  std::vector<Shown> records;
  split_shown(std::move(shown), out.slides, records);
  std::vector<SlideInfo> infos;
  infos.reserve(records.size());
  for (std::size_t k = 0; k < out.slides.size(); ++k) {
    const auto number = k + 1;
    out.slides[k].number = number > std::numeric_limits<std::uint32_t>::max()
                               ? std::numeric_limits<std::uint32_t>::max()
                               : static_cast<std::uint32_t>(number);
    infos.push_back(std::move(records[k].info));
  }
  out.shrink_at_word = out.slides.empty() ? plan.shrink_at_word : out.slides.front().appear_word;
  out.grow_at_word = std::max(g, out.shrink_at_word + 1);
  return {std::move(out), std::move(infos)};
}

std::vector<std::string> differences(const std::optional<SlideContent>& o,
                                     const std::optional<SlideContent>& n) {
  std::vector<std::string> out;
  if (!o || !n) return out;
  if (o->label != n->label) out.emplace_back("label");
  if (o->headline != n->headline) out.emplace_back("headline");
  if (o->accent_word != n->accent_word) out.emplace_back("accent");
  bool timing = o->word != n->word || o->elements.size() != n->elements.size();
  for (std::size_t k = 0; !timing && k < o->elements.size(); ++k)
    timing = o->elements[k].word != n->elements[k].word ||
             o->elements[k].item_words != n->elements[k].item_words;
  if (timing) out.emplace_back("timing");
  if (o->elements != n->elements) out.emplace_back("elements");
  return out;
}

corrections::Correction correction(const SlideSource& src, std::string_view op,
                                   const std::optional<SlideContent>& old_slide,
                                   const std::optional<SlideContent>& new_slide) {
  corrections::Correction c;
  c.at_ms = corrections::now_ms();
  c.id = corrections::next_id(c.at_ms);
  c.media_blake3 = src.media_blake3;
  c.clip = src.clip;
  c.action = corrections::Action::Slide;
  const auto& content = new_slide ? new_slide : old_slide;
  if (content) {
    c.words = std::array<std::uint32_t, 2>{content->word, content->word};
    c.text = content->headline;
    for (const auto& w : src.words)
      if (w.i == content->word) {
        c.start_s = static_cast<double>(w.start) / src.rate;
        c.end_s = static_cast<double>(w.end) / src.rate;
        break;
      }
  }
  c.app.source = "explainer-plan-v2";
  c.versions = src.versions;
  vx_core::json::Object slide;
  slide["op"] = vx_core::json::Value(std::string(op));
  auto value_of = [](const std::optional<SlideContent>& s) {
    if (!s) return vx_core::json::Value();
    auto v = vx_core::json::to_value(*s);
    return v ? std::move(*v) : vx_core::json::Value();
  };
  slide["claude"] = value_of(old_slide);
  slide["now"] = value_of(new_slide);
  vx_core::json::Array changed;
  for (auto& d : differences(old_slide, new_slide)) changed.emplace_back(std::move(d));
  slide["changed"] = vx_core::json::Value(std::move(changed));
  c.slide = vx_core::json::Value(std::move(slide));
  return c;
}

}  // namespace vx_jobs::slide_edits
