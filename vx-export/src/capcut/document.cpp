#include <algorithm>
#include <cmath>

#include "vx_export/capcut.hpp"

namespace vx_jobs::capcut {

namespace {

using vx_core::json::Array;
using vx_core::json::Object;

// A member of an object, created as null when missing (a non-object becomes one).
Value& capcut_member(Value& v, const char* key) {
  if (!v.is_object()) v = Object{};
  return v.as_object()[key];
}

// Sets the scale and the transform of every segment of the main track.
void place_main_segments(Value& document, double scale, double tx, std::optional<double> ty) {
  Value& tracks = capcut_member(document, "tracks");
  if (!tracks.is_array() || tracks.as_array().empty()) return;
  Value& segments = capcut_member(tracks.as_array()[0], "segments");
  if (!segments.is_array()) return;
  for (Value& segment : segments.as_array()) {
    Value& clip = capcut_member(segment, "clip");
    capcut_member(clip, "scale") = Object{{"x", scale}, {"y", scale}};
    Value& transform = capcut_member(clip, "transform");
    capcut_member(transform, "x") = tx;
    if (ty) capcut_member(transform, "y") = *ty;
  }
}

void set_canvas(Value& document, std::uint32_t width, std::uint32_t height, const char* ratio) {
  Value& canvas = capcut_member(document, "canvas_config");
  capcut_member(canvas, "width") = Value(width);
  capcut_member(canvas, "height") = Value(height);
  capcut_member(canvas, "ratio") = ratio;
}

}  // namespace

Value default_platform(std::string_view app_version) {
  return Object{{"app_id", 359289}, {"app_source", "cc"}, {"app_version", app_version},
                {"device_id", ""},  {"hard_disk_id", ""}, {"mac_address", ""},
                {"os", "mac"},      {"os_version", ""}};
}

DraftTemplate template_or_default(const Detected& detected) {
  if (detected.template_) return *detected.template_;
  return {default_platform(detected.version), kDraftFormat, "175.0.0"};
}

Object empty_materials() {
  static constexpr const char* kLists[] = {"flowers",
                                           "tail_leaders",
                                           "audios",
                                           "images",
                                           "texts",
                                           "effects",
                                           "stickers",
                                           "transitions",
                                           "audio_effects",
                                           "audio_fades",
                                           "beats",
                                           "material_animations",
                                           "placeholders",
                                           "common_mask",
                                           "chromas",
                                           "text_templates",
                                           "realtime_denoises",
                                           "audio_pannings",
                                           "audio_pitch_shifts",
                                           "video_trackings",
                                           "hsl",
                                           "drafts",
                                           "color_curves",
                                           "hsl_curves",
                                           "primary_color_wheels",
                                           "log_color_wheels",
                                           "video_effects",
                                           "ai_text_effects",
                                           "audio_balances",
                                           "handwrites",
                                           "manual_deformations",
                                           "manual_beautys",
                                           "plugin_effects",
                                           "green_screens",
                                           "shapes",
                                           "digital_humans",
                                           "digital_human_model_dressing",
                                           "smart_crops",
                                           "ai_translates",
                                           "audio_track_indexes",
                                           "loudnesses",
                                           "vocal_beautifys",
                                           "smart_relights",
                                           "time_marks",
                                           "multi_language_refs",
                                           "video_shadows",
                                           "video_strokes",
                                           "video_radius",
                                           "videos",
                                           "canvases",
                                           "speeds",
                                           "placeholder_infos",
                                           "sound_channel_mappings",
                                           "material_colors",
                                           "vocal_separations"};
  Object lists;
  for (const char* name : kLists) lists.emplace(name, Array{});
  return lists;
}

Value draft_document(DocumentInput input) {
  Object materials = empty_materials();
  for (auto& [name, list] : input.materials) materials[name] = std::move(list);
  Object config{{"video_mute", false},
                {"record_audio_last_index", 1},
                {"extract_audio_last_index", 1},
                {"original_sound_last_index", 1},
                {"subtitle_recognition_id", ""},
                {"subtitle_taskinfo", Array{}},
                {"lyrics_recognition_id", ""},
                {"lyrics_taskinfo", Array{}},
                {"subtitle_sync", true},
                {"lyrics_sync", true},
                {"voice_change_sync", false},
                {"sticker_max_index", 1},
                {"adjust_max_index", 1},
                {"material_save_mode", 0},
                {"export_range", nullptr},
                {"maintrack_adsorb", true},
                {"combination_max_index", 1},
                {"attachment_info", Array{}},
                {"zoom_info_params", nullptr},
                {"system_font_list", Array{}},
                {"multi_language_mode", "none"},
                {"multi_language_main", "none"},
                {"multi_language_current", "none"},
                {"multi_language_list", Array{}},
                {"subtitle_keywords_config", nullptr},
                {"use_float_render", false}};
  Object keyframes;
  for (const char* list :
       {"videos", "audios", "texts", "stickers", "filters", "adjusts", "handwrites", "effects"})
    keyframes.emplace(list, Array{});
  Object main_track{{"id", next_id(input.id, 999)},
                    {"type", "video"},
                    {"segments", std::move(input.main_segments)},
                    {"flag", 0},
                    {"attribute", 0},
                    {"name", ""},
                    {"is_default_name", true}};
  Value platform = input.platform;
  return Object{{"id", input.id},
                {"version", input.version},
                {"new_version", input.new_version},
                {"name", ""},
                {"duration", input.duration_us},
                {"create_time", 0},
                {"update_time", 0},
                {"fps", 30.0},
                {"is_drop_frame_timecode", false},
                {"color_space", 0},
                {"config", std::move(config)},
                {"canvas_config", Object{{"ratio", "original"},
                                         {"width", Value(input.canvas_width)},
                                         {"height", Value(input.canvas_height)},
                                         {"background", nullptr}}},
                {"tracks", Array{Value(std::move(main_track))}},
                {"group_container", nullptr},
                {"materials", std::move(materials)},
                {"keyframes", std::move(keyframes)},
                {"keyframe_graph_list", Array{}},
                {"platform", platform},
                {"last_modified_platform", std::move(input.platform)},
                {"mutable_config", nullptr},
                {"cover", nullptr},
                {"retouch_cover", nullptr},
                {"extra_info", nullptr},
                {"relationships", Array{}},
                {"mixed_track_mode_on", false},
                {"render_index_track_mode_on", true},
                {"free_render_index_mode_on", false},
                {"static_cover_image_path", ""},
                {"source", "default"},
                {"time_marks", nullptr},
                {"path", ""},
                {"lyrics_effects", Array{}},
                {"uneven_animation_template_info", Object{{"composition", ""},
                                                          {"content", ""},
                                                          {"order", ""},
                                                          {"sub_template_info_list", Array{}}}},
                {"draft_type", "video"},
                {"smart_ads_info", Object{{"page_from", ""}, {"routine", ""}, {"draft_url", ""}}}};
}

void crop_canvas(Value& document, std::uint32_t source_width, std::uint32_t source_height,
                 const Crop& crop) {
  const char* ratio = "original";
  if (crop.width == 1080 && crop.height == 1080)
    ratio = "1:1";
  else if (crop.width == 1080 && crop.height == 1350)
    ratio = "4:5";
  else if (crop.width == 1440 && crop.height == 1080)
    ratio = "4:3";
  set_canvas(document, crop.width, crop.height, ratio);
  double w = std::max(source_width, 1u), h = std::max(source_height, 1u);
  double W = crop.width, H = crop.height;
  double cx = std::min(crop.x_permille, 1000u), cy = std::min(crop.y_permille, 1000u);
  double cover = std::max(W / w, H / h), fit = std::min(W / w, H / h);
  double tx = (cover * w - W) * (0.5 - cx / 1000) / (W * 0.5);
  double ty = -((cover * h - H) * (0.5 - cy / 1000)) / (H * 0.5);
  place_main_segments(document, cover / fit, tx, ty);
}

bool corner_canvas(Value& document, std::uint32_t source_width, std::uint32_t source_height,
                   std::uint32_t crop_x_permille) {
  double w = source_width, h = source_height;
  if (std::abs(w / h - 0.5625) <= 0.01) return false;
  set_canvas(document, 1080, 1920, "9:16");
  double cx = std::min(crop_x_permille, 1000u);
  double cover = std::max(1080 / w, 1920 / h), fit = std::min(1080 / w, 1920 / h);
  double tx = (cover * w - 1080) * (0.5 - cx / 1000) / 540;
  place_main_segments(document, cover / fit, tx, std::nullopt);
  return true;
}

}  // namespace vx_jobs::capcut
