#include "vx_render/filters.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "vx_core/int128.hpp"

namespace vx_render::video {
namespace {

std::string balanced_join_range(const std::vector<std::string>& terms, std::size_t from,
                                std::size_t to, char op) {
  if (to - from == 1) return terms[from];
  const std::size_t mid = from + (to - from) / 2;
  return "(" + balanced_join_range(terms, from, mid, op) + op +
         balanced_join_range(terms, mid, to, op) + ")";
}

}  // namespace

std::string filter_path(const std::filesystem::path& path) {
  // The name's own bytes: a name that is not valid UTF-8 still names its file.
  const std::string& text = path.native();
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '\'':
        // Close the quotes, give the option reader "\'" through the graph
        // reader ("\\\'"), open them again.
        out += "'\\\\\\''";
        break;
      case '\\':
      case ':':
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        out += '\\';
        out += c;
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string balanced_join(const std::vector<std::string>& terms, char op,
                          const std::string& default_text) {
  if (terms.empty()) return default_text;
  return balanced_join_range(terms, 0, terms.size(), op);
}

std::string OutFrame::cover(const std::string& extra, std::uint32_t crop_x) const {
  const std::string y =
      crop_y ? fmt::format("(ih-{})*{}/1000", height, std::min<std::uint16_t>(*crop_y, 1000))
             : fmt::format("(ih-{})/2", height);
  return fmt::format(
      "scale={0}:{1}:force_original_aspect_ratio=increase:flags=lanczos{2},crop={0}:{1}:(iw-{0})*{"
      "3}"
      "/1000:{4}",
      width, height, extra, crop_x, y);
}

std::pair<std::uint32_t, std::uint32_t> cover_size(std::uint32_t src_width,
                                                   std::uint32_t src_height,
                                                   const OutFrame& frame) {
  const double s = std::max(double(frame.width) / std::max(src_width, 1u),
                            double(frame.height) / std::max(src_height, 1u));
  auto side = [s](std::uint32_t src) {
    const double v = 2 * std::ceil(std::max(src, 1u) * s * 0.5);
    return static_cast<std::uint32_t>(std::max(v, 2.0));
  };
  return {side(src_width), side(src_height)};
}

bool first_seek(const EditPlan& plan, const VideoInfo& video) {
  if (plan.keeps.empty() || plan.gap_frames_before(0) != 0) return false;
  const auto tb = video.time_base.get();
  const double start =
      double(plan.keeps.front().v_in_pts - video.start_pts) * double(tb.num()) / double(tb.den()) -
      2;
  return start > 5;
}

std::string gap_chain(const std::string& label, const VideoInfo& video, std::int64_t rate_num,
                      std::int64_t rate_den, std::int64_t first_pts, std::uint32_t frames) {
  const auto tb = video.time_base.get();
  const std::string format = video.pix_fmt ? ",format=" + *video.pix_fmt : "";
  const vx_core::i128 step_num = vx_core::i128{tb.den()} * rate_den;
  const vx_core::i128 step_den = vx_core::i128{tb.num()} * rate_num;
  return fmt::format(
      "color=c=black:s={}x{}:r={}/{},trim=end_frame={}{},setsar=1,settb={}/"
      "{},setpts='{}+floor(N*{}/"
      "{}+0.5)'[{}]",
      video.width, video.height, rate_num, rate_den, frames, format, tb.num(), tb.den(), first_pts,
      vx_core::to_string(step_num), vx_core::to_string(step_den), label);
}

std::string Originals::graph(std::size_t first_input) const {
  std::string out;
  for (std::size_t i = 0; i < chains.size(); ++i)
    out += fmt::format("[{}:v:0]{}[orig{}];", first_input + i, chains[i], i);
  for (std::size_t i = 0; i < chains.size(); ++i) out += fmt::format("[orig{}]", i);
  out += fmt::format("concat=n={}:v=1:a=0,settb={}/{},setpts=N[src];", chains.size(), rate.second,
                     rate.first);
  return out;
}

}  // namespace vx_render::video
