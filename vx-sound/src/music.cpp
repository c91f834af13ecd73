#include "vx_sound/music.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "vx_jobs/folder.hpp"
#include "vx_jobs/stored_numbers.hpp"
#include "vx_core/json.hpp"
#include "vx_core/utf8.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_sound/loaders.hpp"
#include "vx_sound/music_json.hpp"

namespace vx_jobs::music {

namespace fs = std::filesystem;
namespace files = vx_core::files;

namespace {

fs::path music_library_path(const fs::path& folder) {
  return folder / "library.json";
}

fs::path music_edits_path(const fs::path& review_dir) {
  return review_dir / "music.json";
}

bool music_file_in(const fs::path& file, const fs::path& folder) {
  std::error_code ec;
  const fs::path dir = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  const fs::path parent = fs::weakly_canonical(file.parent_path(), ec);
  return !ec && parent == dir && detail::inside(folder, file.filename().string());
}

}  // namespace

fs::path music_folder(const fs::path& near) {
  return near.parent_path() / "music";
}

std::vector<Song> library(const fs::path& folder) {
  auto file =
      loaders::load_or_empty<LibraryFile>(loaders::rows::music_library, music_library_path(folder));
  for (Song& s : file.songs)
    if (auto moved = detail::inside(folder, s.file.filename().string())) s.file = *moved;
  return std::move(file.songs);
}

std::expected<void, files::FileError> save_library(const fs::path& folder,
                                                   std::span<const Song> songs) {
  // Written from the value tree, so every song's keys stand in byte order.
  auto tree = vx_core::json::to_value(LibraryFile{library_for_save(songs)});
  if (!tree)
    return std::unexpected(
        files::FileError{"writing", music_library_path(folder), tree.error().message});
  if (auto made = detail::make_folder(folder, "creating the music folder"); !made) return made;
  return files::write_atomic(music_library_path(folder), vx_core::json::write(*tree));
}

Edits load_edits(const fs::path& review_dir) {
  return loaders::load_or_empty<Edits>(loaders::rows::music_edits, music_edits_path(review_dir));
}

std::expected<void, files::FileError> save_edits(const fs::path& review_dir, const Edits& edits) {
  if (auto made = detail::make_folder(review_dir, "creating review dir"); !made) return made;
  return files::save_json(music_edits_path(review_dir), edits);
}

const Song* find_song(std::span<const Song> songs, std::string_view id) {
  for (const Song& s : songs)
    if (s.id == id) return &s;
  return nullptr;
}

std::optional<std::string> first_mood(std::span<const std::string> words) {
  for (const std::string& w : words)
    if (std::ranges::find(kMoods, w) != std::end(kMoods)) return w;
  return std::nullopt;
}

std::vector<std::string> known_tags(std::span<const std::string> requested) {
  std::vector<std::string> out;
  for (std::string_view mood : kMoods)
    if (std::ranges::find(requested, mood) != requested.end()) out.emplace_back(mood);
  return out;
}

bool sustained_level(std::span<const float> samples, double rate, std::size_t window, double t0_s,
                     double level_db, std::uint64_t step) {
  const double t = t0_s + static_cast<double>(step) * 0.005;
  const std::size_t n = samples.size();
  for (double offset : {0.0, 0.02, 0.04}) {
    const double at = (t + offset) * rate;
    const std::size_t i0 =
        !(at > 0) ? 0 : static_cast<std::size_t>(std::min(at, static_cast<double>(n)));
    const std::size_t i1 = std::min(i0 + window, n);
    double level = -120.0;
    if (i0 < i1) {
      double sum = 0;
      for (std::size_t i = i0; i < i1; ++i) sum += static_cast<double>(samples[i]) * samples[i];
      level = 10.0 * std::log10(sum / static_cast<double>(i1 - i0) + 1e-12);
    }
    if (level < level_db) return false;
  }
  return true;
}

std::vector<Song> library_for_save(std::span<const Song> songs) {
  std::vector<Song> out(songs.begin(), songs.end());
  for (Song& s : out)
    if (s.file.has_filename()) s.file = s.file.filename();
  return out;
}

void drop_song_entries(std::vector<Song>& songs, std::string_view id) {
  std::erase_if(songs, [&](const Song& s) { return s.id == id; });
}

void drop_clip(std::vector<Clip>& clips, std::uint32_t id) {
  std::erase_if(clips, [&](const Clip& c) { return c.id == id; });
}

std::expected<void, std::string> edit_library(std::vector<Song>& songs, const LibraryOp& op,
                                              const fs::path& folder,
                                              std::vector<std::string> (*suggested)(const Song&)) {
  const std::string& id = std::visit([](const auto& o) -> const std::string& { return o.id; }, op);
  auto it = std::ranges::find(songs, id, &Song::id);
  if (it == songs.end()) return std::unexpected("no song " + id);
  if (const auto* r = std::get_if<Rename>(&op)) {
    std::string name(vx_core::utf8::trim(r->name));
    if (name.empty()) return std::unexpected(std::string("a song needs a name"));
    it->name = std::move(name);
  } else if (const auto* t = std::get_if<SetTags>(&op)) {
    it->tags = known_tags(t->tags);
    it->tags_edited = true;
  } else if (std::holds_alternative<ResetTags>(op)) {
    it->tags = suggested ? suggested(*it) : std::vector<std::string>();
    it->tags_edited = false;
  } else {
    const fs::path file = it->file;
    songs.erase(it);
    std::error_code ignored;
    if (music_file_in(file, folder)) fs::remove(file, ignored);
  }
  return {};
}

std::expected<std::vector<Song>, std::string> edit_stored_library(
    const fs::path& folder, const LibraryOp& op,
    std::vector<std::string> (*suggested)(const Song&)) {
  std::vector<Song> songs = library(folder);
  if (auto done = edit_library(songs, op, folder, suggested); !done)
    return std::unexpected(std::move(done.error()));
  if (auto saved = save_library(folder, songs); !saved)
    return std::unexpected(saved.error().text());
  return songs;
}

std::vector<Clip> auto_clips(const Edits& edits, const Song* song, std::span<const Song> library,
                             std::int64_t frames, std::int64_t fps, AutoPart part, bool loop) {
  std::vector<Clip> out;
  if (edits.clips) {
    for (Clip c : *edits.clips) {
      if (!find_song(library, c.song) || c.at >= frames) continue;
      c.len = std::min(c.len, frames - c.at);
      if (c.len > 0) out.push_back(std::move(c));
    }
    return out;
  }
  if (!song || frames < 1 || edits.deleted) return out;
  const std::int64_t start = part.at < 0 ? 0 : std::min(part.at, frames);
  const std::int64_t e0 = edits.end.value_or(frames);
  const std::int64_t end = e0 < start ? start : std::min(e0, frames);
  std::int64_t n = end - start;
  if (n < 1) return out;
  const double duration = song->features.duration_s;
  const double song_at = std::clamp(part.song_s, 0.0, std::max(duration - 1, 0.0));
  if (!loop) {
    n = std::min(n, detail::to_i64(std::round((duration - song_at) * static_cast<double>(fps))));
    if (n <= 0) return out;
  }
  out.push_back({1, song->id, start, n, song_at, std::nullopt, std::nullopt});
  return out;
}

std::optional<Placed> place_song(const Song& song, const Edits& edits, std::int64_t frames,
                                 std::int64_t fps, AutoPart part, double speech_db,
                                 double music_level_db, bool auto_pick) {
  if (frames < 1 || fps < 1 || edits.deleted) return std::nullopt;
  const Features& f = song.features;
  const std::int64_t start = part.at < 0 ? 0 : std::min(part.at, frames);
  const std::int64_t e0 = edits.end.value_or(frames);
  std::int64_t end = e0 < start ? start : std::min(e0, frames);
  if (end - start < 1) return std::nullopt;
  const double song_at = std::clamp(part.song_s, 0.0, std::max(f.duration_s - 1, 0.0));
  const double rate = static_cast<double>(fps);

  double loop_s = 0.0;
  for (double s : f.sections)
    if (s >= f.strong_s - 0.000001 && s < f.duration_s - 4) {
      loop_s = s;
      break;
    }
  const double bar = 240.0 / std::max(f.bpm, 1.0);
  const double lastbar = f.beat0_s + bar * std::floor((f.duration_s - f.beat0_s) / bar);

  Placed p;
  double first = f.duration_s - song_at;
  if (first > bar) first = std::max(lastbar - song_at, bar);
  p.pieces.push_back(
      {start, std::max<std::int64_t>(1, std::min(end - start, detail::to_i64(first * rate))),
       detail::to_thousandths(song_at)});
  double loop_len = f.duration_s - loop_s;
  if (loop_len > bar) loop_len = std::max(lastbar - loop_s, bar);
  const auto loop_frames = detail::to_i64(loop_len * rate);
  std::int64_t cursor = start + p.pieces.front().len;
  for (int repeats = 0; cursor < end && repeats < 64; ++repeats) {
    const std::int64_t len = std::max<std::int64_t>(1, std::min(end - cursor, loop_frames));
    p.pieces.push_back({cursor, len, detail::to_thousandths(loop_s)});
    cursor += len;
  }
  // Past the last repeat nothing plays: the placement ends with it, so that
  // its fades and its length say what is heard.
  end = std::min(end, cursor);
  const std::int64_t n = end - start;

  p.fade_in = std::min(fps / 2, n / 3);
  const std::int64_t fade_at = end - detail::to_i64(1.5 * rate);
  const Piece* at = &p.pieces.front();
  for (const Piece& piece : p.pieces)
    if (piece.at <= fade_at) at = &piece;
  const double t = at->song_s + static_cast<double>(fade_at - at->at) / rate;
  const double b = f.beat0_s + bar * std::round((t - f.beat0_s) / bar);
  // Worked out in floating point: a bar grid far off the timeline only
  // pins the fade to its limits.
  double from_at = static_cast<double>(fade_at) + std::trunc((b - t) * rate);
  if (!(from_at >= static_cast<double>(start + p.fade_in)))
    from_at = static_cast<double>(start + p.fade_in);
  from_at = std::min(from_at, static_cast<double>(end - 1));
  const std::int64_t from = detail::to_i64(from_at);
  p.fade_out = std::max(std::min(n, fps / 2), end - from);

  p.song = song.id;
  p.name = song.name;
  p.start = start;
  p.end = end;
  p.song_at_s = song_at;
  p.gain_db = speech_db + music_level_db - f.level_db;
  p.volume_db = edits.volume_db;
  p.muted = edits.muted;
  p.auto_pick = auto_pick;
  return p;
}

Recent load_recent(const fs::path& folder) {
  auto got = files::load_json<Recent>(folder / "recent.json");
  return got ? std::move(*got) : Recent{};
}

void drop_recent_of_video(Recent& recent, std::string_view video_key) {
  std::erase_if(recent, [&](const auto& e) { return e.first == video_key; });
}

std::expected<void, files::FileError> note_recent(const fs::path& folder,
                                                  std::string_view video_key,
                                                  std::string_view song_id) {
  Recent recent = load_recent(folder);
  const std::pair<std::string, std::string> entry{video_key, song_id};
  if (std::ranges::find(recent, entry) != recent.end()) return {};
  drop_recent_of_video(recent, video_key);
  recent.insert(recent.begin(), entry);
  if (recent.size() > 10) recent.resize(10);
  if (auto made = detail::make_folder(folder, "creating the music folder"); !made) return made;
  return files::save_json(folder / "recent.json", recent, {vx_core::record::Layout::Compact});
}

std::vector<Clip> refit_clips(std::span<const Clip> clips,
                              const std::optional<std::string>& leave_out,
                              std::span<const Song> library, std::int64_t fps,
                              std::int64_t min_len) {
  std::vector<Clip> out;
  for (Clip c : clips) {
    if (leave_out && c.song == *leave_out) continue;
    if (const Song* song = find_song(library, c.song)) {
      const auto left = detail::to_i64(
          std::round((song->features.duration_s - c.song_in_s) * static_cast<double>(fps)));
      c.len = std::max(min_len, std::min(c.len, left));
    }
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<std::string> answer_moods(const vx_core::json::Value& answer) {
  std::vector<std::string> out;
  const auto* moods = answer.is_object() ? answer.find("moods") : nullptr;
  if (!moods || !moods->is_array()) return out;
  for (const auto& m : moods->as_array()) {
    if (out.size() == 3) break;
    if (m.is_string() && std::ranges::find(kMoods, m.as_string()) != std::end(kMoods))
      out.push_back(m.as_string());
  }
  return out;
}

std::vector<std::string> text_items(const vx_core::json::Value& array) {
  std::vector<std::string> out;
  if (!array.is_array()) return out;
  for (const auto& v : array.as_array())
    if (v.is_string()) out.push_back(v.as_string());
  return out;
}

std::vector<std::string> tag_texts(std::span<const std::string_view> moods) {
  return {moods.begin(), moods.end()};
}

}  // namespace vx_jobs::music
