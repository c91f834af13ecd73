// The export's soundtrack from the job's stored records, and where they
// hold no choice, the automatic sound plan and music pick. Only what can be
// placed on the edit is handed on: a song gone from the library, a sound on
// a word the edit cut, or a clip past the edit's end is left out here
// instead of failing the export's sound.

#include "export_soundtrack.hpp"

#include <algorithm>
#include <cmath>

#include "vx_core/log.hpp"
#include "vx_sound/audio_mix.hpp"
#include "vx_looks/explainer.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_layers/layers_keeps.hpp"
#include "vx_layers/layers_lists.hpp"
#include "vx_sound/music.hpp"
#include "vx_sound/music_pick.hpp"
#include "vx_sound/music_render.hpp"
#include "vx_sound/sounds.hpp"
#include "vx_sound/sounds_plan.hpp"
#include "vx_sound/sounds_render.hpp"
#include "vx_jobs/transcribe.hpp"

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

music::PlacedClip as_clip(const music::Placed& p) {
  return {p.song,    p.name,     p.pieces,  p.start,     p.end,   p.song_at_s,
          p.fade_in, p.fade_out, p.gain_db, p.volume_db, p.muted, p.auto_pick};
}

// The transcript's words with where they fall on the edit, and the words
// key of the edited video's words (what the kept AI answers are keyed by).
struct EditWords {
  std::vector<vx_core::schema::transcript::Word> words;
  sounds::WordSpans spans;
  std::size_t count = 0;  // words on the edit
  std::string key;
};

