#include "vx_layers/layers_export.hpp"

#include "vx_layers/layers_state.hpp"

#include <algorithm>
#include <array>

#include "vx_jobs/transitions.hpp"

namespace vx_jobs::layers {

namespace {

using compound::Group;

const ExportItem* export_item(std::span<const ExportItem> items, std::uint64_t id) {
  const auto it = std::find_if(items.begin(), items.end(),
                               [&](const ExportItem& e) { return e.item.id == id; });
  return it == items.end() ? nullptr : &*it;
}

}  // namespace

std::vector<ExportItem> placed_items(std::span<const Layer> rows, const Layers& doc,
                                     const EditPlan& plan) {
  std::vector<ExportItem> out;
  std::array<std::size_t, 3> counts{};
  Group group = Group::UnderStyle;
  for (const Layer& row : rows) {
    // A style row lifts every row above it into the next group; a row kept
    // below both style rows stays in the lowest.
    if (row.kind == Kind::Explainer || row.kind == Kind::GreenScreen)
      group = std::max(group, Group::UnderCaptions);
    if (row.kind == Kind::Captions) group = Group::OnTop;
    if (row.kind != Kind::User || row.hidden) continue;
    // The spans a row's joins are made of are exactly what plays: members
    // of merged clips are left out and a merged clip's item takes its span.
    for (const auto& [id, span] : join_spans(row.items, doc, plan)) {
      const auto item = std::find_if(row.items.begin(), row.items.end(),
                                     [&](const Item& i) { return i.id == id; });
      std::size_t& count = counts[static_cast<std::size_t>(group)];
      out.push_back(ExportItem{group, count++, row.id, span, *item});
    }
  }
  return out;
}

std::vector<MergedExport> compound_exports(std::span<const Compound> compounds, const Layers& doc,
                                           const ExportContext& context) {
  std::vector<MergedExport> out;
  for (const Compound& c : compounds) {
    const auto span = extent(doc, context.plan, c);
    if (!span) continue;
    out.push_back(MergedExport{c.id, *span, c.clips, c.lines, {}, {}, std::nullopt});
  }
  return out;
}

std::vector<TransitionExport> transition_exports(std::span<const DrawableTransition> drawn,
                                                 const ExportContext& context,
                                                 const EditPlan& plan) {
  std::vector<TransitionExport> out;
  for (const DrawableTransition& t : drawn) {
    const ExportItem* a = export_item(context.items, t.a);
    const ExportItem* b = export_item(context.items, t.b);
    if (!a || !b) continue;
    out.push_back(TransitionExport{t,
                                   {a->group, a->index},
                                   {b->group, b->index},
                                   window(plan, t.join.at, t.frames_a, t.frames_b)});
  }
  return out;
}

ExportList for_export(const Layers& doc, const EditPlan& plan, Features features) {
  ExportList out;
  out.items = placed_items(ordered(doc, features), doc, plan);
  const ExportContext context{doc, plan, out.items};
  out.merged = compound_exports(doc.compounds, doc, context);
  out.transitions = transition_exports(transitions_drawn(doc, plan), context, plan);
  return out;
}

vx_render::transitions::Transition render_transition(const TransitionExport& t) {
  const DrawableTransition& d = t.transition;
  transitions::Placed placed{{0, 0, d.kind, d.frames_a, d.frames_b, false, std::nullopt, d.color},
                             std::size_t{0}};
  return transitions::placed_to_render({std::move(placed)}).front();
}

}  // namespace vx_jobs::layers
