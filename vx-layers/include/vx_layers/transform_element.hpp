#pragma once
// What a place on the output frame belongs to, named by its key text:
// "layer:{id}" an item of the layers document, "graphic:{id}" a graphic,
// "main:{a_in}" one clip of the main video, "main", "speaker", "captions",
// "explainer_card", "explainer_slide", "broll:{n}", "reel_scene:{n}",
// "reel_chip:{n}", "photo:{n}" and "look:{part}:{n}" the other elements.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vx_jobs::transform {

struct Element {
  enum class Kind : std::uint8_t { Item, Graphic, MainClip, Named };
  Kind kind = Kind::Named;
  std::uint64_t id = 0;   // an item's or a graphic's
  std::int64_t clip = 0;  // the source start of a main clip
  std::string name;       // the key under which a named element's place is kept

  // Numbers are plain decimal with an optional "+"; a failure names the key
  // as given: "not an item: {}", "not a clip: {}" or "nothing to place
  // called {}".
  static std::expected<Element, std::string> parse(std::string_view key);
  // The key text that `parse` reads back into this element.
  std::string key() const;
  friend bool operator==(const Element&, const Element&) = default;
};

}  // namespace vx_jobs::transform
