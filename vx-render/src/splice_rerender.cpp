// A new preview out of an earlier one: only the GOPs whose pictures changed
// are rendered again, the rest is copied from the earlier file.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "vx_core/files.hpp"
#include "vx_render/kept_frames.hpp"
#include "vx_render/output.hpp"
#include "vx_render/priming.hpp"
#include "vx_render/splice.hpp"
#include "vx_render/verify.hpp"

namespace vx_render::splice {
namespace fs = std::filesystem;

namespace {

RenderError splice_verify(const fs::path& output, std::string message) {
  return RenderError(RenderError::Verify{output, std::move(message)});
}

void splice_remove(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

std::expected<void, RenderError> splice_dir(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected(RenderError(RenderError::Io{"creating work dir", ec, dir}));
  return {};
}

}  // namespace

std::vector<Span> changed_frames(const EditPlan& plan, const std::vector<std::int64_t>& frames,
                                 const std::vector<Transition>& old_list,
                                 const std::vector<Transition>& new_list) {
  const auto before = drawn(plan, frames, old_list);
  const auto after = drawn(plan, frames, new_list);
  std::vector<Span> out;
  const auto unmatched = [&](const std::vector<DrawnTransition>& from,
                             const std::vector<DrawnTransition>& other) {
    for (const auto& d : from)
      if (std::ranges::find(other, d) == other.end()) out.emplace_back(d.start, d.end);
  };
  unmatched(before, after);
  unmatched(after, before);
  std::ranges::sort(out);
  return out;
}

std::vector<Span> segments(const std::vector<Span>& spans, const std::vector<std::uint64_t>& keys,
                           std::uint64_t total) {
  std::vector<Span> widened;
  for (const auto& [a, b] : spans) {
    if (a >= b || a >= total) continue;
    const auto after_a = std::upper_bound(keys.begin(), keys.end(), a);
    const std::uint64_t start = after_a == keys.begin() ? 0 : *(after_a - 1);
    const auto end_key = std::lower_bound(keys.begin(), keys.end(), std::min(b, total));
    widened.emplace_back(start, end_key == keys.end() ? total : *end_key);
  }
  std::ranges::sort(widened);
  std::vector<Span> merged;
  for (const auto& s : widened) {
    if (!merged.empty() && merged.back().second >= s.first)
      merged.back().second = std::max(merged.back().second, s.second);
    else
      merged.push_back(s);
  }
  return merged;
}

std::expected<std::string, RenderError> splice_list(const fs::path& base, const Packets& packets,
                                                    const std::vector<Span>& spans,
                                                    const fs::path& work) {
  const auto& pts = packets.pts;
  const std::uint64_t n = pts.size();
  const auto at = [&](std::int64_t ticks) {
    return concat_time(ticks, packets.tb.first, packets.tb.second);
  };
  std::vector<ConcatEntry> entries;
  std::uint64_t c = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const auto [s, e] = spans[i];
    if (c < s)
      entries.push_back({base, at(pts[s]), c > 0 ? std::optional(at(pts[c])) : std::nullopt});
    entries.push_back({work / fmt::format("segment_{}.mp4", i),
                       e < n ? std::optional(at(pts[e] - pts[s])) : std::nullopt, std::nullopt});
    c = e;
  }
  if (c < n) entries.push_back({base, std::nullopt, at(pts[c])});
  return concat_list(entries);
}

std::expected<void, std::string> check_spliced(const vx_media::sidecar::Sidecar& runner,
                                               const fs::path& joined, const fs::path& base,
                                               const Packets& base_packets) {
  auto got = frame_query(runner, joined);
  if (!got) return std::unexpected(got.error());
  const auto& want = base_packets.pts;
  if (got->pts != want) {
    std::size_t i = 0;
    while (i < got->pts.size() && i < want.size() && got->pts[i] == want[i]) ++i;
    return std::unexpected(
        fmt::format("frame times differ from the preview's from frame {} ({} frames, {} expected)",
                    i, got->pts.size(), want.size()));
  }
  auto samples = video::mp4_audio_check(base);
  if (!samples) return std::unexpected(samples.error());
  video::OutputExpectation expect;
  expect.audio_codec = "aac";
  expect.primaries = expect.transfer = expect.matrix = "bt709";
  expect.range = "tv";
  expect.pix_fmt = "yuv420p";
  expect.frames = want.size();
  expect.audio_samples = *samples;
  expect.mp4_audio = true;
  return video::verify(runner, joined, expect);
}

std::expected<Spliced, RenderError> splice(const SpliceArgs& a) {
  if (!a.media.video)
    return std::unexpected(RenderError(RenderError::File{a.media.path, "this file has no video"}));
  const auto times = video::output_frame_times(a.plan, *a.media.video, a.frames);
  auto base = frame_query(*a.runner, a.base);
  if (!base) return std::unexpected(splice_verify(a.output, base.error()));
  const std::uint64_t n = base->pts.size();
  const bool key_first = !base->keys.empty() && base->keys.front() == 0;
  if (times.size() != n || !key_first)
    return std::unexpected(splice_verify(
        a.output, fmt::format("the base preview has {} frames (keyframe first: {}), the edit {}", n,
                              key_first, times.size())));
  // List times divide by it.
  if (base->tb.second == 0)
    return std::unexpected(splice_verify(a.output, "the base preview has no time base"));
  const auto spans = segments(a.spans, base->keys, n);
  if (auto d = splice_dir(a.work); !d) return std::unexpected(d.error());

  RangeInputs in;
  in.runner = a.runner;
  in.media = a.media;
  in.plan = a.plan;
  in.frames = a.frames;
  in.transitions = a.transitions;
  in.cancel = a.cancel;
  in.tone = a.tone;
  in.draw = a.draw;
  std::uint64_t rendered = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const auto [s, e] = spans[i];
    const fs::path piece = a.work / fmt::format("segment_{}.mp4", i);
    const fs::path folder = a.work / fmt::format("segment_{}", i);
    splice_remove(piece);
    if (auto d = splice_dir(folder); !d) return std::unexpected(d.error());
    if (auto r = render_range(in, times, s, e, base->tb.second, piece, folder); !r)
      return std::unexpected(r.error());
    auto got = frame_query(*a.runner, piece);
    if (!got) return std::unexpected(splice_verify(a.output, got.error()));
    if (got->pts.size() != e - s)
      return std::unexpected(splice_verify(
          a.output, fmt::format("{} frames rendered for {}", got->pts.size(), e - s)));
    if (got->extradata != base->extradata || got->tb != base->tb)
      return std::unexpected(splice_verify(
          a.output, "the re-rendered frames' encoder settings differ from the preview's"));
    rendered += e - s;
    if (a.progress) a.progress(static_cast<float>(i + 1) * 0.8f / static_cast<float>(spans.size()));
  }

