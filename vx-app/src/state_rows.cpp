// The rows of the interface's state answers.

#include "vx_app/state_rows.hpp"

#include <algorithm>

#include "vx_core/json.hpp"
#include "vx_jobs/corrections_choices_json.hpp"
#include "vx_render/transitions_json.hpp"

namespace vx_app::rows {
namespace {

using vx_core::json::Array;
using vx_core::json::Object;
using vx_core::json::Value;

constexpr std::uint32_t kMaxRoom = 30;

template <class T>
Value or_null(const std::optional<T>& v) {
  return v ? Value(*v) : Value();
}

Value transition_of(const vx_jobs::transitions::Item& item, const HasSound& has_sound) {
  Object t{{"kind", *vx_core::json::to_value(item.kind)},
           {"frames_a", Value(item.frames_a)},
           {"frames_b", Value(item.frames_b)},
           {"sound", Value(item.sound)},
           {"sound_id", or_null(item.sound_id)},
           {"color", or_null(item.color)}};
  if (item.sound_id && has_sound) {
    if (auto has = has_sound(*item.sound_id); has && !*has) t.emplace("sound_missing", Value(true));
  }
  return Value(std::move(t));
}

}  // namespace

Value seam_rows(std::span<const vx_jobs::transitions::JoinEntry> joins,
                std::span<const vx_jobs::transitions::Placed> placed, const HasSound& has_sound) {
  Array out;
  for (const auto& j : joins) {
    auto on_join =
        std::find_if(placed.begin(), placed.end(), [&](const auto& p) { return p.join == j.join; });
    out.emplace_back(Object{
        {"index", Value(static_cast<std::uint64_t>(j.join))},
        {"at", Value(j.next_start)},
        {"a_out", Value(j.left_edge)},
        {"b_in", Value(j.right_edge)},
        {"max_frames_a", Value(std::min(j.left_frames, kMaxRoom))},
        {"max_frames_b", Value(std::min(j.right_frames, kMaxRoom))},
        {"gap", Value(j.black_hold)},
        {"transition", on_join == placed.end() ? Value() : transition_of(on_join->item, has_sound)},
    });
  }
  return Value(std::move(out));
}

Value correction_rows(std::span<const vx_jobs::corrections::Correction> log,
                      std::string_view media_blake3) {
  Array out;
  for (const auto& c : log) {
    if (c.undone || c.media_blake3 != media_blake3) continue;
    Value words;
    if (c.words) words = Value(Array{Value((*c.words)[0]), Value((*c.words)[1])});
    out.emplace_back(Object{{"id", Value(c.id)},
                            {"action", *vx_core::json::to_value(c.action)},
                            {"words", std::move(words)},
                            {"start_s", Value(c.start_s)},
                            {"end_s", Value(c.end_s)},
                            {"tag", or_null(c.tag)}});
  }
  return Value(std::move(out));
}

Value pause_rows(std::span<const vx_jobs::edits::LongPause> pauses) {
  Array out;
  for (const auto& p : pauses) {
    out.emplace_back(Object{{"a_in", Value(p.a_in)},
                            {"a_out", Value(p.a_out)},
                            {"ms", Value(p.ms)},
                            {"after_word", or_null(p.after)},
                            {"before_word", or_null(p.before)}});
  }
  return Value(std::move(out));
}

Value colour_rows(
    std::span<const std::pair<vx_jobs::color::ClipRange, std::optional<Value>>> clips) {
  Array out;
  for (const auto& [range, colour] : clips) {
    out.emplace_back(Object{{"kIn", Value(range.k_in)},
                            {"kOut", Value(range.k_out)},
                            {"color", colour ? *colour : Value()}});
  }
  return Value(std::move(out));
}

Value thumb_rows(std::span<const Tile> tiles, std::uint64_t base_interval_ms) {
  Array out;
  for (const auto& t : tiles) {
    out.emplace_back(Object{{"tier", Value(t.tier)},
                            {"interval_ms", Value(base_interval_ms * t.scale)},
                            {"tile", Value(t.index)}});
  }
  return Value(std::move(out));
}

Value peak_rows(std::span<const Tile> tiles, double base_bin_s) {
  Array out;
  for (const auto& t : tiles) {
    out.emplace_back(Object{
        {"tier", Value(t.tier)}, {"bin_s", Value(base_bin_s * t.scale)}, {"tile", Value(t.index)}});
  }
  return Value(std::move(out));
}

std::string_view reel_label(std::string_view id) {
  return id.starts_with("reel_chip") ? "reel_chip" : "reel_scene";
}

std::string_view explainer_label(std::string_view id) {
  return id == "explainer_card" ? "explainer_card" : "explainer_slide";
}

}  // namespace vx_app::rows
