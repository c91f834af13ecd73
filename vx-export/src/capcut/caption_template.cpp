#include <cstdlib>

#include <fmt/format.h>

#include "vx_core/json.hpp"
#include "vx_export/capcut.hpp"

namespace vx_jobs::capcut {

namespace {

// A caption text segment and its text material as CapCut 8.9 saved them.
constexpr std::string_view kCapcutCaptionTemplate = R"({
"_comment": "A caption text segment and its text material as CapCut saves them; each caption copies both and replaces its own keys.",
"segment": {
 "source_timerange": null, "render_timerange": {"start": 0, "duration": 0}, "desc": "",
 "state": 0, "speed": 1.0, "is_loop": false, "is_tone_modify": false, "reverse": false,
 "intensifies_audio": false, "cartoon": false, "volume": 1.0, "last_nonzero_volume": 1.0,
 "clip": {"scale": {"x": 1.15, "y": 1.15}, "rotation": 0.0, "transform": {"x": 0.0, "y": -0.56},
          "flip": {"vertical": false, "horizontal": false}, "alpha": 1.0},
 "uniform_scale": {"on": true, "value": 1.15}, "render_index": 14000, "keyframe_refs": [],
 "enable_lut": false, "enable_adjust": false, "enable_hsl": false, "visible": true,
 "group_id": "", "enable_color_curves": true, "enable_hsl_curves": true,
 "track_render_index": 1, "hdr_settings": null, "enable_color_wheels": true,
 "track_attribute": 0, "is_placeholder": false, "template_id": "",
 "enable_smart_color_adjust": false, "template_scene": "default", "caption_info": null,
 "responsive_layout": {"enable": false, "target_follow": "", "size_layout": 0,
                       "horizontal_pos_layout": 0, "vertical_pos_layout": 0},
 "enable_color_match_adjust": false, "enable_color_correct_adjust": false,
 "enable_adjust_mask": false, "raw_segment_id": "", "lyric_keyframes": null,
 "enable_video_mask": true, "digital_human_template_group_id": "",
 "color_correct_alg_result": "", "source": "segmentsourcenormal", "enable_mask_stroke": false,
 "enable_mask_shadow": false, "enable_color_adjust_pro": false
},
"material": {
 "recognize_task_id": "", "name": "", "recognize_text": "", "recognize_model": "",
 "punc_model": "", "type": "text", "base_content": "",
 "words": {"start_time": [], "end_time": [], "text": []},
 "current_words": {"start_time": [], "end_time": [], "text": []}, "global_alpha": 1.0,
 "combo_info": {"text_templates": []},
 "caption_template_info": {"resource_id": "", "third_resource_id": "", "resource_name": "",
   "category_id": "", "category_name": "", "effect_id": "", "request_id": "", "path": "",
   "is_new": false, "source_platform": 0},
 "layer_weight": 1, "letter_spacing": 0.0, "text_curve": null, "text_loop_on_path": false,
 "offset_on_path": 0.0, "enable_path_typesetting": false, "text_exceeds_path_process_type": 0,
 "text_typesetting_paths": null, "text_typesetting_paths_file": "",
 "text_typesetting_path_index": 0, "line_spacing": 0.02, "has_shadow": true,
 "shadow_color": "#000000", "shadow_alpha": 0.75, "shadow_smoothing": 0.6,
 "shadow_distance": 6.0, "shadow_point": {"x": 0.7071, "y": -0.7071}, "shadow_angle": -45.0,
 "shadow_thickness_projection_enable": false, "shadow_thickness_projection_angle": 0.0,
 "shadow_thickness_projection_distance": 0.0, "border_alpha": 1.0, "border_color": "",
 "border_width": 0.0, "border_mode": 0, "style_name": "", "text_color": "#FFFFFF",
 "text_alpha": 1.0, "font_name": "", "font_title": "none", "font_size": 15.0,
 "font_path": "/Applications/CapCut.app/Contents/Resources/Font/SystemFont/en.ttf",
 "font_id": "", "font_resource_id": "", "initial_scale": 1.0, "font_url": "", "typesetting": 0,
 "alignment": 1, "line_feed": 1, "use_effect_default_color": false, "is_rich_text": false,
 "shape_clip_x": false, "shape_clip_y": false, "ktv_color": "", "text_to_audio_ids": [],
 "bold_width": 0.008, "italic_degree": 0, "underline": false, "underline_width": 0.05,
 "underline_offset": 0.22, "sub_type": 0, "check_flag": 7, "text_size": 30,
 "font_category_name": "", "font_source_platform": 0, "font_third_resource_id": "",
 "font_category_id": "", "add_type": 0, "operation_type": 0, "recognize_type": 0, "fonts": [],
 "background_color": "", "background_alpha": 0.0, "background_style": 0,
 "background_round_radius": 0.0, "background_width": 0.14, "background_height": 0.14,
 "background_vertical_offset": 0.0, "background_horizontal_offset": 0.0,
 "background_fill": "", "single_char_bg_enable": false, "single_char_bg_color": "",
 "single_char_bg_alpha": 1.0, "single_char_bg_round_radius": 0.3, "single_char_bg_width": 0.0,
 "single_char_bg_height": 0.0, "single_char_bg_vertical_offset": 0.0,
 "single_char_bg_horizontal_offset": 0.0, "font_team_id": "", "tts_auto_update": false,
 "text_preset_resource_id": "", "group_id": "", "preset_id": "", "preset_name": "",
 "preset_category": "", "preset_category_id": "", "preset_index": 0,
 "preset_has_set_alignment": false, "force_apply_line_max_width": false, "language": "",
 "relevance_segment": [], "original_size": [], "fixed_width": -1.0, "fixed_height": -1.0,
 "line_max_width": 0.82, "oneline_cutoff": false, "cutoff_postfix": "",
 "subtitle_template_original_fontsize": 0.0, "subtitle_keywords": null, "inner_padding": -1.0,
 "multi_language_current": "none", "source_from": "", "is_lyric_effect": false,
 "lyric_group_id": "",
 "lyrics_template": {"resource_id": "", "resource_name": "", "panel": "", "effect_id": "",
   "path": "", "category_id": "", "category_name": "", "request_id": ""},
 "is_batch_replace": false, "is_words_linear": false, "ssml_content": "",
 "subtitle_keywords_config": null, "sub_template_id": -1, "translate_original_text": ""
}
})";

}  // namespace

const Value& caption_template() {
  static const Value parsed = [] {
    auto v = vx_core::json::parse(kCapcutCaptionTemplate);
    if (!v) {
      // The text is part of the program: not parsing is a fault of the build.
      fmt::print(stderr, "the CapCut caption template does not parse\n");
      std::abort();
    }
    return *v;
  }();
  return parsed;
}

}  // namespace vx_jobs::capcut
