#pragma once
// What the pieces of the layers edit share: the edit in progress, finding
// items, the row check, placing an item on the output and re-anchoring it,
// and one `run` per operation.

#include <algorithm>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "vx_layers/layers_apply.hpp"

namespace vx_jobs::layers::applying {

using Result = std::expected<void, std::string>;

struct Edit {
  Layers& doc;
  const EditPlan& plan;
  const Catalogue& catalogue;
  std::int64_t out_len = 0;
  std::uint32_t rate = 1;
  std::int64_t min_len = 0;  // a tenth of a second
};

// Where an item is: its row's index and its index in the row.
struct Where {
  std::size_t row = 0;
  std::size_t index = 0;
};
// The first item with the id, rows and items in order.
std::optional<Where> locate(const Layers& doc, std::uint64_t id);
// As `locate`, "that item is gone" when there is none.
std::expected<Where, std::string> find_item(const Layers& doc, std::uint64_t id);
inline Item& item_at(Layers& doc, Where w) {
  return doc.layers[w.row].items[w.index];
}
// "That layer is locked.", or "That row is a style's: …" for a style row.
Result row_check(const Layer& row);
// Finds the item and checks its row.
std::expected<Where, std::string> editable_item(const Layers& doc, std::uint64_t id);
std::int64_t clamp_out(const Edit& e, std::int64_t p);
// A linked item anchored where it now starts; one that cannot follow the
// edit there is unlinked.
void reanchor(const Edit& e, Item& item, std::int64_t p);
// A graphic placed automatically that the user changed.
void mark_edited(Item& item);
// The keep a source position names: the one starting there, else the
// first holding it.
std::optional<std::size_t> keep_named_by(const EditPlan& plan, std::int64_t pos);
bool overlaps(std::int64_t s1, std::int64_t e1, std::int64_t s2, std::int64_t e2);
template <class Entry>
void sort_by_a_in(std::vector<Entry>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const Entry& l, const Entry& r) { return l.a_in < r.a_in; });
}
// The keys of an item cut in two `at` ticks after its start: the first
// part's and the second's.
std::pair<Tracks, Tracks> split_keys(const Tracks& tracks, std::int64_t at);
void shift_keys(Tracks& tracks, std::int64_t by);

// Items and rows
Result run(Edit& e, const op::AddItem& o);
Result run(Edit& e, const op::AddLayer& o);
Result run(Edit& e, const op::Move& o);
Result run(Edit& e, const op::Link& o);
Result run(Edit& e, const op::Trim& o);
Result run(Edit& e, const op::Split& o);
Result run(Edit& e, const op::Delete& o);
Result run(Edit& e, const op::DeleteLayer& o);
Result run(Edit& e, const op::Reorder& o);
Result run(Edit& e, const op::Transform& o);
Result run(Edit& e, const op::SetText& o);
Result run(Edit& e, const op::Hide& o);
Result run(Edit& e, const op::Lock& o);
// Merged clips
Result run(Edit& e, const op::Merge& o);
Result run(Edit& e, const op::Unmerge& o);
Result run(Edit& e, const op::RenameMerged& o);
// Looks, sound and masks
Result run(Edit& e, const op::Volume& o);
Result run(Edit& e, const op::Color& o);
Result run(Edit& e, const op::Animate& o);
Result run(Edit& e, const op::AnimateEach& o);
Result run(Edit& e, const op::SetAnimation& o);
Result run(Edit& e, const op::MainVolume& o);
Result run(Edit& e, const op::ClipVolume& o);
Result run(Edit& e, const op::ClipStyle& o);
Result run(Edit& e, const op::SetMask& o);
Result run(Edit& e, const op::SetClipMask& o);
// Graphics and places
Result run(Edit& e, const op::RefillGraphic& o);
Result run(Edit& e, const op::SetGraphic& o);
Result run(Edit& e, const op::SetTransform& o);
Result run(Edit& e, const op::ResetTransform& o);
// Tracks
Result run(Edit& e, const op::SetTrack& o);
Result run(Edit& e, const op::Solo& o);
// Transitions
Result run(Edit& e, const op::SetTransition& o);
Result run(Edit& e, const op::RemoveTransition& o);
// Keyframes
Result run(Edit& e, const op::SetKeys& o);
Result run(Edit& e, const op::DeleteKeys& o);
Result run(Edit& e, const op::MoveKeys& o);
Result run(Edit& e, const op::SetKeyEase& o);
Result run(Edit& e, const op::PutKeys& o);
Result run(Edit& e, const op::PasteKeys& o);
Result run(Edit& e, const op::ClearKeys& o);

}  // namespace vx_jobs::layers::applying
