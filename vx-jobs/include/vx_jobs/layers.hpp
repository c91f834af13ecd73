#pragma once
// The layers document: the kind of a layer and of an item on it.

#include <cstdint>

namespace vx_jobs::layers {

enum class Kind : std::uint8_t { User, Captions, Explainer, GreenScreen };
enum class ItemKind : std::uint8_t { Video, Image, Text, Sticker, Graphic, Compound };

}  // namespace vx_jobs::layers
