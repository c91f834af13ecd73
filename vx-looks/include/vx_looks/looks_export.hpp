#pragma once
// A look as an export hands it to the render: its timeline, its two layer
// videos, the mask of each card, the speaker's cut-out when there is one,
// and the looks stacked on it.

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vx_looks/looks.hpp"
#include "vx_render/look.hpp"

namespace vx_jobs::looks {

struct Export {
  std::string name;  // as the export labels the look
  Timeline timeline;
  std::filesystem::path back;
  std::filesystem::path front;
  std::vector<std::filesystem::path> masks;  // one per card, in card order
  std::optional<std::filesystem::path> cutout;
  std::vector<Export> stack;
  std::array<double, 3> tint{1, 1, 1};  // the speaker's red, green and blue gains

  // The render description: times in seconds, cards in whole pixels while
  // both cards and masks last, the outline ringed in the accent only over a
  // cut-out, the timeline's frame or 1080 by 1920, the stack in turn.
  vx_render::video::Look render_look() const;
};

std::vector<vx_render::video::Look> render_looks(std::span<const Export> exports);

}  // namespace vx_jobs::looks
