#pragma once
// Layer time over the edit: positions crossing between the recording and
// the edited video, where an item starts, the span a merged clip takes on
// the output, the joins between touching items of a row, the rows the
// interface and the edits see, and the checks of placing items.
//
// Every position counts samples at the plan's source rate; a keep shows
// its source range [a_in, a_out) from its output start on.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vx_core/schema/plan.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_layers/layers_view.hpp"

namespace vx_jobs::layers {

using EditPlan = vx_core::schema::plan::EditPlan;

// A source position on the output: inside a keep, its place there; in a
// cut, the start of the next keep; past every keep, the output's end.
std::int64_t output_at(const EditPlan& plan, std::int64_t source);
// The source position shown at an output position; none in an inserted
// gap and from the output's end on.
std::optional<std::int64_t> source_at(const EditPlan& plan, std::int64_t output);

// What a linked item holds on to: a source position and its distance from
// it on the output.
struct Anchor {
  std::int64_t src = 0;
  std::int64_t off = 0;
  friend bool operator==(const Anchor&, const Anchor&) = default;
};
// Kept material anchors with offset 0; a gap anchors to the next keep's
// start with a negative offset; nothing after the last keep anchors.
std::optional<Anchor> anchor_at(const EditPlan& plan, std::int64_t output);
// An anchored item follows its anchor; any other stays at `at`.
std::int64_t item_start(const EditPlan& plan, const Item& item);

struct Span {
  std::int64_t start = 0;
  std::int64_t end = 0;
  friend bool operator==(const Span&, const Span&) = default;
};
// Grows `from` over each further member of `merged` among `rest`, every
// end held to the output's length.
Span widen_extent(const Compound& merged, std::span<const Item* const> rest, const EditPlan& plan,
                  std::int64_t output_len, Span from);
// Where a merged clip plays: over the keeps its clips cover, or over its
// member items; none when it covers nothing of the output.
std::optional<Span> extent(const Layers& doc, const EditPlan& plan, const Compound& merged);
struct CompoundSpan {
  std::uint64_t id = 0;
  Span span;
  friend bool operator==(const CompoundSpan&, const CompoundSpan&) = default;
};
// The spans of the merged clips made only of items, those without one
// left out.
std::vector<CompoundSpan> item_compound_extents(std::span<const Compound> compounds,
                                                const Layers& doc, const EditPlan& plan);

// The frames a stretch of samples lasts, rounded down.
std::int64_t frames_in(const EditPlan& plan, std::int64_t samples);
// The spans of a row's items that take part in its joins: members of a
// merged clip do not, a merged clip's item takes the clip's span.
std::vector<std::pair<std::uint64_t, Span>> join_spans(std::span<const Item> items,
                                                       const Layers& doc, const EditPlan& plan);
// Every place on a user row where one item ends within half a frame of
// where the next begins.
std::vector<Join> item_joins(const Layers& doc, const EditPlan& plan);
// A transition's stretch of the output around `at`.
Span window(const EditPlan& plan, std::int64_t at, std::uint32_t frames_a, std::uint32_t frames_b);

// Which style rows a video shows.
struct Features {
  bool captions = false;
  bool explainer = false;
  bool green_screen = false;
  // Captions in bit 0, the explainer in bit 8, the green screen in bit 16.
  static Features from_bits(std::uint32_t bits);
  std::uint32_t bits() const;
  friend bool operator==(const Features&, const Features&) = default;
};
// A copy of every user row and of each style row whose feature is on, in
// the document's order.
std::vector<Layer> row_copies(const Layers& doc, Features features);
// The rows in stacking order, lowest first: style rows of features that
// are off left out, missing ones made up with id 0 and no items.
std::vector<Layer> ordered(const Layers& doc, Features features);

// Where an item sits when nobody placed it: a merged clip or a graphic
// covers the canvas, a picture of known size fits inside it, anything else
// is a box of 864 by 192; all centred.
Transform auto_transform(const Item& item);
// Whether a graphic other than `leave_out` (a watermark logo never counts)
// is on screen on a shown row during [t0, t1).
bool graphic_clash(const Layers& doc, const EditPlan& plan, std::optional<std::uint64_t> leave_out,
                   std::int64_t t0, std::int64_t t1);

}  // namespace vx_jobs::layers
