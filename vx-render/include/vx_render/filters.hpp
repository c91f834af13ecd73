#pragma once
// Pieces of filter-graph text every render graph is built from: file paths
// inside quoted filter options, the enable-expression sum tree, the output
// frame's cover scaling, the black filler of an inserted gap and the join of
// a project's original clips. Text only; nothing here touches the disk.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"

namespace vx_render::video {

using vx_core::schema::media::VideoInfo;
using vx_core::schema::plan::EditPlan;

// A path to stand between the single quotes of a filter option
// (`file='…'`), so that ffmpeg opens exactly that file. Two levels read it:
// the graph reader, for which the quotes make everything literal but a quote,
// and the option reader, which takes a backslash as an escape. So each
// backslash, colon and white-space character gets a backslash for the option
// reader, and a quote leaves the quotes to hand it over escaped for both.
std::string filter_path(const std::filesystem::path& path);

// `default_text` for no term, the term itself for one, else "(" left op right ")" with
// the first n / 2 terms on the left.
std::string balanced_join(const std::vector<std::string>& terms, char op,
                          const std::string& default_text);

struct OutFrame {
  std::optional<std::uint16_t> crop_y;  // thousandths; above 1000 counts as 1000
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // Scale to cover the frame, then crop at `crop_x` thousandths across and
  // `crop_y` down (centred without one). `extra` goes after the scale flags.
  std::string cover(const std::string& extra, std::uint32_t crop_x) const;
};

// The even size a source scales to when it covers the frame.
std::pair<std::uint32_t, std::uint32_t> cover_size(std::uint32_t src_width,
                                                   std::uint32_t src_height, const OutFrame& frame);

// Whether the source may be opened with an input seek to two seconds before
// the first keep: only when that keep starts more than 7 s in and no gap
// stands before it.
bool first_seek(const EditPlan& plan, const VideoInfo& video);

// Black frames for an inserted gap, in the source's time base, labelled.
std::string gap_chain(const std::string& label, const VideoInfo& video, std::int64_t rate_num,
                      std::int64_t rate_den, std::int64_t first_pts, std::uint32_t frames);

// The original clips of a joined project, one input and one chain each,
// joined into [src] numbered in output frames.
struct Originals {
  std::vector<std::filesystem::path> paths;
  std::vector<std::string> chains;
  std::pair<std::int64_t, std::int64_t> rate{30, 1};

  std::string graph(std::size_t first_input) const;
};

}  // namespace vx_render::video
