#pragma once
// The frame-exact description of an edit that every timeline writer starts
// from: one standard frame rate, one clip per keep with its source and record
// frames, the gaps between them, each source's length and the notes on what
// had to be conformed or rounded.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_core/time.hpp"
#include "vx_nle/nle.hpp"

namespace vx_nle::frames {

using vx_core::rational::Rounding;
using vx_core::schema::media::VideoInfo;
using vx_core::schema::plan::EditPlan;
using vx_core::time::FrameRate;

struct TimelineSource {
  MediaInfo media;
  std::string media_url;
  Rational start;           // seconds of the stream's first frame
  std::int64_t frames = 0;  // length in timeline frames
};

// Frame numbers at the timeline rate, counted from the source's first frame.
struct ClipFrames {
  std::int64_t src_in = 0;
  std::int64_t src_out = 0;  // exclusive
  std::int64_t rec_in = 0;
  std::uint32_t source = 0;
  std::int64_t rec_out() const { return rec_in + src_out - src_in; }
};

struct FrameTimeline {
  std::vector<TimelineSource> sources;
  std::vector<ClipFrames> clips;
  std::vector<std::string> notes;
  FrameRate rate;
  Rational frame_duration;
  Rational start;
  std::int64_t source_frames = 0;
  std::int64_t frames = 0;  // trailing gap included
};

// The rates a timeline may run at, in the order the nearest one is sought.
extern const std::array<Rational, 12> kStandardRates;

std::expected<FrameTimeline, NleError> timeline_for(const EditPlan& plan, const MediaInfo& media,
                                                    const TimelineInput& input);
std::expected<FrameTimeline, NleError> build_timeline(const EditPlan& plan, const MediaInfo& media);

// The stream's own rate (average, else the real base rate), when it has one.
std::optional<Rational> stream_rate(const VideoInfo& video);
// The nearest standard rate; ties keep the earlier one.
Rational nearest_standard(Rational rate);
FrameRate frame_rate(const VideoInfo& video, const EditPlan& plan);

// The picture's size as shown: width and height swap when it is turned on its side.
struct DisplaySize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
DisplaySize display_size(const VideoInfo& video);

// The timeline frame of a presentation timestamp of a stream.
std::expected<std::int64_t, TimeError> pts_to_frame(std::int64_t pts, std::int64_t start_pts,
                                                    Rational time_base, Rational rate,
                                                    Rounding mode);
// Whether the timestamp lies exactly on a frame of the rate.
bool on_frame(std::int64_t pts, std::int64_t start_pts, Rational time_base, Rational rate);

}  // namespace vx_nle::frames
