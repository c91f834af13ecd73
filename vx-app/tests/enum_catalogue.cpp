// The name tables of the enumerations, each name in its place, once for
// every test that reads or writes them from its own side.

#include <map>

#include "enum_table.hpp"
#include "vx_animate/animate_json.hpp"
#include "vx_animate/keyframes_json.hpp"
#include "vx_animate/state_json.hpp"
#include "vx_app/settings/settings_choices_json.hpp"
#include "vx_core/aspect_json.hpp"
#include "vx_sound/audio_mix_json.hpp"
#include "vx_layers/broll_library_json.hpp"
#include "vx_captions/caption_presets_json.hpp"
#include "vx_looks/corner/broll_json.hpp"
#include "vx_jobs/corrections_choices_json.hpp"
#include "vx_jobs/edits_choices_json.hpp"
#include "vx_export/export_json.hpp"
#include "vx_jobs/layers_json.hpp"
#include "vx_layers/logos_json.hpp"
#include "vx_jobs/motion_json.hpp"
#include "vx_jobs/real_corpus_json.hpp"
#include "vx_sound/sounds_json.hpp"
#include "vx_sound/voiceover_json.hpp"
#include "vx_motion/layout_json.hpp"
#include "vx_motion/logo_motion_json.hpp"
#include "vx_motion/match_cut_json.hpp"
#include "vx_render/masks_json.hpp"
#include "vx_render/transitions_json.hpp"
#include "vx_retake/retake_json.hpp"

