// The export's soundtrack from the job's stored records. Only what can be
// placed on the edit is handed on: a song gone from the library, a sound
// tied to a word rather than a point, or a clip past the edit's end is left
// out here instead of failing the export's sound.

#include "export_soundtrack.hpp"

#include <algorithm>
#include <cmath>

#include "vx_core/log.hpp"
#include "vx_jobs/audio_mix.hpp"
#include "vx_jobs/music.hpp"
#include "vx_jobs/music_render.hpp"
#include "vx_jobs/sounds.hpp"
#include "vx_jobs/sounds_render.hpp"

namespace vx_app::export_sound {
namespace {

namespace music = vx_jobs::music;
namespace sounds = vx_jobs::sounds;
namespace mix = vx_jobs::audio_mix;

void left_out(std::string_view what, std::string_view id) {
  vx_core::log::emit(vx_core::log::Level::Warn, "vx_app", std::string(what),
                     {{"id", std::string(id)}});
}

// The voice the music is brought under: the mix's own measure, else the
// analysis' middle speech level; none leaves each song at its own level.
std::optional<double> speech_level(const Sources& from) {
  if (auto found = mix::load_detection(from.mix_dir); found && found->speech_db > -120)
    return found->speech_db;
  if (from.speech) return from.speech->thresholds.speech_p50_db;
  return std::nullopt;
}

std::int64_t samples_of(double seconds, std::uint32_t rate) {
  return static_cast<std::int64_t>(std::llround(seconds * static_cast<double>(rate)));
}

music::PlacedClip as_clip(const music::Placed& p) {
  return {p.song,    p.name,     p.pieces,  p.start,     p.end,   p.song_at_s,
          p.fade_in, p.fade_out, p.gain_db, p.volume_db, p.muted, p.auto_pick};
}

// A placement set at a point of the edit, as the mix plays it.
std::optional<sounds::Placed> placed_by_hand(const sounds::Placement& p, const sounds::Sound& sound,
                                             std::uint32_t rate, double level_db) {
  if (!p.hand.at) return std::nullopt;
  const std::int64_t head = std::max<std::int64_t>(p.hand.head, 0);
  const std::int64_t whole = samples_of(sound.duration_s, rate);
  const std::int64_t len = std::min(p.hand.len.value_or(whole - head), whole - head);
  if (len <= 0) return std::nullopt;
  const std::int64_t peak = std::max<std::int64_t>(samples_of(sound.peak_s, rate) - head, 0);
  sounds::Placed out;
  out.key = p.key;
  out.sound = p.sound;
  out.role = p.role;
  out.at = *p.hand.at;
  out.start = *p.hand.at - peak;
  out.skip = head;
  out.len = len;
  out.gain_db = level_db - sound.level_db;
  out.volume_db = p.volume_db;
  out.muted = p.muted;
  out.head = head;
  out.lane = p.hand.lane;
  return out;
}

}  // namespace

std::optional<mix::Music> music_of(const Sources& from, const vx_core::schema::plan::EditPlan& plan,
                                   double music_level_db) {
  const auto edits = music::load_edits(from.review_dir);
  if (edits.deleted) return std::nullopt;
  const auto songs = music::existing_songs(music::library(music::music_folder(from.db_path)));
  const std::uint32_t rate = plan.source_rate.get();
  const std::int64_t total = plan.output_len();
  if (songs.empty() || total < 1) return std::nullopt;
  const auto speech = speech_level(from);
  auto level_of = [&](const music::Song& song) { return speech.value_or(song.features.level_db); };

  mix::Music out;
  if (edits.clips) {
    std::vector<music::Clip> clips;
    for (music::Clip c : *edits.clips) {
      if (!music::find_song(songs, c.song)) {
        left_out("a music clip's song isn't in the library; exported without it", c.song);
        continue;
      }
      c.len = std::min(c.len, total - c.at);
      if (c.at >= 0 && c.len > 0) clips.push_back(std::move(c));
    }
    for (const music::Clip& c : clips) {
      const music::Song& song = *music::find_song(songs, c.song);
      out.clips.emplace_back(song, music::place_clip(song, c, clips, edits, rate, false,
                                                     level_of(song), music_level_db));
    }
  } else if (edits.song) {
    const music::Song* song = music::find_song(songs, *edits.song);
    if (!song) {
      left_out("the video's song isn't in the library; exported without it", *edits.song);
      return std::nullopt;
    }
    const music::AutoPart part{edits.start.value_or(0), edits.song_at_s.value_or(0)};
    if (auto placed = music::place_song(*song, edits, total, rate, part, level_of(*song),
                                        music_level_db, false))
      out.clips.emplace_back(*song, as_clip(*placed));
  }
  if (out.clips.empty()) return std::nullopt;
  if (from.speech)
    out.envelope = music::duck_envelope(music::speech_spans(*from.speech, plan), total, rate);
  return out;
}

std::optional<mix::Sounds> sounds_of(const Sources& from,
                                     const vx_core::schema::plan::EditPlan& plan,
                                     double sounds_level_db) {
  const auto edits = sounds::load_edits(from.review_dir);
  auto user = sounds::load_user_library(sounds::user_dir(from.db_path.parent_path()));
  mix::Sounds out;
  out.library.sounds = sounds::existing_files(user.sounds);
  out.library.defaults = std::move(user.defaults);
  const std::uint32_t rate = plan.source_rate.get();
  auto place = [&](const sounds::Placement& p) {
    const sounds::Sound* sound = sounds::find(out.library, p.sound);
    if (!sound) {
      left_out("a placed sound isn't in the library; exported without it", p.sound);
      return;
    }
    if (auto placed = placed_by_hand(p, *sound, rate, sounds_level_db))
      out.placed.push_back(std::move(*placed));
  };
  for (const sounds::Placement& kept : edits.kept) {
    const auto change = edits.changed.find(kept.key);
    if (change == edits.changed.end()) {
      place(kept);
    } else if (auto changed = sounds::apply_change(change->second, kept)) {
      place(*changed);
    }
  }
  for (const sounds::Placement& added : edits.added) place(added);
  if (out.placed.empty()) return std::nullopt;
  return out;
}

std::shared_ptr<const mix::MixOptions> soundtrack(const Sources& from,
                                                  const vx_core::schema::plan::EditPlan& plan,
                                                  const settings::Settings& s,
                                                  std::span<const std::string> without) {
  auto wanted = [&](std::string_view part) {
    return std::find(without.begin(), without.end(), part) == without.end();
  };
  mix::MixOptions options;
  options.balance = s.audio_balance;
  options.duck_db = s.audio_duck_db;
  if (s.music && wanted("music")) options.music = music_of(from, plan, s.music_level_db);
  if (s.sounds) options.sounds = sounds_of(from, plan, s.sounds_level_db);
  if (!from.voiceover.takes.empty())
    options.voiceover = vx_jobs::voiceover::Mix{from.voiceover.takes};
  if (!options.music && !options.sounds && !options.voiceover) return nullptr;
  return std::make_shared<const mix::MixOptions>(std::move(options));
}

}  // namespace vx_app::export_sound
