#pragma once
// The corpus of real clips: the owner's verdicts on real recordings, each
// clip with the edit as last approved and the must-fix items reported with a
// not-right verdict, so that later rules can be judged against them. One
// file, "real_clip_corpus.json", with the registry of raw recordings
// ("registry.json" in the folder "pairs" beside it) deciding which
// recordings are held out.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/files.hpp"
#include "vx_core/json_value.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_core/schema/transcript.hpp"

namespace vx_jobs::real_corpus {

enum class Split : std::uint8_t { Tune, Heldout };

struct Versions {
  std::string retake;   // the retake detector's version key
  std::string planner;  // the planner's version tag
  std::string app;      // the application's version

  // The versions in force now: the retake key joins the retake prompt's
  // version with the detector's rule tags and whether the editorial policy
  // is in force.
  static Versions now(std::string_view retake_prompt_version, bool policy);

  friend bool operator==(const Versions&, const Versions&) = default;
};

// A cut of an approved edit, in seconds of the source to the millisecond.
struct Cut {
  double from_s = 0;
  double to_s = 0;
  std::string label;  // the plan's cut label without underscores: "preroll"
  bool enabled = true;
  friend bool operator==(const Cut&, const Cut&) = default;
};

// A run of transcript words, its first and last index.
using WordRun = std::array<std::uint32_t, 2>;

// The edit as the owner approved it.
struct Snapshot {
  std::int64_t at_ms = 0;  // ms since 1970
  std::uint32_t cap_ms = 0;
  Versions versions;
  std::vector<WordRun> kept_words;
  std::vector<WordRun> cut_words;
  std::vector<Cut> cuts;
  double kept_s = 0;
  double duration_s = 0;
  std::uint32_t words = 0;  // at most 4294967295
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// One must-fix item.
struct Issue {
  std::optional<std::string> note;
  std::optional<double> time_s;
  std::int64_t at_ms = 0;
  Versions versions;
  std::string status;  // "open", or "fixed" once the clip is approved again
  std::optional<std::int64_t> fixed_at_ms;
  friend bool operator==(const Issue&, const Issue&) = default;
};

struct Clip {
  std::string media_blake3;  // the key a clip is found by
  std::string path;
  std::string name;
  std::optional<std::string> speaker;
  std::optional<Snapshot> approved;
  std::vector<Issue> not_right;
  friend bool operator==(const Clip&, const Clip&) = default;
};

struct Corpus {
  std::string comment;  // "_comment"
  std::map<std::string, Split> speakers;
  std::vector<Clip> clips;
  // Not in the file: each registered raw recording's hash with its name, as
  // the registry lists them.
  std::vector<std::pair<std::string, std::string>> registered;  // (raw_blake3, raw_name)
  friend bool operator==(const Corpus&, const Corpus&) = default;
};

// The fixed note at the head of every saved corpus.
extern const std::string_view kComment;

// "real_clip_corpus.json" in `folder`, unless the environment names the file.
std::filesystem::path default_path(const std::filesystem::path& folder);

// The corpus and the registry beside it. A missing or unreadable corpus is
// empty; a damaged one is set aside first, so that the next save cannot
// replace the verdicts it holds. A registry that does not read adds nothing.
Corpus load(const std::filesystem::path& file);
// Writes the fixed note, the speakers when there are any and the clips,
// pretty, with one line feed after the last brace.
std::expected<void, vx_core::files::FileError> save(const std::filesystem::path& file,
                                                    Corpus& corpus);

// An approval: the clip (added when new) takes the snapshot, and its open
// issues become fixed at the snapshot's time.
void approve(Corpus& corpus, std::string_view media_blake3, std::string_view path,
             std::string_view name, Snapshot snapshot);
// A not-right verdict: the clip's open issue at the same time is replaced by
// a new open one, and the approval is cleared.
void not_right(Corpus& corpus, std::string_view media_blake3, std::string_view path,
               std::string_view name, std::optional<std::string> note, std::optional<double> time_s,
               std::int64_t now_ms, Versions versions);

// The plan's cuts in seconds at `rate` samples per second.
std::vector<Cut> snapshot_cuts(std::span<const vx_core::schema::plan::Cut> cuts, double rate);
// The edit as approved now: the runs of kept and of cut words (by word
// number), the plan's cuts, the kept length and the clip's length in
// seconds to the millisecond, and the word count.
Snapshot snapshot(const vx_core::schema::plan::EditPlan& plan,
                  std::span<const vx_core::schema::transcript::Word> words, std::uint32_t cap_ms,
                  double duration_s, Versions versions, std::int64_t now_ms);

// Whether the word lies in a kept range: the middle of its span (the aligned
// one when it is a real span) inside [a_in, a_out) of one of the keeps.
bool word_kept(const vx_core::schema::transcript::Word& word,
               std::span<const vx_core::schema::plan::Keep> keeps);

// Each registry entry's raw recording name ("raw_name"), "" where it has none.
std::vector<std::string> registry_raws(std::span<const vx_core::json::Value> entries);

}  // namespace vx_jobs::real_corpus
