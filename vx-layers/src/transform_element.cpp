#include "vx_layers/transform_element.hpp"

#include <fmt/format.h>
#include <array>
#include <charconv>
#include <limits>

namespace vx_jobs::transform {

namespace {

template <class Int>
bool element_number(std::string_view text, Int& out) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

constexpr std::array<std::string_view, 5> kElementLookParts = {"key", "card", "hook", "title",
                                                               "label"};
constexpr std::array<std::string_view, 5> kElementFixed = {"main", "speaker", "captions",
                                                           "explainer_card", "explainer_slide"};

}  // namespace

std::expected<Element, std::string> Element::parse(std::string_view key) {
  const auto not_item = [&] { return std::unexpected(fmt::format("not an item: {}", key)); };
  const auto nothing = [&] {
    return std::unexpected(fmt::format("nothing to place called {}", key));
  };
  const auto colon = key.find(':');
  if (colon == std::string_view::npos) {
    for (auto fixed : kElementFixed)
      if (key == fixed) return Element{Kind::Named, 0, 0, std::string(key)};
    return nothing();
  }
  const std::string_view head = key.substr(0, colon), rest = key.substr(colon + 1);
  if (const auto second = rest.find(':'); second != std::string_view::npos) {
    const std::string_view part = rest.substr(0, second), number = rest.substr(second + 1);
    bool known = false;
    for (auto p : kElementLookParts) known = known || p == part;
    if (head != "look" || !known || number.find(':') != std::string_view::npos) return nothing();
    std::uint32_t n = 0;
    if (!element_number(number, n)) return not_item();
    return Element{Kind::Named, 0, 0, fmt::format("look:{}:{}", part, n)};
  }
  if (head == "main") {
    std::string_view digits = rest;
    bool negative = false;
    if (digits.starts_with('-')) {
      negative = true;
      digits.remove_prefix(1);
    }
    std::int64_t clip = 0;
    if (!element_number(digits, clip) || (negative && clip != 0))
      return std::unexpected(fmt::format("not a clip: {}", key));
    return Element{Kind::MainClip, 0, clip, {}};
  }
  if (head == "layer" || head == "graphic" || head == "photo") {
    std::uint64_t id = 0;
    if (!element_number(rest, id)) return not_item();
    if (head == "photo") return Element{Kind::Named, 0, 0, fmt::format("photo:{}", id)};
    return Element{head == "layer" ? Kind::Item : Kind::Graphic, id, 0, {}};
  }
  if (head == "broll" || head == "reel_scene" || head == "reel_chip") {
    std::uint32_t n = 0;
    if (!element_number(rest, n)) return not_item();
    return Element{Kind::Named, 0, 0, fmt::format("{}:{}", head, n)};
  }
  return nothing();
}

std::string Element::key() const {
  switch (kind) {
    case Kind::Item:
      return fmt::format("layer:{}", id);
    case Kind::Graphic:
      return fmt::format("graphic:{}", id);
    case Kind::MainClip:
      return fmt::format("main:{}", clip);
    case Kind::Named:
      break;
  }
  return name;
}

}  // namespace vx_jobs::transform