EditWords edit_words(const Sources& from, const vx_core::schema::plan::EditPlan& plan) {
  EditWords out;
  if (from.job_dir.empty()) return out;
  auto file = vx_jobs::transcribe::load_transcript_in(from.job_dir);
  if (!file) return out;
  out.words = std::move(file->transcript.words);
  out.spans = sounds::word_spans(plan, out.words);
  std::vector<std::pair<std::int64_t, std::string>> shown;
  for (const auto& w : out.words)
    if (const auto span = out.spans.find(w.i); span != out.spans.end())
      shown.emplace_back(span->second.first, w.text);
  std::stable_sort(shown.begin(), shown.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> texts;
  for (auto& [at, text] : shown) texts.push_back(std::move(text));
  out.count = texts.size();
  out.key = vx_jobs::explainer::plan_key(texts);
  return out;
}

// The word the kept hook answer ends the hook on, when it is on the edit.
std::optional<std::uint32_t> hook_word(const Sources& from, const EditWords& words) {
  if (words.key.empty()) return std::nullopt;
  const auto cached = sounds::load_hook(from.job_dir, sounds::hook_key(words.key));
  if (!cached.has_hook || !words.spans.contains(cached.word)) return std::nullopt;
  return cached.word;
}

// The song the music panel would show as the automatic pick: the one it
// recorded, while it is in the library, else the first of the ranking.
const music::Song* picked_song(const Sources& from, const vx_core::schema::plan::EditPlan& plan,
                               std::span<const music::Song> songs, const music::Edits& edits,
                               const EditWords& words) {
  if (edits.picked)
    if (const music::Song* s = music::find_song(songs, *edits.picked)) return s;
  const double seconds =
      static_cast<double>(plan.output_len()) / static_cast<double>(plan.source_rate.get());
  music::Vibe vibe;
  vibe.energy = 5;
  if (!words.key.empty())
    if (auto kept = music::load_vibe(from.job_dir, music::vibe_key(words.key)))
      vibe = std::move(*kept);
  vibe.pace = seconds > 0 ? static_cast<double>(words.count) / seconds : 0;
  auto recent = music::load_recent(music::music_folder(from.db_path));
  music::drop_recent_of_video(recent, plan.media_blake3);
  std::vector<std::string> recent_ids;
  for (auto& [video, song] : recent) recent_ids.push_back(song);
  const auto id = music::auto_pick(songs, vibe, seconds, recent_ids);
  return id ? music::find_song(songs, *id) : nullptr;
}

// The assembled sound library; without the built-in sounds (their folder
// unset or a file unreadable) the person's own sounds still play.
sounds::Library sound_library(const Sources& from) {
  const auto user_dir = sounds::user_dir(from.db_path.parent_path());
  if (from.runner) {
    if (auto whole = sounds::library(*from.runner, user_dir)) {
      whole->sounds = sounds::existing_files(whole->sounds);
      return std::move(*whole);
    } else {
      left_out("the built-in sounds can't be read; only the person's own sounds play",
               whole.error());
    }
  }
  auto user = sounds::load_user_library(user_dir);
  sounds::Library out;
  out.sounds = sounds::existing_files(user.sounds);
  for (auto& [role, id] : sounds::known_roles(user.defaults, out.sounds)) out.defaults[role] = id;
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
  const EditWords words = edits.clips ? EditWords{} : edit_words(from, plan);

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
  } else {
    const music::Song* song = nullptr;
    if (edits.song) {
      song = music::find_song(songs, *edits.song);
      if (!song) {
        left_out("the video's song isn't in the library; exported without it", *edits.song);
        return std::nullopt;
      }
    } else {
      song = picked_song(from, plan, songs, edits, words);
    }
    music::PartHints hints;
    if (const auto hook = hook_word(from, words))
      hints.hook_end = static_cast<double>(words.spans.at(*hook).second) / rate;
    if (song)
      if (auto placed = music::place_song(*song, edits, total, rate,
                                          music::auto_part(*song, edits, hints, rate),
                                          level_of(*song), music_level_db, !edits.song))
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
  sounds::Edits edits = sounds::load_edits(from.review_dir);
  mix::Sounds out;
  out.library = sound_library(from);
  const std::uint32_t rate = plan.source_rate.get();
  const EditWords words = edit_words(from, plan);
  std::vector<sounds::Placement> kept = edits.kept;
  if (edits.kept.empty() && edits.added.empty() && edits.changed.empty()) {
    // Nothing adopted or placed yet: the sounds the video's cues call for,
    // as the sound-effects build would adopt them.
    sounds::Cues cues;
    if (const auto hook = hook_word(from, words)) {
      cues.hook_word = *hook;
      cues.hook_anchor = sounds::Anchor::End;
    }
    kept = sounds::keep_autos(sounds::automatic(out.library, words.words, cues), edits, words.spans,
                              rate)
               .first;
  }
  const double voice =
      from.speech && !from.job_dir.empty()
          ? sounds::voice_db(from.job_dir / "acoustic" / "rms.vxf", *from.speech, plan)
          : -20.0;
  out.placed = sounds::resolve(out.library, kept, edits, words.spans, plan.output_len(), rate,
                               voice, sounds_level_db);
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
  if (s.voice_cleanup) options.cleanup = s.voice_cleanup_strength;
  // The main track's level and each clip's volume or volume keys. The mix
  // applies the main level to the whole voice first, so a keyed clip's base
  // is 1 rather than the main level again.
  const auto doc = vx_jobs::layers::load(from.review_dir);
  options.main_gain = vx_jobs::layers::main_gain(doc);
  options.clip_gains = vx_jobs::layers::clip_gains(doc, plan);
  options.clip_keys = vx_jobs::layers::clip_keys(doc, plan);
  bool levels = std::abs(options.main_gain - 1.0f) > 0.000001f;
  for (float g : options.clip_gains) levels = levels || std::abs(g - 1.0f) > 0.000001f;
  for (auto& keys : options.clip_keys)
    if (keys) {
      keys->second = 1.0f;
      levels = true;
    }
  // A reel is finished to its loudness even with the balance off.
  options.normalise = s.caption_style == "reel";
  if (s.music && wanted("music")) options.music = music_of(from, plan, s.music_level_db);
  if (s.sounds) options.sounds = sounds_of(from, plan, s.sounds_level_db);
  if (!from.voiceover.takes.empty())
    options.voiceover = vx_jobs::voiceover::Mix{from.voiceover.takes};
  if (!options.music && !options.sounds && !options.voiceover && !options.cleanup &&
      !options.normalise && !levels)
    return nullptr;
  return std::make_shared<const mix::MixOptions>(std::move(options));
}

}  // namespace vx_app::export_sound
