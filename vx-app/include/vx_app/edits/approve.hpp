#pragma once
// Approving a job's edit: the approval file that remembers which plan was
// approved (valid only while the plan computed now has the same key), and
// saving an approved edit as a labelled sample of the evaluation corpus: one
// manifest line per video ("manifest.jsonl") and one label file per video
// ("labels/{id}.json").

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_core/schema/speech.hpp"
#include "vx_core/schema/transcript.hpp"
#include "vx_jobs/real_corpus.hpp"

namespace vx_app::approve {

struct Approval {
  std::string plan_key;
  friend bool operator==(const Approval&, const Approval&) = default;
};

// Writes "approval.json" in the review folder with the key, or removes it
// when there is none (a file that is not there is no failure). Failures read
// "saving approval: " and the error.
std::expected<void, std::string> set_approved(const std::filesystem::path& review_dir,
                                              const std::optional<std::string>& plan_key);
// True exactly when "approval.json" reads as an approval of this key; every
// problem counts as not approved.
bool is_approved(const std::filesystem::path& review_dir, std::string_view plan_key);

// ---------------------------------------------------------------------------
// Evaluation-corpus labels

using Split = vx_jobs::real_corpus::Split;
enum class Tag : std::uint8_t { Noisy, MusicBed, FricativeHeavy, Hdr, Vfr, FastTalker, FacelessVo };
enum class SpanLabel : std::uint8_t {
  Retake,
  Stumble,
  Filler,
  OffCamera,
  Reaction,
  FalseStart,
  RepeatedCta,
  PreRoll,
  PostRoll,
  Visual
};

// One line of "manifest.jsonl".
struct ManifestEntry {
  std::string id;
  std::string speaker_id;
  Split split = Split::Tune;
  std::string path;
  std::string blake3;
  double duration_s = 0;
  std::optional<std::string> fps;  // "num/den"
  std::uint32_t sr = 0;
  std::vector<Tag> tags;
  friend bool operator==(const ManifestEntry&, const ManifestEntry&) = default;
};

struct TruthWord {
  std::string text;  // with its punctuation
  std::int64_t start = 0;
  std::int64_t end = 0;
  friend bool operator==(const TruthWord&, const TruthWord&) = default;
};

struct RetakeSpan {
  std::uint32_t first_word = 0;
  std::uint32_t last_word = 0;  // included
  SpanLabel label = SpanLabel::Retake;
  friend bool operator==(const RetakeSpan&, const RetakeSpan&) = default;
};

// "labels/{id}.json".
struct CorpusLabel {
  std::vector<std::array<std::int64_t, 2>> approved_keeps;
  std::vector<TruthWord> words_gt;
  std::vector<RetakeSpan> retake_spans;
  std::string notes;
  friend bool operator==(const CorpusLabel&, const CorpusLabel&) = default;
};

// "vx-" and the first 12 hex digits of the media's digest.
std::string corpus_id(std::string_view blake3_hex);
// The notes written on approval.
std::string approval_notes(std::uint32_t pause_cap_ms, std::string_view plan_key);
// The label of an approved plan: its keeps, the transcript as truth words
// (none: no transcript) and its labelled cuts over valid word ranges,
// ordered, without repeats.
CorpusLabel labels(const vx_core::schema::plan::EditPlan& plan,
                   const std::vector<vx_core::schema::transcript::Word>* words, std::string notes);
// The label's problems, each beginning with the id; empty when it is valid.
std::vector<std::string> label_errors(std::string_view id, const CorpusLabel& label);

// What the manifest line is made from.
struct LabelMedia {
  std::filesystem::path path;
  std::string blake3;
  std::uint64_t samples = 0;
  std::uint32_t sample_rate = 0;
  const vx_core::schema::media::VideoInfo* video = nullptr;  // none: no video information
  std::optional<vx_core::schema::speech::RoomClass> room;
};
ManifestEntry manifest_entry(const LabelMedia& media);

// The manifest's entries; empty lines and lines starting with "//" are
// passed over. Fails with "line {n}: {error}".
std::expected<std::vector<ManifestEntry>, std::string> load_manifest(
    const std::filesystem::path& file);

// Checks the label, appends the video's manifest line unless the manifest
// has its digest already, and writes the label file; returns its path.
std::expected<std::filesystem::path, std::string> save_corpus_label(
    const std::filesystem::path& corpus_dir, const LabelMedia& media, const CorpusLabel& label);

}  // namespace vx_app::approve
