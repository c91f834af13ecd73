#pragma once
// The choices that the user's plan edits carry: which edge of a kept clip an
// edit moves, and whether a clip taken off the main track gets a new layer.
// Kept apart from the plan-patch records so that the name tables and they can
// grow separately; the layer operation "move" shares the new-layer choice.

#include <cstdint>

namespace vx_jobs::edits {

enum class Edge : std::uint8_t { In, Out };

// Written false, "top" or "bottom": no new layer is the boolean false, never
// null. Read also from null (none) and true (top), as the interface sends it.
enum class NewLayer : std::uint8_t { None, Top, Bottom };

}  // namespace vx_jobs::edits
