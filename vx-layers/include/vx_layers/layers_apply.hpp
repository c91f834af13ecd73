#pragma once
// Applying one edit operation to a layers document: the edit runs on a
// copy, the tidy after it drops what lost its contents and fits merged
// clips to their members, and only an edit that succeeds replaces the
// document, its content before going onto the undo history. "open" only
// chooses the merged clip being edited; "undo" and "redo" step the history.

#include <array>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vx_animate/animate.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_layers/layers_ops.hpp"
#include "vx_layers/layers_time.hpp"

namespace vx_jobs::layers {

// What the edits ask of the motion-graphics and animation catalogues. An
// empty hook knows no template, and lets every slot and animation through
// as given.
struct Catalogue {
  // A template's shortest and longest length in seconds; none when there
  // is no such template.
  std::function<std::optional<std::array<double, 2>>(std::string_view)> template_len;
  // The slot as an item of animation class `cls` may take it, or why not.
  std::function<std::expected<vx_animate::Slot, std::string>(const vx_animate::Slot&,
                                                             vx_animate::Kind, char cls)>
      check_slot;
  // What of an animation an item of class `cls` may keep.
  std::function<vx_animate::Animation(const vx_animate::Animation&, char cls)> valid;
};

// The letter the animation checks know an item's kind by.
char animation_class(ItemKind kind);
// A graphic's length when nobody set one: 3.5 s, 5 s for a list, held to
// the template's own bounds when the catalogue has it.
double graphic_len_s(const Catalogue& catalogue, std::string_view template_id);

// Applies `op` to `doc` with the job's plan and the video's style rows. On
// failure the message for the user, and `doc` is as it was.
std::expected<void, std::string> apply(Layers& doc, const EditOp& op, const EditPlan& plan,
                                       Features features, const Catalogue& catalogue = {});

}  // namespace vx_jobs::layers
