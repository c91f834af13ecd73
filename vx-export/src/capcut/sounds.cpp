#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "vx_core/utf8.hpp"
#include "vx_export/capcut.hpp"

namespace vx_jobs::capcut {

namespace {

namespace fs = std::filesystem;
using vx_core::json::Array;
using vx_core::json::Object;

// The path's components with doubled and trailing separators and inner "."
// components dropped, so two spellings of one file compare equal.
std::vector<std::string> sound_components(const fs::path& path) {
  const std::string& text = path.native();
  std::vector<std::string> parts;
  if (!text.empty() && text.front() == '/') parts.emplace_back("/");
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t slash = text.find('/', at);
    if (slash == std::string::npos) slash = text.size();
    std::string piece = text.substr(at, slash - at);
    if (!piece.empty() && !(piece == "." && !parts.empty())) parts.push_back(piece);
    at = slash + 1;
  }
  return parts;
}

std::optional<std::string> sound_file_name(const fs::path& path) {
  auto parts = sound_components(path);
  if (parts.empty() || parts.back() == "/" || parts.back() == ".." || parts.back() == ".")
    return std::nullopt;
  return parts.back();
}

Value audio_material(std::string_view id, const std::string& name, const std::string& path,
                     std::int64_t duration) {
  Object m{{"id", id},
           {"unique_id", ""},
           {"type", "extract_music"},
           {"name", name},
           {"duration", duration},
           {"path", path},
           {"category_name", "local"},
           {"wave_points", Array{}},
           {"music_id", ""},
           {"app_id", 0},
           {"source_platform", 0},
           {"check_flag", 1},
           {"tone_emotion_scale", 0.0},
           {"is_text_edit_overdub", false},
           {"is_ugc", false},
           {"is_ai_clone_tone", false},
           {"is_ai_clone_tone_post", false},
           {"source_from", ""},
           {"copyright_limit_type", "none"},
           {"similiar_music_info", Object{{"original_song_id", ""}, {"original_song_name", ""}}},
           {"ai_music_type", 0},
           {"ai_music_enter_from", ""},
           {"lyric_type", 0},
           {"ai_music_generate_scene", 0},
           {"tts_benefit_info", Object{{"benefit_type", "none"},
                                       {"benefit_log_id", ""},
                                       {"benefit_log_extra", ""},
                                       {"benefit_amount", -1}}}};
  for (const char* empty : {"text_id",
                            "tone_type",
                            "video_id",
                            "effect_id",
                            "resource_id",
                            "third_resource_id",
                            "category_id",
                            "intensifies_path",
                            "formula_id",
                            "team_id",
                            "local_material_id",
                            "tone_speaker",
                            "mock_tone_speaker",
                            "tone_effect_id",
                            "tone_effect_name",
                            "tone_platform",
                            "cloned_model_type",
                            "tone_category_id",
                            "tone_category_name",
                            "tone_second_category_id",
                            "tone_second_category_name",
                            "tone_emotion_name_key",
                            "tone_emotion_style",
                            "tone_emotion_role",
                            "tone_emotion_selection",
                            "moyin_emotion",
                            "request_id",
                            "query",
                            "search_id",
                            "sound_separate_type",
                            "aigc_history_id",
                            "aigc_item_id",
                            "music_source",
                            "pgc_id",
                            "pgc_name",
                            "tts_task_id",
                            "tts_generate_scene"})
    m.emplace(empty, "");
  return m;
}

std::vector<std::pair<std::string, Value>> audio_companions() {
  return {
      {"speeds", speed_companion()},
      {"placeholder_infos", placeholder_companion()},
      {"beats", Object{{"type", "beats"},
                       {"enable_ai_beats", false},
                       {"gear", 404},
                       {"gear_count", 0},
                       {"mode", 404},
                       {"user_beats", Array{}},
                       {"user_delete_ai_beats", nullptr},
                       {"ai_beats", Object{{"melody_url", ""},
                                           {"melody_path", ""},
                                           {"beats_url", ""},
                                           {"beats_path", ""},
                                           {"melody_percents", Array{Value(0.0)}},
                                           {"beat_speed_infos", Array{}}}}}},
      {"sound_channel_mappings",
       Object{{"type", "none"}, {"audio_channel_mapping", 0}, {"is_config_open", false}}},
      {"vocal_separations", Object{{"type", "vocal_separation"},
                                   {"choice", 0},
                                   {"removed_sounds", Array{}},
                                   {"time_range", nullptr},
                                   {"production_path", ""},
                                   {"final_algorithm", ""},
                                   {"enter_from", ""}}},
  };
}

struct CopiedSound {
  std::vector<std::string> source;
  std::string material_id;
};

struct SoundSlot {
  std::int64_t end = 0;
  Array segments;
};

std::string sound_text(const fs::path& p) {
  return vx_core::utf8::repaired(p.native(), vx_core::utf8::Repair::EachPiece);
}

}  // namespace

