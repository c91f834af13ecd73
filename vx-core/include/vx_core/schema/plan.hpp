#pragma once
// The edit plan of one video: what stays, what is cut and why, the joins
// between kept ranges, gains, inserted gaps, pictures over the video, the cut
// candidates weighed and not applied, and how the plan was made. Sample
// positions count samples at `source_rate`; video positions are stream
// timestamps. Ranges are start-inclusive and end-exclusive.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/time.hpp"

namespace vx_core::schema::plan {

using time::FrameRate;
using time::SampleRate;
using time::SampleTime;

enum class CutLabel {
  Pause,
  PreRoll,
  PostRoll,
  Retake,
  Stumble,
  Filler,
  OffCamera,
  Reaction,
  FalseStart,
  RepeatedCta,
  Visual,
  Manual,
  Tighten,
  OutsideClip
};
enum class CutOrigin { Llm, Rules, Pause, User };
enum class Category { R1, R2, R3, R4, R5, R6, R7, R8, User, Clips };
enum class Tier { Auto, Suggest };
enum class SeamStatus { Ok, Extended, Flagged };

// The category that belongs to each label, where the editing code needs one
// for a cut that carries none (a cut the user switched off).
Category category_of(CutLabel label);

// The names the enumerations are written with ("pre_roll", "R1", ...).
std::string_view name(CutLabel v);
std::string_view name(CutOrigin v);
std::string_view name(Category v);
std::string_view name(Tier v);
std::string_view name(SeamStatus v);

// The first and the last transcript word, both included.
using WordRange = std::array<std::uint32_t, 2>;

struct Keep {
  SampleTime a_in;
  SampleTime a_out;
  std::int64_t v_in_pts = 0;
  std::int64_t v_out_pts = 0;
  friend bool operator==(const Keep&, const Keep&) = default;
};

struct Cut {
  SampleTime a_in;
  SampleTime a_out;
  CutLabel label = CutLabel::Pause;
  CutOrigin origin = CutOrigin::Rules;
  bool enabled = true;
  std::optional<WordRange> word_range;
  std::optional<std::string> note;
  std::optional<Category> category;
  std::optional<Tier> tier;
  std::vector<std::string> signals;
  friend bool operator==(const Cut&, const Cut&) = default;
};

struct Seam {
  std::int64_t at_output_sample = 0;
  std::uint32_t left_tail_ms = 0;
  std::uint32_t right_head_ms = 0;
  std::uint32_t verifier_moves = 0;
  SeamStatus status = SeamStatus::Ok;
  std::uint32_t xfade_samples = 0;
  bool approved = false;
  friend bool operator==(const Seam&, const Seam&) = default;
};

struct GainSpan {
  SampleTime a_in;
  SampleTime a_out;
  std::int32_t gain_db = 0;
  friend bool operator==(const GainSpan&, const GainSpan&) = default;
};

struct Gap {
  std::uint32_t before = 0;  // index of the keep the gap is inserted before
  std::uint32_t frames = 0;  // at the plan's fps
  std::int64_t samples = 0;  // at the plan's source rate
  friend bool operator==(const Gap&, const Gap&) = default;
};

struct Considered {
  SampleTime a_in;
  SampleTime a_out;
  CutLabel label = CutLabel::Pause;
  Category category = Category::R1;
  std::optional<WordRange> word_range;
  std::string reason;
  std::vector<std::string> signals;
  friend bool operator==(const Considered&, const Considered&) = default;
};

struct StillPicture {
  std::int64_t v_in_pts = 0;
  std::int64_t v_out_pts = 0;
  std::string image;
  std::int64_t cx = 0;
  std::int64_t cy = 0;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  std::int32_t rotation_mdeg = 0;
  friend bool operator==(const StillPicture&, const StillPicture&) = default;
};

struct MergedPicture {
  std::int64_t v_in_pts = 0;
  std::int64_t v_out_pts = 0;
  std::string video;
  std::int64_t from = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  friend bool operator==(const MergedPicture&, const MergedPicture&) = default;
};

struct Provenance {
  std::string params_hash;
  std::optional<std::string> llm_model;
  std::optional<std::string> prompt_version;
  bool fallback_used = false;
  std::optional<std::string> rules_version;
  friend bool operator==(const Provenance&, const Provenance&) = default;
};

struct EditPlan {
  std::uint32_t version = 0;
  std::string media_blake3;
  SampleRate source_rate;
  FrameRate fps;
  std::vector<Keep> keeps;
  std::vector<Cut> cuts;
  std::vector<Seam> seams;
  std::vector<GainSpan> gains;
  std::vector<Gap> gaps;
  std::vector<Considered> considered;
  std::vector<StillPicture> stills;
  std::vector<MergedPicture> pictures;
  Provenance provenance;

  // Samples of all gaps inserted before keep k.
  std::int64_t gap_before(std::size_t k) const;
  // Frames of all gaps inserted before keep k (wrapping on overflow).
  std::uint32_t gap_frames_before(std::size_t k) const;
  // Output length in samples: every keep plus every gap, wherever it points.
  std::int64_t output_len() const;
  // The output sample at which each keep begins.
  std::vector<std::int64_t> output_starts() const;

  friend bool operator==(const EditPlan&, const EditPlan&) = default;
};

}  // namespace vx_core::schema::plan
