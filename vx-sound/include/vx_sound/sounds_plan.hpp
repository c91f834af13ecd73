#pragma once
// The sound plan of a video: where its words fall on the edit, the automatic
// placements from the video's cues (the hook's riser, swooshes on lists,
// pops on punch words, chings on spoken money), adopting them into the
// job's sound edits, and every placement turned into a placed sound at a
// sample of the edit. Also the hook question asked of the AI service and
// its answer cache.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_core/schema/speech.hpp"
#include "vx_core/schema/transcript.hpp"
#include "vx_sound/sounds.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_retake/client.hpp"

namespace vx_jobs::sounds {

// Where each surviving word lies on the edited output, by word number:
// (start, end) in samples at the plan's rate.
using WordSpans = std::map<std::uint32_t, std::pair<std::int64_t, std::int64_t>>;

// The words of which at least half survives the edit, each in the keep
// that holds most of it (the later of equals).
WordSpans word_spans(const vx_core::schema::plan::EditPlan& plan,
                     std::span<const vx_core::schema::transcript::Word> words);

// Adopts the automatic placements not yet kept: a riser only when none is
// kept, any other only when its word survives and no kept sound of its role
// lies within 400 ms of it. Returns the kept list and whether it grew.
std::pair<std::vector<Placement>, bool> keep_autos(std::span<const Placement> automatic,
                                                   Edits& edits, const WordSpans& spans,
                                                   std::uint32_t rate);

// The kept placements with the user's changes and the added ones, placed on
// the edit of `total` samples: peaks on their words (or their fixed point),
// trimmed to the edit, crowded automatic swooshes thinned, lanes numbered
// without gaps; sorted by (at, key).
std::vector<Placed> resolve(const Library& library, std::span<const Placement> kept,
                            const Edits& edits, const WordSpans& spans, std::int64_t total,
                            std::uint32_t rate, double voice_db, double sound_db);

// One sound with its peak at `at`, tied to no word.
std::optional<Placed> place_at(const Library& library, std::string_view key, std::string_view sound,
                               std::int64_t at, std::int64_t total, std::uint32_t rate,
                               double voice_db, double sound_db);

// What the automatic placements are made from.
struct Cues {
  std::vector<std::uint32_t> swoosh_words;
  std::vector<std::uint32_t> pop_words;
  std::vector<std::uint32_t> tap_words;
  bool chime = false;
  std::uint32_t chime_word = 0;
  std::uint32_t hook_word = 0;
  std::optional<Anchor> hook_anchor;                       // none: the video has no hook
  std::map<std::uint32_t, std::string> accent_categories;  // pop word -> category
};

// The automatic placements for the cues, riser first, then swooshes, pops,
// taps, the chime and the chings on spoken amounts of money. A role without
// a sound places nothing.
std::vector<Placement> automatic(const Library& library,
                                 std::span<const vx_core::schema::transcript::Word> words,
                                 const Cues& cues);

// The numbers of the words where a spoken amount of money begins.
std::vector<std::uint32_t> money_words(std::span<const vx_core::schema::transcript::Word> words);

// The voice's level in dB: the mean power of the analysis' loudness frames
// (above -80 dB) where speech is kept in the edit; -20 without any.
double voice_db(const std::filesystem::path& rms_file,
                const vx_core::schema::speech::SpeechTrack& speech,
                const vx_core::schema::plan::EditPlan& plan);

// ---------------------------------------------------------------------------
// The assembled library.

// Remembers the folder of the built-in sounds for the rest of the process;
// only the first call counts.
void set_builtin_dir(const std::filesystem::path& folder);

struct Measure {
  double duration_s = 0;
  double peak_s = 0;
  double level_db = 0;  // of the loudest 300 ms
};
// A sound file decoded to 48 kHz mono and measured.
std::expected<Measure, std::string> measure(const vx_media::sidecar::Sidecar& runner,
                                            const std::filesystem::path& file);

// The six built-in sounds (each file measured once per process), the
// shipped pack and the user's sounds, with the user's defaults that name a
// sound of that role. A built-in file that cannot be measured fails it.
std::expected<Library, std::string> library(const vx_media::sidecar::Sidecar& runner,
                                            const std::filesystem::path& user_dir);

// ---------------------------------------------------------------------------
// The hook question.

vx_core::json::Value hook_schema();
vx_core::json::Value hook_body(std::string_view model, std::string_view user_text);

struct HookAnswer {
  bool has_hook = false;
  std::uint64_t end = 0;  // index of the hook's last word in the numbered table
  friend bool operator==(const HookAnswer&, const HookAnswer&) = default;
};
// Asks the service whether the numbered words open with a hook; a hook must
// end on one of the `word_count` words.
std::expected<HookAnswer, std::string> ask_hook(const vx_retake::client::AiContext& ai,
                                                std::string_view user_text, std::size_t word_count);

// The cache key of the hook answer for a words key.
std::string hook_key(std::string_view words_key);

// A cached answer: `cached` false when nothing usable is kept; else whether
// the video has a hook and the word number of its last word.
struct CachedHook {
  bool cached = false;
  bool has_hook = false;
  std::uint32_t word = 0;
  friend bool operator==(const CachedHook&, const CachedHook&) = default;
};
CachedHook load_hook(const std::filesystem::path& job_dir, std::string_view key);
std::expected<void, std::string> save_hook(const std::filesystem::path& job_dir,
                                           std::string_view key, std::optional<std::uint32_t> word);

}  // namespace vx_jobs::sounds
