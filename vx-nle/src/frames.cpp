#include "vx_nle/frames.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "vx_core/int128.hpp"

namespace vx_nle::frames {

namespace {

using vx_core::i128;

Rational frames_rational(std::int64_t n, std::int64_t d) {
  return *Rational::make(n, d);
}

// (p − s) × tb × rate as a fraction on 128 bits; false when it does not fit.
bool frame_fraction(std::int64_t pts, std::int64_t start_pts, Rational tb, Rational rate, i128& num,
                    i128& den) {
  i128 delta = static_cast<i128>(pts) - start_pts;
  i128 a = 0;
  if (__builtin_mul_overflow(delta, static_cast<i128>(tb.num()), &a)) return false;
  if (__builtin_mul_overflow(a, static_cast<i128>(rate.num()), &num)) return false;
  den = static_cast<i128>(tb.den()) * rate.den();
  return true;
}

i128 frames_abs128(i128 v) {
  return v < 0 ? -v : v;
}

// |a − b| as a fraction.
void frames_difference(Rational a, Rational b, i128& num, i128& den) {
  num = frames_abs128(static_cast<i128>(a.num()) * b.den() - static_cast<i128>(b.num()) * a.den());
  den = static_cast<i128>(a.den()) * b.den();
}

std::expected<std::int64_t, TimeError> gap_timeline_frames(const EditPlan& plan, std::size_t k,
                                                           Rational rate) {
  std::uint32_t gap = plan.gap_frames_before(k);
  if (gap == 0) return 0;
  auto seconds = Rational::integer(gap).checked_mul(plan.fps.frame_duration());
  if (!seconds) return std::unexpected(seconds.error());
  return seconds->mul_round(rate, Rounding::NearestEven);
}

// The source's length in timeline frames from what probing knew, if anything.
std::expected<std::optional<std::int64_t>, TimeError> stream_length(const MediaInfo& media,
                                                                    Rational rate) {
  const VideoInfo& v = *media.video;
  Rational tb = v.time_base.get();
  if (v.duration_ts) {
    std::int64_t end = 0;
    if (__builtin_add_overflow(v.start_pts, *v.duration_ts, &end))
      return std::unexpected(TimeError::overflow("duration_ts"));
    auto f = pts_to_frame(end, v.start_pts, tb, rate, Rounding::Ceil);
    if (!f) return std::unexpected(f.error());
    return *f;
  }
  if (v.nb_frames && *v.nb_frames <= static_cast<std::uint64_t>(INT64_MAX))
    return static_cast<std::int64_t>(*v.nb_frames);
  if (media.duration_pts) {
    auto total = Rational::integer(*media.duration_pts).checked_mul(media.duration_time_base.get());
    if (!total) return std::unexpected(total.error());
    auto first = Rational::integer(v.start_pts).checked_mul(tb);
    if (!first) return std::unexpected(first.error());
    auto span = total->checked_sub(*first);
    if (!span) return std::unexpected(span.error());
    auto f = span->mul_round(rate, Rounding::Ceil);
    if (!f) return std::unexpected(f.error());
    return *f;
  }
  return std::nullopt;
}

std::expected<FrameTimeline, NleError> assemble(const EditPlan& plan,
                                                std::vector<TimelineSource> sources,
                                                const std::vector<std::uint32_t>& keep_source) {
  const std::string first_path = sources.front().media.path.string();
  const MediaInfo& first = sources.front().media;
  if (!first.video) return std::unexpected(NleError::no_video(first_path));
  if (plan.keeps.empty()) return std::unexpected(NleError::no_keeps(first_path));
  auto time_error = [&](const TimeError& e) {
    return std::unexpected(NleError::time(first_path, e));
  };

  FrameTimeline tl;
  tl.rate = frame_rate(*first.video, plan);
  const Rational rate = tl.rate.get();
  const auto stream = stream_rate(*first.video);

  if (stream && *stream != rate) {
    tl.notes.push_back(fmt::format(
        "the source's frame rate {} isn't a standard timeline rate (variable or measured); the "
        "timeline is conformed to {} fps",
        *stream, rate));
  } else if (plan.fps.get() != rate) {
    tl.notes.push_back(
        fmt::format("plan fps {} differs from the stream's frame rate {}; frames are counted at {}",
                    plan.fps.get(), rate, rate));
  }
  if (sources.size() > 1) {
    bool mixed = false;
    for (const auto& s : sources) {
      if (stream) {
        mixed = mixed || !s.media.video || stream_rate(*s.media.video) != stream;
      } else {
        mixed = mixed || (s.media.video && stream_rate(*s.media.video));
      }
    }
    if (mixed)
      tl.notes.push_back(fmt::format(
          "the clips have different frame rates; the timeline runs at {} fps and the editor "
          "conforms the others",
          rate));
  }

  std::vector<std::string> rounded;
  std::map<std::uint32_t, std::int64_t> largest_out;
  std::int64_t p = 0;
  for (std::size_t i = 0; i < plan.keeps.size(); ++i) {
    const auto& keep = plan.keeps[i];
    auto gap = gap_timeline_frames(plan, i, rate);
    if (!gap) return time_error(gap.error());
    std::uint32_t s = keep_source[i];
    const MediaInfo& m = sources[s].media;
    if (!m.video) return std::unexpected(NleError::no_video(m.path.string()));
    Rational tb = m.video->time_base.get();
    std::int64_t start_pts = m.video->start_pts;
    auto in = pts_to_frame(keep.v_in_pts, start_pts, tb, rate, Rounding::NearestEven);
    if (!in) return time_error(in.error());
    auto out = pts_to_frame(keep.v_out_pts, start_pts, tb, rate, Rounding::NearestEven);
    if (!out) return time_error(out.error());
    if (!on_frame(keep.v_in_pts, start_pts, tb, rate))
      rounded.push_back(fmt::format("keep {} in (pts {} \u2192 frame {})", i, keep.v_in_pts, *in));
    if (!on_frame(keep.v_out_pts, start_pts, tb, rate))
      rounded.push_back(
          fmt::format("keep {} out (pts {} \u2192 frame {})", i, keep.v_out_pts, *out));
    if (*in < 0)
      return std::unexpected(NleError::bad_keep(
          first_path, i,
          fmt::format("it starts at pts {} before the first video frame (pts {})", keep.v_in_pts,
                      start_pts)));
    if (*in >= *out)
      return std::unexpected(
          NleError::bad_keep(first_path, i,
                             fmt::format("it is empty in frames (pts {}..{} \u2192 frames {}..{})",
                                         keep.v_in_pts, keep.v_out_pts, *in, *out)));
    if (!tl.clips.empty()) {
      const ClipFrames& prev = tl.clips.back();
      if (prev.source == s && *in < prev.src_out && prev.src_in < *out)
        return std::unexpected(NleError::bad_keep(
            first_path, i,
            fmt::format("it starts at frame {}, before the previous keep ends (frame {})", *in,
                        prev.src_out)));
    }
    tl.clips.push_back({*in, *out, p + *gap, s});
    auto& largest = largest_out[s];
    largest = std::max(largest, *out);
    p += *gap + (*out - *in);
  }

  if (!rounded.empty()) {
    std::string listed;
    for (std::size_t k = 0; k < rounded.size() && k < 3; ++k)
      listed += (k ? "; " : "") + rounded[k];
    tl.notes.push_back(fmt::format(
        "{} keep edge(s) were not on an exact frame boundary at {} fps (VFR or unaligned PTS) and "
        "were rounded to the nearest frame: {}{}",
        rounded.size(), rate, listed, rounded.size() > 3 ? "; \u2026" : ""));
  }

  for (std::uint32_t s = 0; s < sources.size(); ++s) {
    auto& src = sources[s];
    if (!src.media.video) return std::unexpected(NleError::no_video(src.media.path.string()));
    auto length = stream_length(src.media, rate);
    if (!length) return time_error(length.error());
    std::int64_t largest = largest_out.contains(s) ? largest_out[s] : 0;
    src.frames = *length && **length >= largest ? **length : largest;
    auto start =
        Rational::integer(src.media.video->start_pts).checked_mul(src.media.video->time_base.get());
    if (!start) return time_error(start.error());
    src.start = *start;
  }

  auto trailing = gap_timeline_frames(plan, plan.keeps.size(), rate);
  if (!trailing) return time_error(trailing.error());
  tl.frames = p + *trailing;
  tl.frame_duration = tl.rate.frame_duration();
  tl.start = sources.front().start;
  tl.source_frames = sources.front().frames;
  tl.sources = std::move(sources);
  return tl;
}

}  // namespace

const std::array<Rational, 12> kStandardRates = {
    frames_rational(24000, 1001), frames_rational(24, 1),        frames_rational(25, 1),
    frames_rational(30000, 1001), frames_rational(30, 1),        frames_rational(48, 1),
    frames_rational(50, 1),       frames_rational(60000, 1001),  frames_rational(60, 1),
    frames_rational(100, 1),      frames_rational(120000, 1001), frames_rational(120, 1)};

std::optional<Rational> stream_rate(const VideoInfo& video) {
  // A rate of 0 is what a prober reports when it could not measure one.
  if (video.avg_frame_rate && video.avg_frame_rate->num() > 0) return video.avg_frame_rate;
  if (video.r_frame_rate && video.r_frame_rate->num() > 0) return video.r_frame_rate;
  return std::nullopt;
}

Rational nearest_standard(Rational rate) {
  Rational best = kStandardRates[0];
  i128 bn = 0, bd = 1;
  frames_difference(rate, best, bn, bd);
  for (std::size_t k = 1; k < kStandardRates.size(); ++k) {
    i128 n = 0, d = 1;
    frames_difference(rate, kStandardRates[k], n, d);
    if (n * bd < bn * d) {
      best = kStandardRates[k];
      bn = n;
      bd = d;
    }
  }
  return best;
}

FrameRate frame_rate(const VideoInfo& video, const EditPlan& plan) {
  auto stream = stream_rate(video);
  if (!stream) return plan.fps;
  if (!video.is_vfr &&
      std::find(kStandardRates.begin(), kStandardRates.end(), *stream) != kStandardRates.end())
    return *FrameRate::make(*stream);
  Rational nearest = nearest_standard(*stream);
  i128 n = 0, d = 1;
  frames_difference(*stream, nearest, n, d);
  if (n * 100 * nearest.den() > static_cast<i128>(nearest.num()) * 3 * d)
    return *FrameRate::make(*stream);
  return *FrameRate::make(nearest);
}

std::expected<std::int64_t, TimeError> pts_to_frame(std::int64_t pts, std::int64_t start_pts,
                                                    Rational time_base, Rational rate,
                                                    Rounding mode) {
  i128 num = 0, den = 1;
  if (!frame_fraction(pts, start_pts, time_base, rate, num, den))
    return std::unexpected(TimeError::overflow("pts_to_frame"));
  auto q = vx_core::rational::div_round(num, den, mode);
  if (!q) return std::unexpected(q.error());
  if (*q < vx_core::kI64Min || *q > vx_core::kI64Max)
    return std::unexpected(TimeError::overflow("pts_to_frame"));
  return static_cast<std::int64_t>(*q);
}

DisplaySize display_size(const VideoInfo& v) {
  int turn = ((v.rotation_deg % 180) + 180) % 180;
  if (turn == 90) return {v.height, v.width};
  return {v.width, v.height};
}

bool on_frame(std::int64_t pts, std::int64_t start_pts, Rational time_base, Rational rate) {
  i128 num = 0, den = 1;
  return frame_fraction(pts, start_pts, time_base, rate, num, den) && num % den == 0;
}

std::expected<FrameTimeline, NleError> build_timeline(const EditPlan& plan,
                                                      const MediaInfo& media) {
  if (plan.media_blake3 != media.blake3)
    return std::unexpected(
        NleError::media_mismatch(media.path.string(), plan.media_blake3, media.blake3));
  std::vector<TimelineSource> one{{media, media.path.string(), {}, 0}};
  return assemble(plan, std::move(one), std::vector<std::uint32_t>(plan.keeps.size(), 0));
}

std::expected<FrameTimeline, NleError> timeline_for(const EditPlan& plan, const MediaInfo& media,
                                                    const TimelineInput& input) {
  if (input.sources.empty()) {
    auto tl = build_timeline(plan, media);
    if (tl) tl->sources.front().media_url = input.media_url;
    return tl;
  }
  bool matches = input.keep_sources.size() == plan.keeps.size() &&
                 std::all_of(input.keep_sources.begin(), input.keep_sources.end(),
                             [&](std::uint32_t s) { return s < input.sources.size(); });
  if (!matches)
    return std::unexpected(
        NleError::bad_keep(media.path.string(), 0, "the keeps and their source clips don't match"));
  std::vector<TimelineSource> sources;
  for (const auto& s : input.sources) sources.push_back({s.media, s.media_url, {}, 0});
  return assemble(plan, std::move(sources), input.keep_sources);
}

}  // namespace vx_nle::frames
