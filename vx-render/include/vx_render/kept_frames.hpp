#pragma once
// The first piece of every render graph: the source read once (or once per
// run of keeps that go back in time), the planned frames kept, moved onto the
// output timeline and interleaved with the black frames of the gaps. Still
// and merged pictures are drawn on the source timeline before that, so a
// picture inside a cut goes with the frames it covers.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"

namespace vx_render::video {

using vx_core::schema::media::VideoInfo;
using vx_core::schema::plan::EditPlan;

// The SDR-to-HDR lookup table for PQ (true) or HLG (false), when it can be
// made; merged pictures over an HDR source are lifted through it.
using FromSdrLut = std::function<std::optional<std::filesystem::path>(bool pq)>;

// (chain text, output label); no pictures give ("", input).
std::pair<std::string, std::string> pictures_chain(const EditPlan& plan, const VideoInfo& video,
                                                   const std::string& input,
                                                   const std::string& prefix,
                                                   const FromSdrLut& from_sdr_lut = {});

// Filter text reading [0:v] and ending in "[v]". `source` is given when the
// graph may open the file again for keeps that go back in time.
std::string kept_frames_chain(const EditPlan& plan, const VideoInfo& video,
                              const std::optional<std::filesystem::path>& source,
                              const FromSdrLut& from_sdr_lut = {});

// Whether the chain merges streams by timestamp (gaps, or keeps that go
// back in time); the merged stream leaves the graph without a frame rate.
bool kept_frames_interleave(const EditPlan& plan);

// The output timestamp of every frame the chain produces, in output order.
std::vector<std::int64_t> output_frame_times(const EditPlan& plan, const VideoInfo& video,
                                             const std::vector<std::int64_t>& frame_times);

// Seconds of source to read after the input seek; none to read to the end.
std::optional<double> read_for(const EditPlan& plan, const VideoInfo& video);

// The input seek in seconds (two seconds before the first keep), when one
// applies.
std::optional<double> seek_seconds(const EditPlan& plan, const VideoInfo& video);

}  // namespace vx_render::video
