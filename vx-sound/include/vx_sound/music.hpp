#pragma once
// The music of a video and the user's music library.
//
// The library is "library.json" in the music folder: the songs the user
// imported, each with the analysis of its audio. A job's music edits are
// "music.json" in its user-stage folder "review": which song plays, where
// and how loud, the clips cut from songs, and the undo and redo history.
// Timeline positions count frames of the edited output at its frame rate.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vx_core/files.hpp"
#include "vx_core/json_value.hpp"

namespace vx_jobs::music {

// One song clip on the edited output.
struct Clip {
  std::uint32_t id = 0;                     // unique within the video's music
  std::string song;                         // the song's id in the music library
  std::int64_t at = 0;                      // start on the output timeline, in frames
  std::int64_t len = 0;                     // length, on the scale of `at`
  double song_in_s = 0;                     // where in the song the clip starts
  std::optional<std::uint32_t> fade_in_ms;  // none: the automatic fade
  std::optional<std::uint32_t> fade_out_ms;
  friend bool operator==(const Clip&, const Clip&) = default;
};

// One saved state of the music edits, for undo and redo.
struct Snapshot {
  std::optional<std::string> song;
  std::optional<double> song_at_s;
  std::optional<std::int64_t> start;
  std::optional<std::int64_t> end;
  std::int32_t volume_db = 0;
  bool muted = false;
  bool deleted = false;
  std::optional<std::vector<Clip>> clips;  // none: no clips of the user's own
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// The whole of "music.json".
struct Edits {
  std::optional<std::string> song;    // the song that plays
  std::optional<std::string> picked;  // the song the music module recorded as picked
  std::optional<double> song_at_s;    // song position played where the music starts
  std::optional<std::int64_t> start;  // first frame of the placed music
  std::optional<std::int64_t> end;    // the frame after its last
  std::int32_t volume_db = 0;         // kept within -24..12 by the edits
  bool muted = false;
  bool deleted = false;
  std::optional<std::vector<Clip>> clips;
  std::vector<Snapshot> undo;  // oldest first
  std::vector<Snapshot> redo;
  friend bool operator==(const Edits&, const Edits&) = default;
};

// The analysis of a song's audio; its keys stand inside the song's object.
struct Features {
  std::uint32_t version = 0;
  double duration_s = 0;
  double bpm = 0;
  double beat0_s = 0;  // the first beat
  double energy = 0;
  double brightness = 0;
  bool minor = false;
  std::string key;
  std::vector<double> sections;  // where the song's sections begin
  double strong_s = 0;           // where the song becomes strong
  double level_db = 0;
  std::optional<double> drop_s;
  friend bool operator==(const Features&, const Features&) = default;
};

struct Song {
  std::string id;
  std::string name;
  std::filesystem::path file;  // the audio file, inside the music folder once loaded
  std::string source;
  Features features;
  std::vector<std::string> tags;  // mood words
  bool tags_edited = false;       // the user set the tags by hand
  friend bool operator==(const Song&, const Song&) = default;
};

// The whole of "library.json".
struct LibraryFile {
  std::vector<Song> songs;
  friend bool operator==(const LibraryFile&, const LibraryFile&) = default;
};

// What music a video calls for.
struct Vibe {
  std::vector<std::string> moods;  // most fitting first
  double energy = 0;               // 1 to 10
  std::string topic;
  double pace = 0;  // the speaker's words per second
  friend bool operator==(const Vibe&, const Vibe&) = default;
};

// One stretch of a song on the timeline.
struct Piece {
  std::int64_t at = 0;
  std::int64_t len = 0;
  double song_s = 0;  // song position played at `at`, to the millisecond
  friend bool operator==(const Piece&, const Piece&) = default;
};

// Where and how a song plays under the video.
struct Placed {
  std::string song;
  std::string name;
  std::int64_t start = 0;
  std::int64_t end = 0;
  double song_at_s = 0;
  std::vector<Piece> pieces;  // timeline order
  std::int64_t fade_in = 0;   // frames
  std::int64_t fade_out = 0;  // frames, ending at `end`
  double gain_db = 0;
  std::int32_t volume_db = 0;
  bool muted = false;
  bool auto_pick = false;  // "auto": the automatic pick, not the user's choice
  friend bool operator==(const Placed&, const Placed&) = default;
};

// ---------------------------------------------------------------------------
// Music edit operations, tagged "op".

struct Swap {
  std::string song;
  friend bool operator==(const Swap&, const Swap&) = default;
};
struct Slip {
  double song_at_s = 0;
  friend bool operator==(const Slip&, const Slip&) = default;
};
struct Trim {
  std::optional<std::int64_t> start;  // none leaves the edge where it is
  std::optional<std::int64_t> end;
  friend bool operator==(const Trim&, const Trim&) = default;
};
struct Volume {
  std::int32_t volume_db = 0;
  bool muted = false;
  friend bool operator==(const Volume&, const Volume&) = default;
};
struct Delete {
  friend bool operator==(const Delete&, const Delete&) = default;
};
struct Reset {
  friend bool operator==(const Reset&, const Reset&) = default;
};
struct Undo {
  friend bool operator==(const Undo&, const Undo&) = default;
};
struct Redo {
  friend bool operator==(const Redo&, const Redo&) = default;
};
struct Add {
  std::string song;
  std::int64_t at = 0;
  friend bool operator==(const Add&, const Add&) = default;
};
struct ClipMove {
  std::uint32_t id = 0;
  std::int64_t at = 0;
  friend bool operator==(const ClipMove&, const ClipMove&) = default;
};
struct ClipTrim {
  std::uint32_t id = 0;
  std::optional<std::int64_t> start;
  std::optional<std::int64_t> end;
  friend bool operator==(const ClipTrim&, const ClipTrim&) = default;
};
struct ClipSlip {
  std::uint32_t id = 0;
  double song_in_s = 0;
  friend bool operator==(const ClipSlip&, const ClipSlip&) = default;
};
struct ClipSplit {
  std::uint32_t id = 0;
  std::int64_t at = 0;
  friend bool operator==(const ClipSplit&, const ClipSplit&) = default;
};
struct ClipDelete {
  std::uint32_t id = 0;
  friend bool operator==(const ClipDelete&, const ClipDelete&) = default;
};
struct SnapDrop {
  std::uint32_t id = 0;
  double at_s = 0;  // where on the edited video the song's drop lands
  friend bool operator==(const SnapDrop&, const SnapDrop&) = default;
};
struct ClipFade {
  std::uint32_t id = 0;
  std::uint32_t fade_in_ms = 0;
  std::uint32_t fade_out_ms = 0;
  friend bool operator==(const ClipFade&, const ClipFade&) = default;
};
using EditOp = std::variant<Swap, Slip, Trim, Volume, Delete, Reset, Undo, Redo, Add, ClipMove,
                            ClipTrim, ClipSlip, ClipSplit, ClipDelete, SnapDrop, ClipFade>;

// Music library operations, tagged "op"; each names one song.
struct Rename {
  std::string id;
  std::string name;
  friend bool operator==(const Rename&, const Rename&) = default;
};
struct SetTags {
  std::string id;
  std::vector<std::string> tags;
  friend bool operator==(const SetTags&, const SetTags&) = default;
};
struct ResetTags {
  std::string id;
  friend bool operator==(const ResetTags&, const ResetTags&) = default;
};
struct Remove {
  std::string id;
  friend bool operator==(const Remove&, const Remove&) = default;
};
using LibraryOp = std::variant<Rename, SetTags, ResetTags, Remove>;

// ---------------------------------------------------------------------------
// Files

// "music" beside `near`, the location the caller passes.
std::filesystem::path music_folder(const std::filesystem::path& near);

// The songs of "library.json" in the music folder, each file moved into the
// folder. A missing file is an empty library; a damaged one is set aside
// first, so that the next library change cannot replace the songs it holds.
std::vector<Song> library(const std::filesystem::path& folder);
// Writes "library.json" (keys of each song in byte order, bare file names),
// making the folder when missing.
std::expected<void, vx_core::files::FileError> save_library(const std::filesystem::path& folder,
                                                            std::span<const Song> songs);

// "music.json" of the job's "review" folder; missing or unreadable gives the
// empty edits, a damaged file is set aside first.
Edits load_edits(const std::filesystem::path& review_dir);
std::expected<void, vx_core::files::FileError> save_edits(const std::filesystem::path& review_dir,
                                                          const Edits& edits);

// ---------------------------------------------------------------------------
// Small pieces of the music module

// The first song with that id, byte for byte; null when none.
const Song* find_song(std::span<const Song> songs, std::string_view id);

// The known moods, in their fixed order.
inline constexpr std::string_view kMoods[] = {"chill",        "cinematic", "sad", "hype",
                                              "motivational", "upbeat",    "dark"};

// The first string of a vibe answer that is exactly a known mood.
std::optional<std::string> first_mood(std::span<const std::string> words);
// The known moods that occur in `requested`, in the fixed order, each once.
std::vector<std::string> known_tags(std::span<const std::string> requested);

// Whether the three windows at t, t + 20 ms and t + 40 ms (t = t0_s + 5 ms
// per step) all reach `level_db`; the drop search steps k up from 0.
bool sustained_level(std::span<const float> samples, double rate, std::size_t window, double t0_s,
                     double level_db, std::uint64_t step);

// Each song with its file reduced to the last component of its path.
std::vector<Song> library_for_save(std::span<const Song> songs);

// Removes every song with that id, keeping the others' order.
void drop_song_entries(std::vector<Song>& songs, std::string_view id);
// Removes every clip with that id, keeping the others' order.
void drop_clip(std::vector<Clip>& clips, std::uint32_t id);

// Applies a library operation to the songs: "no song {id}" when none has
// the id, "a song needs a name" for a name of white space. `suggested` gives
// a song's automatic tags for ResetTags. Removing a song deletes its audio
// file when it lies in `folder`.
std::expected<void, std::string> edit_library(std::vector<Song>& songs, const LibraryOp& op,
                                              const std::filesystem::path& folder,
                                              std::vector<std::string> (*suggested)(const Song&));

// The same on the stored library of `folder`: loads it, applies the
// operation and writes it back; a refusal or a failed write leaves the file
// as it was. Returns the songs now in the library.
std::expected<std::vector<Song>, std::string> edit_stored_library(
    const std::filesystem::path& folder, const LibraryOp& op,
    std::vector<std::string> (*suggested)(const Song&));

// ---------------------------------------------------------------------------
// Placement

// Where the automatic part starts: a frame of the timeline and the song
// position played there.
struct AutoPart {
  std::int64_t at = 0;
  double song_s = 0;
};

// The job's clips kept as they fit the timeline, or one clip of the song's
// automatic part; with `loop` off the clip ends with the song.
std::vector<Clip> auto_clips(const Edits& edits, const Song* song, std::span<const Song> library,
                             std::int64_t frames, std::int64_t fps, AutoPart part, bool loop);

// The song laid under the timeline: a first stretch from the automatic part,
// then repeats of the loop stretch on the song's bar grid, with fades and the
// gain that brings it to the wanted level. At most 65 pieces: a span that
// would need more repeats ends where the last repeat ends.
std::optional<Placed> place_song(const Song& song, const Edits& edits, std::int64_t frames,
                                 std::int64_t fps, AutoPart part, double speech_db,
                                 double music_level_db, bool auto_pick);

// ---------------------------------------------------------------------------
// Analysis measures of a decoded song

// One stretch of the song from a beat-aligned start: its level in dB and its
// mean spectral centroid in Hz.
struct Segment {
  double start_s = 0;
  double level_db = 0;
  double brightness = 0;
};

// Each frame's flux above the mean of the frames around it (w frames, the
// frame itself included), never below zero.
std::vector<double> onset_envelope(std::span<const double> flux, std::size_t window);
// How much level and brightness change across each segment's start; 0 for
// the first two and the last segment.
std::vector<double> segment_novelty(std::span<const Segment> segments);
// The segments (1 to n-2) where the level rises by 6 dB or more to within
// 3 dB of `reference_db`, with their rise.
std::vector<std::pair<std::size_t, double>> drop_candidates(std::span<const Segment> segments,
                                                            double reference_db);

// ---------------------------------------------------------------------------
// Ranking the library for a video

struct Ranked {
  std::string id;
  std::string why;   // the reasons, joined with " · "
  double score = 0;  // to three decimals
  friend bool operator==(const Ranked&, const Ranked&) = default;
};

// One score per song, in library order, with its library index.
std::vector<std::pair<std::size_t, Ranked>> score_songs(std::span<const Song> songs,
                                                        const Vibe& vibe, double target_energy,
                                                        double target_bpm, double video_s,
                                                        std::span<const std::string> recent);
// The library, best first (equal scores in library order), for a video of
// `video_s` seconds; `recent` holds the recently used song ids, newest first.
std::vector<Ranked> rank(std::span<const Song> songs, const Vibe& vibe, double video_s,
                         std::span<const std::string> recent);
// The vibe's moods, in its order, that the song's tags hold.
std::vector<std::string> shared_moods(std::span<const std::string> moods, const Song& song);
// Each mood with its first letter in upper case.
std::vector<std::string> mood_labels(std::span<const std::string> moods);

// ---------------------------------------------------------------------------
// Lists the music module keeps

// The recently used songs: (video key, song id) pairs, newest first.
using Recent = std::vector<std::pair<std::string, std::string>>;
Recent load_recent(const std::filesystem::path& folder);
// Removes the video's entries, keeping the others' order.
void drop_recent_of_video(Recent& recent, std::string_view video_key);
// Puts the pair first (the video's other entries go), keeps 10 and writes
// "recent.json"; a pair already listed changes nothing.
std::expected<void, vx_core::files::FileError> note_recent(const std::filesystem::path& folder,
                                                           std::string_view video_key,
                                                           std::string_view song_id);

// The clips after an edit: the clips of `leave_out` dropped, the others cut
// to what their song has left (never below `min_len`); clips of songs gone
// from the library stay as they are.
std::vector<Clip> refit_clips(std::span<const Clip> clips,
                              const std::optional<std::string>& leave_out,
                              std::span<const Song> library, std::int64_t fps,
                              std::int64_t min_len);

// From an AI answer's "moods": the known moods among its strings, at most 3.
std::vector<std::string> answer_moods(const vx_core::json::Value& answer);
// The string elements of a JSON array, in order.
std::vector<std::string> text_items(const vx_core::json::Value& array);
// The moods as texts, in order.
std::vector<std::string> tag_texts(std::span<const std::string_view> moods);

// The songs whose file is still a regular file (links followed); a song the
// file system cannot answer for is dropped.
std::vector<Song> existing_songs(std::vector<Song> songs);

}  // namespace vx_jobs::music