std::expected<void, std::string> apply_sounds(Value& draft, const std::vector<Sound>& sounds,
                                              const fs::path& folder, DraftIds& ids) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected("copying the sound effects into the draft: " + ec.message());
  std::vector<const Sound*> order;
  for (const auto& s : sounds) order.push_back(&s);
  std::stable_sort(order.begin(), order.end(),
                   [](const Sound* a, const Sound* b) { return a->start < b->start; });

  Object& materials = draft.as_object()["materials"].as_object();
  std::vector<CopiedSound> copied;
  std::vector<SoundSlot> slots;
  std::set<std::string> taken;
  for (const Sound* sound : order) {
    auto key = sound_components(sound->path);
    auto known = std::find_if(copied.begin(), copied.end(),
                              [&](const CopiedSound& c) { return c.source == key; });
    std::string material_id;
    if (known != copied.end()) {
      material_id = known->material_id;
    } else {
      auto name = sound_file_name(sound->path);
      if (!name) return std::unexpected("a sound file has no name");
      // Sounds from different folders can share a name ("Voiceover 1.wav"
      // of a take and of an effect): each copy needs its own, or the later
      // one would replace the earlier's sound.
      const fs::path named(*name);
      for (int n = 2; taken.contains(*name); ++n)
        *name = fmt::format("{} ({}){}", named.stem().native(), n, named.extension().native());
      taken.insert(*name);
      fs::path copy = folder / *name;
      fs::copy_file(sound->path, copy, fs::copy_options::overwrite_existing, ec);
      if (ec) return std::unexpected("copying a sound effect into the draft: " + ec.message());
      material_id = ids.next();
      materials["audios"].as_array().push_back(audio_material(
          material_id, sound_text(copy.filename()), sound_text(copy), sound->duration));
      copied.push_back({std::move(key), material_id});
    }
    std::vector<std::string> refs;
    for (auto& [list, object] : audio_companions()) {
      std::string id = ids.next();
      object.as_object()["id"] = id;
      materials[list].as_array().push_back(std::move(object));
      refs.push_back(std::move(id));
    }
    Value segment = segment_record(ids.next(), material_id, 0, sound->duration, sound->start, refs);
    Object& seg = segment.as_object();
    seg["clip"] = nullptr;
    seg["uniform_scale"] = nullptr;
    seg["hdr_settings"] = nullptr;
    seg["enable_lut"] = false;
    seg["enable_adjust"] = false;
    seg["volume"] = sound->volume;
    seg["last_nonzero_volume"] = sound->volume > 0 ? sound->volume : 1.0;
    auto slot = std::find_if(slots.begin(), slots.end(),
                             [&](const SoundSlot& s) { return s.end <= sound->start; });
    if (slot == slots.end()) slot = slots.insert(slots.end(), SoundSlot{});
    slot->end = sound->start + sound->duration;
    slot->segments.push_back(std::move(segment));
  }
  Array& tracks = draft.as_object()["tracks"].as_array();
  for (std::size_t n = 0; n < slots.size(); ++n) {
    std::string name = n == 0 ? "Sound effects" : fmt::format("Sound effects {}", n + 1);
    tracks.push_back(Object{{"id", ids.next()},
                            {"type", "audio"},
                            {"segments", std::move(slots[n].segments)},
                            {"flag", 0},
                            {"attribute", 0},
                            {"name", name},
                            {"is_default_name", false}});
  }
  return {};
}

}  // namespace vx_jobs::capcut
