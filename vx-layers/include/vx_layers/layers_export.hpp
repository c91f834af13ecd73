#pragma once
// What an export takes from the layers document for its picture: the items
// of the shown rows placed in the render's three stacking groups, the
// merged clips that play on the output, and the transitions between two
// placed items with the stretch of the output they take.
//
// Positions count samples at the plan's source rate.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vx_layers/compound.hpp"
#include "vx_layers/layers_time.hpp"
#include "vx_layers/layers_view.hpp"

namespace vx_jobs::layers {

// One item as the export draws it: its row, the group its row stacks in
// and its place in that group, and the stretch of the output it plays
// (a merged clip's item plays its merged clip's span).
struct ExportItem {
  compound::Group group = compound::Group::UnderStyle;
  std::size_t index = 0;
  std::uint64_t row = 0;
  Span span;
  Item item;
  friend bool operator==(const ExportItem&, const ExportItem&) = default;
};

// A merged clip as the export hands it to the drawing of its picture: its
// span, its main-video clips and caption lines as stored. The member items
// and the pictures on the keeps are filled in by that drawing; the picture
// file is known once it is drawn.
struct MergedExport {
  std::uint64_t id = 0;
  Span span;
  std::vector<SourceRange> clips;
  std::vector<std::array<std::uint32_t, 2>> lines;
  std::vector<Item> items;
  std::vector<vx_core::schema::plan::MergedPicture> pictures;
  std::optional<std::filesystem::path> picture;
  friend bool operator==(const MergedExport&, const MergedExport&) = default;
};

// Where a placed item stands: its group and its index there.
struct ItemRef {
  compound::Group group = compound::Group::UnderStyle;
  std::size_t index = 0;
  friend bool operator==(const ItemRef&, const ItemRef&) = default;
};

// A transition drawn between two placed items over `window`.
struct TransitionExport {
  DrawableTransition transition;
  ItemRef a;
  ItemRef b;
  Span window;
  friend bool operator==(const TransitionExport&, const TransitionExport&) = default;
};

// What the collectors read: the document, the plan and the items already
// placed.
struct ExportContext {
  const Layers& doc;
  const EditPlan& plan;
  std::span<const ExportItem> items;
};

struct ExportList {
  std::vector<ExportItem> items;
  std::vector<MergedExport> merged;
  std::vector<TransitionExport> transitions;
  friend bool operator==(const ExportList&, const ExportList&) = default;
};

// The items of the shown rows among `rows` (lowest first) that play on the
// output: members of a merged clip are drawn inside its picture and left
// out. Rows under the explainer or green screen stack under the style,
// rows under the captions under them, the rest on top.
std::vector<ExportItem> placed_items(std::span<const Layer> rows, const Layers& doc,
                                     const EditPlan& plan);

// Each merged clip with a span on the output, in stored order.
std::vector<MergedExport> compound_exports(std::span<const Compound> compounds, const Layers& doc,
                                           const ExportContext& context);
// Each drawable transition whose two items are both placed, with its window.
std::vector<TransitionExport> transition_exports(std::span<const DrawableTransition> drawn,
                                                 const ExportContext& context,
                                                 const EditPlan& plan);

// The layer items, merged clips and transitions of one export.
ExportList for_export(const Layers& doc, const EditPlan& plan, Features features);

// The transition as the renderer draws it; its own colour when it names a
// readable one, else its kind's.
vx_render::transitions::Transition render_transition(const TransitionExport& t);

}  // namespace vx_jobs::layers
