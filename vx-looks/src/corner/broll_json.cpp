#include "vx_looks/corner/broll_json.hpp"

namespace vx_jobs::corner::broll {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Provider>) {
  static const rec::Kind k = rec::enumeration<Provider>(
      "Provider", {{"folder", Provider::Own, rec::read_only}, {"own", Provider::Own}});
  return k;
}

const rec::Kind& describe(rec::Of<Candidate>) {
  static const rec::Kind k = rec::record<Candidate>(
      "Candidate", rec::unknown::skip,
      {rec::required("provider", &Candidate::provider), rec::required("id", &Candidate::id),
       rec::required("author", &Candidate::author), rec::required("duration", &Candidate::duration),
       rec::required("width", &Candidate::width), rec::required("height", &Candidate::height),
       rec::required("hd_url", &Candidate::hd_url), rec::defaulted("photo", &Candidate::photo),
       rec::defaulted("subject", &Candidate::subject)});
  return k;
}

const rec::Kind& describe(rec::Of<Pick>) {
  static const rec::Kind k = rec::record<Pick>(
      "Pick", rec::unknown::skip,
      {rec::required("cand", &Pick::cand), rec::required("in_s", &Pick::in_s),
       rec::required("score", &Pick::score), rec::required("reason", &Pick::reason),
       rec::required("fits", &Pick::fits)});
  return k;
}

const rec::Kind& describe(rec::Of<Slot>) {
  static const rec::Kind k = rec::record<Slot>(
      "Slot", rec::unknown::skip,
      {rec::required<rec::as_usize>("topic", &Slot::topic), rec::required("title", &Slot::title),
       rec::required("start", &Slot::start), rec::required("end", &Slot::end),
       rec::required<rec::as_usize>("first_word", &Slot::first_word),
       rec::required<rec::as_usize>("last_word", &Slot::last_word),
       rec::defaulted("queries", &Slot::queries), rec::required("text", &Slot::text)});
  return k;
}

const rec::Kind& describe(rec::Of<SlotPlan>) {
  static const rec::Kind k = rec::record<SlotPlan>(
      "SlotPlan", rec::unknown::skip,
      {rec::required("slot", &SlotPlan::slot), rec::required("picks", &SlotPlan::picks)});
  return k;
}

const rec::Kind& describe(rec::Of<Plan>) {
  static const rec::Kind k =
      rec::record<Plan>("Plan", rec::unknown::skip,
                        {rec::required("key", &Plan::key), rec::required("world", &Plan::world),
                         rec::required("vibe", &Plan::vibe), rec::required("slots", &Plan::slots),
                         rec::required("notes", &Plan::notes)});
  return k;
}

const rec::Kind& describe(rec::Of<Clip>) {
  static const rec::Kind k =
      rec::record<Clip>("Clip", rec::unknown::skip, {rec::required("key", &Clip::key)});
  return k;
}

const rec::Kind& describe(rec::Of<Choice>) {
  static const rec::Kind k =
      rec::tagged<Choice>("Choice", rec::tagging::internal("kind"),
                          {rec::fields("clip", "Clip"), rec::unit("off", "Off")});
  return k;
}

const rec::Kind& describe(rec::Of<Times>) {
  static const rec::Kind k = rec::record<Times>(
      "Times", rec::unknown::skip,
      {rec::required("start", &Times::start), rec::required("end", &Times::end),
       rec::defaulted("head_s", &Times::head_s, 0.0), rec::defaulted("row", &Times::row)});
  return k;
}

const rec::Kind& describe(rec::Of<Snapshot>) {
  static const rec::Kind k = rec::record<Snapshot>(
      "Snapshot", rec::unknown::skip,
      {rec::defaulted("choices", &Snapshot::choices), rec::defaulted("times", &Snapshot::times)});
  return k;
}

const rec::Kind& describe(rec::Of<Edits>) {
  static const rec::Kind k = rec::record<Edits>(
      "Edits", rec::unknown::skip,
      {rec::defaulted("plan", &Edits::plan), rec::defaulted("now", &Edits::now),
       rec::defaulted("undo", &Edits::undo), rec::defaulted("redo", &Edits::redo)});
  return k;
}

// The operations skip keys they do not know.
#define VX_CORNER_BROLL_OP(T, ...)                                                    \
  const rec::Kind& describe(rec::Of<T>) {                                             \
    static const rec::Kind k = rec::record<T>(#T, rec::unknown::skip, {__VA_ARGS__}); \
    return k;                                                                         \
  }
VX_CORNER_BROLL_OP(Swap, rec::required<rec::as_usize>("slot", &Swap::slot),
                   rec::required("key", &Swap::key))
VX_CORNER_BROLL_OP(Delete, rec::required<rec::as_usize>("slot", &Delete::slot))
VX_CORNER_BROLL_OP(Restore, rec::required<rec::as_usize>("slot", &Restore::slot))
VX_CORNER_BROLL_OP(Move, rec::required<rec::as_usize>("slot", &Move::slot),
                   rec::required("at", &Move::at), rec::defaulted("row", &Move::row))
VX_CORNER_BROLL_OP(Trim, rec::required<rec::as_usize>("slot", &Trim::slot),
                   rec::required("start", &Trim::start), rec::required("end", &Trim::end))
#undef VX_CORNER_BROLL_OP

const rec::Kind& describe(rec::Of<EditOp>) {
  static const rec::Kind k = rec::tagged<EditOp>(
      "EditOp", rec::tagging::internal("op"),
      {rec::fields("swap", "Swap"), rec::fields("delete", "Delete"),
       rec::fields("restore", "Restore"), rec::fields("move", "Move"), rec::fields("trim", "Trim"),
       rec::unit("undo", "Undo"), rec::unit("redo", "Redo")});
  return k;
}

}  // namespace vx_jobs::corner::broll
