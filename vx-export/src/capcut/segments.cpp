#include <cmath>

#include "vx_core/int128.hpp"
#include "vx_core/utf8.hpp"
#include "vx_export/capcut.hpp"

namespace vx_jobs::capcut {

namespace {

using vx_core::json::Array;
using vx_core::json::Object;

Value capcut_range(std::int64_t start, std::int64_t duration) {
  return Object{{"start", start}, {"duration", duration}};
}

Value capcut_xy(double x, double y) {
  return Object{{"x", x}, {"y", y}};
}

// A gap of the plan in microseconds; a rate of 0 is never handed in.
std::int64_t capcut_gap_us(const vx_core::schema::plan::EditPlan& plan, std::size_t k) {
  vx_core::i128 us =
      static_cast<vx_core::i128>(plan.gap_before(k)) * 1'000'000 / plan.source_rate.get();
  return static_cast<std::int64_t>(us);
}

}  // namespace

Value video_material(std::string_view id, const std::filesystem::path& path, std::uint32_t width,
                     std::uint32_t height, std::int64_t duration_us, bool has_audio) {
  std::string name =
      vx_core::utf8::repaired(path.filename().string(), vx_core::utf8::Repair::EachPiece);
  Object matting{{"flag", 0},
                 {"path", ""},
                 {"interactiveTime", Array{}},
                 {"has_use_quick_brush", false},
                 {"strokes", Array{}},
                 {"has_use_quick_eraser", false},
                 {"expansion", 0},
                 {"feather", 0},
                 {"reverse", false},
                 {"custom_matting_id", ""},
                 {"enable_matting_stroke", false},
                 {"is_clould", false},
                 {"mask_video_path", ""},
                 {"cloud_product_fps", 0.0}};
  Object algorithm{{"algorithms", Array{}},
                   {"time_range", nullptr},
                   {"path", ""},
                   {"gameplay_configs", Array{}},
                   {"ai_in_painting_config", Array{}},
                   {"complement_frame_config", nullptr},
                   {"motion_blur_config", nullptr},
                   {"deflicker", nullptr},
                   {"noise_reduction", nullptr},
                   {"quality_enhance", nullptr},
                   {"super_resolution", nullptr},
                   {"ai_background_configs", Array{}},
                   {"smart_complement_frame", nullptr},
                   {"aigc_generate", nullptr},
                   {"aigc_generate_list", Array{}},
                   {"mouth_shape_driver", nullptr},
                   {"ai_expression_driven", nullptr},
                   {"ai_motion_driven", nullptr},
                   {"image_interpretation", nullptr},
                   {"story_video_modify_video_config", Object{{"task_id", ""},
                                                              {"is_overwrite_last_video", false},
                                                              {"tracker_task_id", ""},
                                                              {"generate_id", ""},
                                                              {"generate_card_id", ""}}},
                   {"skip_algorithm_index", Array{}}};
  return Object{
      {"id", id},
      {"unique_id", ""},
      {"type", "video"},
      {"duration", duration_us},
      {"path", path.string()},
      {"media_path", ""},
      {"local_id", ""},
      {"has_audio", has_audio},
      {"reverse_path", ""},
      {"intensifies_path", ""},
      {"reverse_intensifies_path", ""},
      {"intensifies_audio_path", ""},
      {"cartoon_path", ""},
      {"width", Value(width)},
      {"height", Value(height)},
      {"category_id", ""},
      {"category_name", ""},
      {"material_id", ""},
      {"material_name", name},
      {"material_url", ""},
      {"crop", Object{{"upper_left_x", 0.0},
                      {"upper_left_y", 0.0},
                      {"upper_right_x", 1.0},
                      {"upper_right_y", 0.0},
                      {"lower_left_x", 0.0},
                      {"lower_left_y", 1.0},
                      {"lower_right_x", 1.0},
                      {"lower_right_y", 1.0}}},
      {"crop_ratio", "free"},
      {"audio_fade", nullptr},
      {"crop_scale", 1.0},
      {"extra_type_option", 0},
      {"stable",
       Object{{"stable_level", 0}, {"matrix_path", ""}, {"time_range", capcut_range(0, 0)}}},
      {"matting", std::move(matting)},
      {"source", 0},
      {"source_platform", 0},
      {"formula_id", ""},
      {"live_photo_cover_path", ""},
      {"corner_pin", nullptr},
      {"video_mask_stroke", Object{{"resource_id", ""},
                                   {"path", ""},
                                   {"type", ""},
                                   {"color", ""},
                                   {"size", 0.0},
                                   {"alpha", 0.0},
                                   {"distance", 0.0},
                                   {"texture", 0.0},
                                   {"horizontal_shift", 0.0},
                                   {"vertical_shift", 0.0}}},
      {"check_flag", 62978047},
      {"video_algorithm", std::move(algorithm)},
      {"is_unified_beauty_mode", false},
      {"is_set_beauty_mode", false},
      {"object_locked", nullptr},
      {"smart_motion", nullptr},
      {"multi_camera_info", nullptr},
      {"freeze", nullptr},
      {"picture_from", "none"},
      {"picture_set_category_id", ""},
      {"picture_set_category_name", ""},
      {"team_id", ""},
      {"local_material_id", ""},
      {"origin_material_id", ""},
      {"request_id", ""},
      {"has_sound_separated", false},
      {"is_text_edit_overdub", false},
      {"is_ai_generate_content", false},
      {"aigc_type", "none"},
      {"is_copyright", false},
      {"aigc_history_id", ""},
      {"aigc_item_id", ""},
      {"local_material_from", ""},
      {"smart_match_info", nullptr},
      {"beauty_face_preset_infos", Array{}},
      {"beauty_body_preset_id", ""},
      {"beauty_face_auto_preset",
       Object{{"preset_id", ""}, {"name", ""}, {"rate_map", ""}, {"scene", ""}}},
      {"beauty_face_auto_preset_infos", Array{}},
      {"beauty_body_auto_preset", nullptr},
      {"live_photo_timestamp", -1},
      {"content_feature_info", nullptr},
      {"surface_trackings", Array{}},
      {"video_mask_shadow", Object{{"resource_id", ""},
                                   {"path", ""},
                                   {"color", ""},
                                   {"alpha", 0.0},
                                   {"blur", 0.0},
                                   {"distance", 0.0},
                                   {"angle", 0.0}}}};
}

Value speed_companion() {
  return Object{{"type", "speed"}, {"mode", 0}, {"speed", 1.0}, {"curve_speed", nullptr}};
}

Value placeholder_companion() {
  return Object{
      {"type", "placeholder_info"}, {"meta_type", "none"}, {"res_path", ""}, {"res_text", ""},
      {"error_path", ""},           {"error_text", ""}};
}

std::vector<std::pair<std::string, Value>> segment_companions() {
  return {
      {"speeds", speed_companion()},
      {"placeholder_infos", placeholder_companion()},
      {"canvases", Object{{"type", "canvas_color"},
                          {"color", ""},
                          {"blur", 0.0},
                          {"image", ""},
                          {"album_image", ""},
                          {"image_id", ""},
                          {"image_name", ""},
                          {"source_platform", 0},
                          {"team_id", ""}}},
      {"sound_channel_mappings",
       Object{{"type", ""}, {"audio_channel_mapping", 0}, {"is_config_open", false}}},
      {"material_colors", Object{{"is_color_clip", false},
                                 {"is_gradient", false},
                                 {"solid_color", ""},
                                 {"gradient_colors", Array{}},
                                 {"gradient_percents", Array{}},
                                 {"gradient_angle", 90.0},
                                 {"width", 0.0},
                                 {"height", 0.0}}},
      {"vocal_separations", Object{{"type", "vocal_separation"},
                                   {"choice", 0},
                                   {"removed_sounds", Array{}},
                                   {"time_range", nullptr},
                                   {"production_path", ""},
                                   {"final_algorithm", ""},
                                   {"enter_from", ""}}},
  };
}

std::vector<std::string> add_companions(Object& materials, DraftIds& ids) {
  std::vector<std::string> refs;
  for (auto& [list, object] : segment_companions()) {
    std::string id = ids.next();
    object.as_object()["id"] = id;
    Value& target = materials[list];
    if (!target.is_array()) target = Array{};
    target.as_array().push_back(std::move(object));
    refs.push_back(std::move(id));
  }
  return refs;
}

Value segment_record(std::string_view id, std::string_view material_id, std::int64_t source_start,
                     std::int64_t duration, std::int64_t target_start,
                     const std::vector<std::string>& refs) {
  Array ref_values(refs.begin(), refs.end());
  return Object{{"id", id},
                {"source_timerange", capcut_range(source_start, duration)},
                {"target_timerange", capcut_range(target_start, duration)},
                {"render_timerange", capcut_range(0, 0)},
                {"desc", ""},
                {"state", 0},
                {"speed", 1.0},
                {"is_loop", false},
                {"is_tone_modify", false},
                {"reverse", false},
                {"intensifies_audio", false},
                {"cartoon", false},
                {"volume", 1.0},
                {"last_nonzero_volume", 1.0},
                {"clip", Object{{"scale", capcut_xy(1.0, 1.0)},
                                {"rotation", 0.0},
                                {"transform", capcut_xy(0.0, 0.0)},
                                {"flip", Object{{"vertical", false}, {"horizontal", false}}},
                                {"alpha", 1.0}}},
                {"uniform_scale", Object{{"on", true}, {"value", 1.0}}},
                {"material_id", material_id},
                {"extra_material_refs", std::move(ref_values)},
                {"render_index", 0},
                {"keyframe_refs", Array{}},
                {"enable_lut", true},
                {"enable_adjust", true},
                {"enable_hsl", false},
                {"visible", true},
                {"group_id", ""},
                {"enable_hsl_curves", true},
                {"track_render_index", 0},
                {"hdr_settings", Object{{"mode", 1}, {"intensity", 1.0}, {"nits", 1000}}},
                {"enable_color_wheels", true},
                {"track_attribute", 0},
                {"is_placeholder", false},
                {"template_id", ""},
                {"enable_smart_color_adjust", false},
                {"template_scene", "default"},
                {"common_keyframes", Array{}},
                {"caption_info", nullptr},
                {"responsive_layout", Object{{"enable", false},
                                             {"target_follow", ""},
                                             {"size_layout", 0},
                                             {"horizontal_pos_layout", 0},
                                             {"vertical_pos_layout", 0}}},
                {"enable_color_match_adjust", false},
                {"enable_color_correct_adjust", false},
                {"enable_adjust_mask", false},
                {"raw_segment_id", ""},
                {"lyric_keyframes", nullptr},
                {"enable_video_mask", true},
                {"digital_human_template_group_id", ""},
                {"color_correct_alg_result", ""},
                {"source", "segmentsourcenormal"},
                {"enable_mask_stroke", false},
                {"enable_mask_shadow", false},
                {"enable_color_adjust_pro", false},
                {"enable_color_curves", true}};
}

Value keyframe_point(DraftIds& ids, std::int64_t time_offset, double value) {
  return Object{{"id", ids.next()},
                {"curveType", "Line"},
                {"time_offset", time_offset},
                {"left_control", capcut_xy(0.0, 0.0)},
                {"right_control", capcut_xy(0.0, 0.0)},
                {"values", Array{Value(value)}},
                {"string_value", ""},
                {"graphID", ""}};
}

Value common_keyframe_entry(DraftIds& ids, std::string_view property_type,
                            const KeyPoints& points) {
  std::string id = ids.next();
  return Object{{"id", id},
                {"material_id", ""},
                {"property_type", property_type},
                {"keyframe_list", keyframe_list(points, ids)}};
}

Value common_keyframes(DraftIds& ids, const KeyPoints& scale, const KeyPoints& x,
                       const KeyPoints& y) {
  Array entries;
  entries.push_back(common_keyframe_entry(ids, "KFTypePositionX", x));
  entries.push_back(common_keyframe_entry(ids, "KFTypePositionY", y));
  entries.push_back(common_keyframe_entry(ids, "KFTypeScaleX", scale));
  std::int64_t first = scale.empty() ? 0 : scale.front().first;
  entries.push_back(common_keyframe_entry(ids, "KFTypeRotation", {{first, 0.0}}));
  return entries;
}

MainTrack main_track(const MainTrackInput& input, Object& materials, DraftIds& ids) {
  const auto& plan = *input.plan;
  MainTrack track;
  std::int64_t cursor = 0;
  for (std::size_t k = 0; k < plan.keeps.size(); ++k) {
    const auto& keep = plan.keeps[k];
    std::int64_t t = cursor + capcut_gap_us(plan, k);
    std::int64_t s = pts_to_us(keep.v_in_pts, input.start_pts, input.time_base);
    std::int64_t e = pts_to_us(keep.v_out_pts, input.start_pts, input.time_base);
    std::vector<std::int64_t> cuts{s};
    for (const auto& split : input.splits) {
      if (split.keep != k) continue;
      std::int64_t p = pts_to_us(split.pts, input.start_pts, input.time_base);
      if (s < p && p < e) cuts.push_back(p);
    }
    cuts.push_back(e);
    const std::size_t first_segment = track.segments.size();
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
      auto refs = add_companions(materials, ids);
      std::int64_t a = cuts[i], b = cuts[i + 1];
      if (input.clips.empty()) {
        track.segments.push_back(segment_record(ids.next(), input.material_id, a, b - a, t, refs));
        t += b - a;
        continue;
      }
      // A merged job: the piece is cut again where a recording starts, and
      // each part plays from the recording that holds it.
      std::vector<std::int64_t> parts{a};
      for (const auto& clip : input.clips)
        if (a < clip.start_us && clip.start_us < b) parts.push_back(clip.start_us);
      parts.push_back(b);
      for (std::size_t j = 0; j + 1 < parts.size(); ++j) {
        const std::int64_t pa = parts[j], pb = parts[j + 1];
        if (j > 0) refs = add_companions(materials, ids);
        const ClipMaterial* holder = &input.clips.front();
        for (const auto& clip : input.clips)
          if (clip.start_us <= pa) holder = &clip;
        track.segments.push_back(segment_record(ids.next(), holder->material_id,
                                                pa - holder->start_us, pb - pa, t, refs));
        t += pb - pa;
      }
    }
    cursor = t;
    if (k < input.volumes.size()) {
      float v = input.volumes[k];
      if (std::fabs(v - 1.0f) > 0.000001f) {
        for (std::size_t i = first_segment; i < track.segments.size(); ++i) {
          auto& seg = track.segments[i].as_object();
          seg["volume"] = static_cast<double>(v);
          seg["last_nonzero_volume"] = v > 0 ? static_cast<double>(v) : 1.0;
        }
      }
    }
    track.keep_of_segment.resize(track.segments.size(), k);
  }
  track.duration_us = cursor + capcut_gap_us(plan, plan.keeps.size());
  track.clips = track.segments.size();
  return track;
}

}  // namespace vx_jobs::capcut
