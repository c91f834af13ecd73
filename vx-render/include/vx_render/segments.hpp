#pragma once
// An edit rendered as cached segments on parallel workers and joined by
// stream copy with its sound, checked frame time by frame time before the
// output takes its name.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/error.hpp"
#include "vx_render/splice.hpp"
#include "vx_render/verify.hpp"

namespace vx_render::segments {

using vx_core::schema::media::MediaInfo;
using vx_core::schema::plan::EditPlan;

// Where the viewer is, in samples at the plan's rate; the segment workers
// render near it first. Shared between threads without a lock.
class Playhead {
 public:
  std::optional<std::int64_t> get() const {
    const auto v = pos_.load(std::memory_order_relaxed);
    if (v == kEmpty) return std::nullopt;
    return v;
  }
  void set(std::int64_t position) {
    pos_.store(position < 0 ? 0 : position, std::memory_order_relaxed);
  }

 private:
  static constexpr std::int64_t kEmpty = std::numeric_limits<std::int64_t>::min();
  std::atomic<std::int64_t> pos_{kEmpty};
};

using Segment = std::pair<std::uint64_t, std::uint64_t>;  // output frames, end exclusive

struct ReadySpan {
  std::uint64_t start = 0;  // samples at the plan's rate
  std::uint64_t end = 0;
  friend bool operator==(const ReadySpan&, const ReadySpan&) = default;
};

struct PartialPreview {
  std::filesystem::path path;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

struct PreviewReady {
  std::vector<ReadySpan> spans;
  std::optional<PartialPreview> partial;
};

struct AssembleJob {
  const vx_media::sidecar::Sidecar* runner = nullptr;
  MediaInfo source;
  EditPlan plan;
  std::vector<std::int64_t> frames;  // source frame times
  std::vector<splice::Transition> transitions;
  std::filesystem::path edited_audio;  // WAV at the plan's rate
  std::filesystem::path segments_dir;
  std::filesystem::path output;
  std::filesystem::path work_dir;
  std::function<void(float)> progress;
  std::uint64_t audio_samples = 0;
  const vx_media::sidecar::CancelToken* cancel = nullptr;
  std::shared_ptr<const Playhead> playhead;
  std::function<void(const PreviewReady&)> ready;
  video::ToneMapping tone;
  splice::TransitionDrawer draw;
};

struct Assembled {
  std::vector<std::string> keys;
  std::uint64_t frames = 0;
  std::uint64_t rendered_frames = 0;
  std::uint64_t cached_frames = 0;
  std::uint64_t segment_ms = 0;
  std::uint64_t worker_ms = 0;
  std::uint64_t check_ms = 0;
  std::uint64_t audio_ms = 0;
  std::uint64_t join_ms = 0;
  std::uint64_t final_check_ms = 0;
};

std::expected<Assembled, RenderError> assemble(const AssembleJob& job, const std::string& settings);

// Every gap a segment, every keep a new one, keeps cut at source frames
// numbered by 48, and no drawn transition split.
std::vector<Segment> partition(const EditPlan& plan, const std::vector<std::int64_t>& frames,
                               const std::vector<splice::Transition>& transitions);

// Segment workers: half the machine's parallelism, 2 to 4.
std::size_t parallel();

// "preview.mp4" → "preview.partial.mp4".
std::filesystem::path partial_path(const std::filesystem::path& output);

// What decides a segment's pixels, and so its cache name.
struct KeyInputs {
  const std::string* settings = nullptr;
  const std::vector<video::OutputFrame>* frames = nullptr;
  const std::vector<splice::DrawnTransition>* drawn = nullptr;
  const EditPlan* plan = nullptr;
};

std::string segment_key(const KeyInputs& in, Segment segment);

// The sample position of output frame i.
std::uint64_t frame_position(const std::vector<std::int64_t>& times, std::uint64_t i,
                             std::uint32_t rate, std::int64_t tb_num, std::int64_t tb_den,
                             std::int64_t output_len);

}  // namespace vx_render::segments