  auto text = splice_list(a.base, *base, spans, a.work);
  if (!text) return std::unexpected(text.error());
  const fs::path list = a.work / "splice.ffconcat";
  if (auto w = vx_core::files::write_atomic(list, *text); !w)
    return std::unexpected(RenderError(
        RenderError::Io{"writing the splice list",
                        std::error_code(w.error().code, std::generic_category()), list}));
  const fs::path part = a.output.string() + ".part";
  splice_remove(part);
  vx_media::sidecar::RunOptions o;
  o.stage = "splicing the preview";
  o.path = a.base;
  o.cancel = a.cancel;
  o.timeout = std::chrono::seconds(600);
  auto joined = a.runner->run(vx_media::sidecar::Tool::Ffmpeg,
                              {"-v",
                               "error",
                               "-xerror",
                               "-copyts",
                               "-f",
                               "concat",
                               "-safe",
                               "0",
                               "-i",
                               list.string(),
                               "-i",
                               a.base.string(),
                               "-map",
                               "0:v",
                               "-map",
                               "1:a",
                               "-c",
                               "copy",
                               "-map_metadata",
                               "1",
                               "-movflags",
                               "+faststart+use_metadata_tags",
                               "-movie_timescale",
                               "48000",
                               "-video_track_timescale",
                               std::to_string(base->tb.second),
                               "-f",
                               "mp4",
                               part.string()},
                              std::move(o));
  if (!joined) {
    splice_remove(part);
    return std::unexpected(RenderError(joined.error()));
  }
  if (a.progress) a.progress(0.88f);
  if (auto ok = check_spliced(*a.runner, part, a.base, *base); !ok) {
    splice_remove(part);
    return std::unexpected(splice_verify(a.output, ok.error()));
  }
  if (auto placed = output::finish_no_clobber(part, a.output); !placed)
    return std::unexpected(RenderError(
        RenderError::Io{"renaming the verified output", placed.error().code, a.output}));
  if (a.progress) a.progress(1.0f);
  return Spliced{spans, rendered, n};
}

}  // namespace vx_render::splice
