#include "vx_jobs/slide_edits.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "folder.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_jobs/slide_edits_json.hpp"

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

namespace {

vx_core::json::Value correction_slide_value(const std::optional<SlideContent>& slide) {
  if (!slide) return vx_core::json::Value();
  // Slide content always makes a value: its one number is read from JSON.
  auto v = vx_core::json::to_value(*slide);
  return v ? std::move(*v) : vx_core::json::Value();
}

}  // namespace

vx_core::json::Value correction_detail(std::string_view op,
                                       const std::optional<SlideContent>& claude,
                                       const std::optional<SlideContent>& now) {
  vx_core::json::Array changed;
  const auto differs = [&](auto SlideContent::*field) {
    if (!claude || !now) return claude.has_value() != now.has_value();
    return (*claude).*field != (*now).*field;
  };
  if (differs(&SlideContent::label)) changed.emplace_back(std::string("label"));
  if (differs(&SlideContent::headline)) changed.emplace_back(std::string("headline"));
  if (differs(&SlideContent::accent_word)) changed.emplace_back(std::string("accent_word"));
  if (differs(&SlideContent::word)) changed.emplace_back(std::string("word"));
  if (differs(&SlideContent::elements)) changed.emplace_back(std::string("elements"));
  vx_core::json::Object out;
  out.emplace("op", std::string(op));
  out.emplace("claude", correction_slide_value(claude));
  out.emplace("now", correction_slide_value(now));
  out.emplace("changed", std::move(changed));
  return vx_core::json::Value(std::move(out));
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

std::optional<std::size_t> place_word(std::uint32_t word, std::span<const std::uint32_t> indices) {
  std::optional<std::size_t> best;
  for (std::size_t pos = 0; pos < indices.size(); ++pos) {
    if (indices[pos] < word) continue;
    if (!best || indices[pos] < indices[*best]) best = pos;
  }
  return best;
}

std::vector<std::optional<std::size_t>> place_word_indices(
    std::span<const std::optional<std::uint32_t>> words, std::span<const std::uint32_t> indices,
    std::size_t floor) {
  std::vector<std::optional<std::size_t>> out;
  out.reserve(words.size());
  for (const auto& w : words) {
    std::optional<std::size_t> pos = w ? place_word(*w, indices) : std::nullopt;
    out.push_back(pos ? std::optional(std::max(*pos, floor)) : std::nullopt);
  }
  return out;
}

}  // namespace vx_jobs::slide_edits