namespace tables {

namespace {

std::map<std::string, Table, std::less<>> catalogue() {
  std::vector<Table> all{
      table<vx_core::aspect::Aspect>("vx_core::aspect::Aspect", {"9:16", "4:5", "1:1", "4:3"}),
      table<vx_animate::Strength>("vx_animate::Strength", {"subtle", "normal", "punchy"}),
      table<vx_animate::Dir>("vx_animate::Dir", {"left", "right", "up", "down", "up_left",
                                                 "up_right", "down_left", "down_right", "centre"}),
      table<vx_animate::Axis>("vx_animate::Axis", {"x", "y"}),
      table<vx_animate::Spin>("vx_animate::Spin", {"cw", "ccw"}),
      table<vx_animate::Pivot>("vx_animate::Pivot", {"centre", "top", "bottom", "top_left",
                                                     "top_right", "bottom_left", "bottom_right"}),
      table<vx_animate::Kind>("vx_animate::Kind", {"in", "out", "loop", "combo"}),
      table<vx_animate::Shape>("vx_animate::Shape", {"circle", "box"}),
      table<vx_animate::Distance>("vx_animate::Distance", {"off", "short"}),
      table<vx_animate::EaseChoice>(
          "vx_animate::EaseChoice",
          {"default", "smooth", "snappy", "gentle", "overshoot", "bouncy", "linear"}),
      table<vx_animate::ClipShape>("vx_animate::ClipShape",
                                   {"inset", "iris", "split", "blinds", "strips", "checker",
                                    "random_bars", "dissolve", "rest"}),
      table<vx_animate::keyframes::KeyEase>(
          "vx_animate::keyframes::KeyEase",
          {"linear", "ease_in", "ease_out", "ease_in_out", "hold"}),
      table<vx_render::transitions::Kind>(
          "vx_render::transitions::Kind",
          {"whip", "zoom",  "flash", "glitch",   "blur",     "circle", "blob",     "tiles", "torn",
           "leak", "push",  "slide", "zoom_in",  "zoom_out", "spin",   "dissolve", "dip",   "split",
           "iris", "clock", "ink",   "pixelate", "page",     "wipe",   "shake"}),
      table<vx_render::masks::Shape>("vx_render::masks::Shape",
                                     {"linear", "mirror", "circle", "rectangle", "heart", "star"}),
      table<vx_motion::logo_motion::From>("vx_motion::logo_motion::From",
                                          {"left", "right", "top", "bottom"}),
      table<vx_motion::logo_motion::Easing>("vx_motion::logo_motion::Easing",
                                            {"smooth", "snappy", "bounce", "linear"}),
      table<vx_motion::logo_motion::Entrance>(
          "vx_motion::logo_motion::Entrance",
          {"wipe", "write", "outline", "slide", "pop", "fade", "zoom", "rise"}),
      table<vx_motion::layout::Anchor>(
          "vx_motion::layout::Anchor",
          {"top_left", "top_center", "top_right", "mid_left", "mid_right", "lower_left", "center",
           "lower_center", "lower_right"}),
      table<vx_motion::match_cut::Look>("vx_motion::match_cut::Look",
                                        {"paper", "newspaper", "dark", "mixed"}),
      table<vx_motion::match_cut::Sound>("vx_motion::match_cut::Sound", {"shuffle", "tick", "off"}),
      table<vx_retake::Source>("vx_retake::Source", {"llm", "rules"}),
      table<vx_retake::Label>(
          "vx_retake::Label",
          {"content", "retake", "stumble", "filler", "off_camera", "reaction", "false_start",
           "repeated_cta", "pre_roll", "post_roll", "visual", "tighten", "outside_clip"}),
      table<vx_jobs::motion::Strength>("vx_jobs::motion::Strength", {"subtle", "normal", "punchy"}),
      table<vx_jobs::motion::Kind>("vx_jobs::motion::Kind",
                                   {"push", "punch", "slow", "list", "custom"}),
      table<vx_jobs::motion::Ease>("vx_jobs::motion::Ease", {"smooth", "linear", "instant"}),
      table<vx_jobs::audio_mix::Strength>("vx_jobs::audio_mix::Strength",
                                          {"light", "normal", "strong"}),
      table<vx_jobs::voiceover::Sensitivity>("vx_jobs::voiceover::Sensitivity",
                                             {"low", "normal", "high"}),
      table<vx_jobs::export_::ExportKind>(
          "vx_jobs::export::ExportKind",
          {"prores", "source_codec", "smart", "social", "social_hevc", "fcpxml", "fcpxml113",
           "premiere_xml", "resolve_xml", "otio", "edl", "capcut"}),
      table<vx_jobs::layers::Kind>("vx_jobs::layers::Kind",
                                   {"user", "captions", "explainer", "green_screen"}),
      table<vx_jobs::layers::ItemKind>(
          "vx_jobs::layers::ItemKind",
          {"video", "image", "text", "sticker", "graphic", "compound"}),
      table<vx_jobs::sounds::Role>("vx_jobs::sounds::Role", {"riser", "swoosh", "ching", "pop"}),
      table<vx_jobs::sounds::Anchor>("vx_jobs::sounds::Anchor", {"start", "end"}),
      table<vx_jobs::logos::Animation>("vx_jobs::logos::Animation", {"written", "outline", "wipe"}),
      table<vx_jobs::logos::Colour>("vx_jobs::logos::Colour", {"full", "white"}),
      table<vx_jobs::broll_library::FolderItems>("vx_jobs::broll_library::FolderItems",
                                                 {"delete", "unfile"}),
      table<vx_jobs::caption_presets::Reveal>("vx_jobs::caption_presets::Reveal",
                                              {"full", "progressive"}),
      table<vx_jobs::caption_presets::Case>("vx_jobs::caption_presets::Case",
                                            {"as_is", "upper", "lower", "title"}),
      table<vx_jobs::caption_presets::Align>("vx_jobs::caption_presets::Align", {"center", "left"}),
      table<vx_jobs::real_corpus::Split>("vx_jobs::real_corpus::Split", {"tune", "heldout"}),
      table<vx_jobs::corner::broll::Provider>("vx_jobs::corner::broll::Provider", {"own"},
                                              {{"folder", "own"}}),
      table<vx_jobs::edits::Edge>("vx_jobs::edits::Edge", {"in", "out"}),
      table<vx_jobs::corrections::Action>(
          "vx_jobs::corrections::Action",
          {"cut", "restore", "nudge", "reset", "shorten", "trim", "note", "slide"}),
      table<vx_app::settings::PacingPreset>("vx_app::settings::PacingPreset",
                                            {"tight", "punchy", "natural", "relaxed", "custom"},
                                            {{"my_style", "natural"}}),
  };
  std::map<std::string, Table, std::less<>> out;
  for (auto& t : all) out.emplace(t.name, std::move(t));
  return out;
}

}  // namespace

const Table& of(std::string_view full_name) {
  static const auto all = catalogue();
  auto it = all.find(full_name);
  if (it == all.end()) {
    ADD_FAILURE() << "no table " << full_name;
    return all.begin()->second;
  }
  return it->second;
}

}  // namespace tables
