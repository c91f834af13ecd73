// The text the undo menu shows for a step.

#include <algorithm>
#include <array>
#include <cctype>

#include "vx_app/edits/history.hpp"

namespace vx_app::history {

namespace {

namespace json = vx_core::json;

struct Row {
  std::string_view store;
  std::string_view ops;  // names separated by spaces; empty: any op
  std::string_view label;
};

// Rows with a label that depends on the arguments are decided before this
// table is read.
constexpr std::array kRows = {
    Row{"plan", "trim", "Trim"},
    Row{"plan", "reset", "Reset edit"},
    Row{"plan", "add_cut", "Cut"},
    Row{"plan", "set_gap", "Gap"},
    Row{"plan", "move_cut nudge_edge", "Move cut"},
    Row{"plan", "cut_words", "Cut words"},
    Row{"plan", "move_clip place_clip", "Move clip"},
    Row{"plan", "restore_words", "Restore words"},
    Row{"plan", "shorten_pause", "Shorten pause"},
    Row{"plan", "clip_to_layer", "Clip to layer"},
    Row{"plan", "layer_to_main", "Clip to main track"},
    Row{"music", "swap", "Swap music"},
    Row{"music", "slip trim", "Trim music"},
    Row{"music", "reset", "Reset music"},
    Row{"music", "volume", "Music volume"},
    Row{"music", "delete", "Delete music"},
    Row{"broll", "swap", "Swap B-roll"},
    Row{"broll", "move", "Move B-roll"},
    Row{"broll", "trim", "Trim B-roll"},
    Row{"broll", "delete", "Delete B-roll"},
    Row{"broll", "restore", "Restore B-roll"},
    Row{"color", "", "Color"},
    Row{"sounds", "add", "Add sound"},
    Row{"sounds", "move", "Move sound"},
    Row{"sounds", "swap", "Swap sound"},
    Row{"sounds", "trim", "Trim sound"},
    Row{"sounds", "link", "Link sound"},
    Row{"sounds", "reset", "Reset sounds"},
    Row{"sounds", "delete", "Delete sound"},
    Row{"sounds", "volume", "Sound volume"},
    Row{"motion", "move move_key", "Move keyframe"},
    Row{"motion", "step amount key_pct", "Zoom amount"},
    Row{"motion", "reset", "Reset keyframes"},
    Row{"motion", "delete delete_key", "Delete keyframe"},
    Row{"motion", "add_key add_punch", "Add keyframe"},
    Row{"motion", "key_ease", "Keyframe ease"},
    Row{"slides", "set set_grow", "Slide edit"},
    Row{"slides", "reset", "Reset slide"},
    Row{"slides", "delete", "Delete slide"},
    Row{"layers", "move", "Move clip"},
    Row{"layers", "trim", "Trim"},
    Row{"layers", "hide solo set_track", "Track visibility"},
    Row{"layers", "lock", "Lock track"},
    Row{"layers", "link", "Link"},
    Row{"layers", "split", "Split"},
    Row{"layers", "color", "Color"},
    Row{"layers", "merge", "Merge clips"},
    Row{"layers", "unmerge", "Unmerge"},
    Row{"layers", "rename_merged", "Rename"},
    Row{"layers", "delete", "Delete clip"},
    Row{"layers", "volume main_volume clip_volume", "Volume"},
    Row{"layers", "reorder", "Reorder tracks"},
    Row{"layers", "add_layer", "Add track"},
    Row{"layers", "delete_layer", "Delete track"},
    Row{"layers", "add_item", "Add to timeline"},
    Row{"layers", "set_text", "Edit text"},
    Row{"layers", "set_graphic", "Edit graphic"},
    Row{"layers", "refill_graphic", "Refill graphic"},
    Row{"layers", "set_mask set_clip_mask", "Mask"},
    Row{"layers", "set_keys put_keys", "Keyframe"},
    Row{"layers", "move_keys", "Move keyframe"},
    Row{"layers", "paste_keys", "Paste keyframes"},
    Row{"layers", "clear_keys delete_keys", "Delete keyframe"},
    Row{"layers", "set_key_ease", "Keyframe easing"},
    Row{"layers", "animate animate_each set_animation", "Animation"},
    Row{"layers", "transform set_transform reset_transform", "Transform"},
    Row{"layers", "set_transition remove_transition", "Transition"},
    Row{"animate", "", "Animation"},
    Row{"captions", "set set_section", "Caption fix"},
    Row{"captions", "reset reset_section", "Reset caption"},
    Row{"captions", "reset_line", "Reset caption timing"},
    Row{"captions", "retime_line shift_lines", "Move caption"},
    Row{"captions", "detach_line", "Detach caption"},
    Row{"captions", "reattach_line", "Reattach caption"},
    Row{"captions", "set_line_row", "Caption row"},
    Row{"captions", "set_many", "Regenerate captions"},
    Row{"strength", "set", "Zoom strength"},
    Row{"voiceover", "move", "Move voiceover"},
    Row{"voiceover", "trim", "Trim voiceover"},
};

bool names(std::string_view ops, std::string_view op) {
  if (ops.empty()) return true;
  while (!ops.empty()) {
    const auto space = ops.find(' ');
    if (ops.substr(0, space) == op) return true;
    if (space == std::string_view::npos) break;
    ops.remove_prefix(space + 1);
  }
  return false;
}

bool has_key(const json::Value& args, std::string_view key, std::string_view inner) {
  const auto* v = args.find(key);
  return v && v->find(inner);
}

}  // namespace

std::string label(std::string_view store, std::string_view op, const json::Value& args) {
  if (const auto* given = args.find("label"); given && given->is_string())
    return given->as_string();
  if (store == "plan" && op == "set_enabled") {
    const auto* enabled = args.find("enabled");
    return enabled && enabled->is_bool() && enabled->as_bool() ? "Cut" : "Restore cut";
  }
  if (store == "layers" && op == "clip_style") {
    if (has_key(args, "style", "look")) return "Style clip";
    return has_key(args, "style", "caption") ? "Caption style for clip(s)" : "Style clip";
  }
  for (const auto& row : kRows)
    if (row.store == store && names(row.ops, op)) return std::string(row.label);
  if (op.empty()) return "Edit";
  std::string out(op);
  std::replace(out.begin(), out.end(), '_', ' ');
  out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

}  // namespace vx_app::history
