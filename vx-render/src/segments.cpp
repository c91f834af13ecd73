#include "vx_render/segments.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "vx_core/digest.hpp"
#include "vx_core/files.hpp"
#include "vx_core/int128.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_media/error.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/error.hpp"
#include "vx_render/kept_frames.hpp"
#include "vx_render/output.hpp"
#include "vx_render/packets.hpp"
#include "vx_render/resample.hpp"
#include "vx_render/splice.hpp"
#include "vx_render/transitions_json.hpp"
#include "vx_render/verify.hpp"

namespace vx_render::segments {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::uint64_t seg_ms(Clock::time_point since) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

void seg_remove(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

std::string seg_json_text(std::string_view s) {
  return vx_core::json::write(vx_core::json::Value(s), vx_core::json::Layout::Compact);
}

RenderError seg_io(std::string what, std::error_code ec, fs::path path) {
  return RenderError(RenderError::Io{std::move(what), ec, std::move(path)});
}

RenderError seg_verify(fs::path path, std::string message) {
  return RenderError(RenderError::Verify{std::move(path), std::move(message)});
}

std::expected<void, RenderError> seg_make_dir(const fs::path& dir, std::string what) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected(seg_io(std::move(what), ec, dir));
  return {};
}

// Everything one assemble call shares between its threads.
struct SegShared {
  std::mutex queue_lock;
  std::deque<std::size_t> queue;
  std::mutex error_lock;
  std::optional<RenderError> error;
  std::atomic<std::uint64_t> frames_done{0};
  std::atomic<std::uint64_t> worker_ms{0};
  std::mutex channel_lock;
  std::condition_variable channel_cv;
  std::deque<std::size_t> finished;
  std::size_t senders = 0;

  void send(std::size_t index) {
    {
      std::lock_guard lock(channel_lock);
      finished.push_back(index);
    }
    channel_cv.notify_one();
  }
  void hang_up() {
    {
      std::lock_guard lock(channel_lock);
      --senders;
    }
    channel_cv.notify_one();
  }
  std::optional<std::size_t> receive() {
    std::unique_lock lock(channel_lock);
    channel_cv.wait(lock, [&] { return !finished.empty() || senders == 0; });
    if (finished.empty()) return std::nullopt;
    const auto i = finished.front();
    finished.pop_front();
    return i;
  }
  bool failed() {
    std::lock_guard lock(error_lock);
    return error.has_value();
  }
  void fail(RenderError e) {
    std::lock_guard lock(error_lock);
    if (!error) error = std::move(e);
  }
};

struct SegPlan {
  std::vector<std::int64_t> times;  // output frame times
  std::vector<Segment> segments;
  std::vector<std::string> keys;
  std::vector<std::uint64_t> ends_pos;  // frame position of every segment's end
  int encoder_threads = 0;              // per segment, so the workers share the cores
  std::uint32_t rate = 0;               // the plan's samples per second
  std::int64_t tb_num = 1;              // the source's time base
  std::int64_t tb_den = 1;
  std::int64_t output_len = 0;  // samples

  std::uint64_t position(std::uint64_t i) const {
    return frame_position(times, i, rate, tb_num, tb_den, output_len);
  }
};

std::size_t seg_at(const SegPlan& p, std::int64_t position) {
  const auto at = std::upper_bound(p.ends_pos.begin(), p.ends_pos.end(),
                                   static_cast<std::uint64_t>(std::max<std::int64_t>(position, 0)));
  const auto n = static_cast<std::size_t>(at - p.ends_pos.begin());
  return std::min(n, p.segments.size() - 1);
}

std::vector<ReadySpan> seg_ready_spans(const SegPlan& p, const std::vector<bool>& done) {
  std::vector<ReadySpan> spans;
  for (std::size_t i = 0; i < p.segments.size(); ++i) {
    if (!done[i]) continue;
    const ReadySpan s{p.position(p.segments[i].first), p.position(p.segments[i].second)};
    if (!spans.empty() && spans.back().end == s.start)
      spans.back().end = s.end;
    else
      spans.push_back(s);
  }
  return spans;
}

std::vector<splice::ConcatEntry> seg_entries(const AssembleJob& job, const SegPlan& p,
                                             std::size_t from, std::size_t to) {
  const auto tb = job.source.video->time_base.get();
  const auto n = p.times.size();
  std::vector<splice::ConcatEntry> out;
  for (std::size_t i = from; i < to; ++i) {
    const auto [s, e] = p.segments[i];
    splice::ConcatEntry entry{job.segments_dir / (p.keys[i] + ".mp4"), std::nullopt};
    if (e != n) entry.outpoint = splice::concat_time(p.times[e] - p.times[s], tb.num(), tb.den());
    out.push_back(std::move(entry));
  }
  return out;
}

std::expected<fs::path, RenderError> seg_write_list(const AssembleJob& job, const SegPlan& p,
                                                    std::size_t from, std::size_t to,
                                                    const char* name) {
  const fs::path list = job.work_dir / name;
  auto text = splice::concat_list(seg_entries(job, p, from, to));
  if (!text) return std::unexpected(text.error());
  if (auto w = vx_core::files::write_atomic(list, *text); !w)
    return std::unexpected(seg_io("writing the segment list",
                                  std::error_code(w.error().code, std::generic_category()), list));
  return list;
}

vx_media::sidecar::RunOptions seg_options(std::string_view stage, const fs::path& path,
                                          const vx_media::sidecar::CancelToken* cancel,
                                          int seconds) {
  vx_media::sidecar::RunOptions o;
  o.stage = stage;
  o.path = path;
  o.cancel = cancel;
  o.timeout = std::chrono::seconds(seconds);
  return o;
}

std::expected<fs::path, RenderError> seg_join_partial(const AssembleJob& job, const SegPlan& p,
                                                      std::size_t from, std::size_t to,
                                                      const fs::path& audio48) {
  auto list = seg_write_list(job, p, from, to, "partial.ffconcat");
  if (!list) return std::unexpected(list.error());
  const auto tb = job.source.video->time_base.get();
  const auto sample = [&](std::uint64_t frame) {
    return static_cast<std::int64_t>(vx_core::i128{p.times[frame] - p.times[0]} * tb.num() * 48000 /
                                     tb.den());
  };
  std::string filter = fmt::format("atrim=start_sample={}", sample(p.segments[from].first));
  if (p.segments[to - 1].second != p.times.size())
    filter += fmt::format(":end_sample={}", sample(p.segments[to - 1].second));
  filter += ",asetpts=PTS-STARTPTS";
  const fs::path target = partial_path(job.output);
  const fs::path temp = target.string() + ".part";
  seg_remove(temp);
  auto run = job.runner->run(
      vx_media::sidecar::Tool::Ffmpeg,
      {"-v",    "error",      "-xerror",      "-f",        "concat",         "-safe",
       "0",     "-i",         list->string(), "-i",        audio48.string(), "-map",
       "0:v",   "-map",       "1:a",          "-af",       filter,           "-c:v",
       "copy",  "-c:a",       "aac",          "-b:a",      "128k",           "-ar",
       "48000", "-fps_mode",  "passthrough",  "-movflags", "+faststart",     "-f",
       "mp4",   temp.string()},
      seg_options("joining the preview's first segments", job.output, job.cancel, 120));
  if (!run) {
    seg_remove(temp);
    return std::unexpected(RenderError(run.error()));
  }
  seg_remove(target);
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) return std::unexpected(seg_io("keeping the partial preview", ec, target));
  return target;
}

// Picks the next segment: those at and after the playhead's segment first,
// nearest first, then those before it, nearest first.
std::optional<std::size_t> seg_pick(SegShared& s, const SegPlan& p, const Playhead* playhead) {
  std::lock_guard lock(s.queue_lock);
  if (s.queue.empty()) return std::nullopt;
  auto best = s.queue.begin();
  const auto position = playhead != nullptr ? playhead->get() : std::nullopt;
  if (position) {
    const std::size_t t = seg_at(p, *position);
    const auto rank = [&](std::size_t i) {
      const bool before = i < t;
      return std::pair{before, before ? t - i : i};
    };
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it)
      if (rank(*it) < rank(*best)) best = it;
  } else {
    best = std::min_element(s.queue.begin(), s.queue.end());
  }
  const std::size_t index = *best;
  s.queue.erase(best);
  return index;
}

std::expected<void, RenderError> seg_render_one(const AssembleJob& job, const SegPlan& p,
                                                std::size_t index) {
  const fs::path cached = job.segments_dir / (p.keys[index] + ".mp4");
  const fs::path temp = job.segments_dir / (p.keys[index] + ".part.mp4");
  seg_remove(temp);
  const fs::path work = job.work_dir / fmt::format("segment_{}", index);
  if (auto made = seg_make_dir(work, "creating work dir"); !made) return made;
  splice::RangeInputs in{job.runner, job.source, job.plan, job.frames,       job.transitions,
                         job.cancel, job.tone,   job.draw, p.encoder_threads};
  const auto [start, end] = p.segments[index];
  if (auto r = splice::render_range(in, p.times, start, end,
                                    job.source.video->time_base.get().den(), temp, work);
      !r)
    return r;
  // The other workers keep the cores busy: one decoder thread spares the
  // start-up of a thread pool that a segment's few frames never repay.
  if (auto d = video::decode_verify(*job.runner, temp, 1); !d)
    return std::unexpected(seg_verify(temp, d.error()));
  auto packets = splice::frame_query(*job.runner, temp);
  if (!packets) return std::unexpected(seg_verify(temp, packets.error()));
  (void)vx_core::files::write_atomic(job.segments_dir / (p.keys[index] + ".json"),
                                     splice::packets_json(*packets));
  std::error_code ec;
  fs::rename(temp, cached, ec);
  if (ec) return std::unexpected(seg_io("keeping a segment", ec, cached));
  return {};
}

void seg_worker(const AssembleJob& job, const SegPlan& p, SegShared& s) {
  for (;;) {
    const auto index = seg_pick(s, p, job.playhead.get());
    if (!index || s.failed()) break;
    const auto clock = Clock::now();
    auto r = seg_render_one(job, p, *index);
    s.worker_ms += seg_ms(clock);
    if (!r) {
      seg_remove(job.segments_dir / (p.keys[*index] + ".part.mp4"));
      s.fail(std::move(r.error()));
      break;
    }
    s.frames_done += p.segments[*index].second - p.segments[*index].first;
    s.send(*index);
  }
  s.hang_up();
}

// Checks one segment against the frames it must hold; a failure removes it.
std::expected<splice::Packets, RenderError> seg_check(const AssembleJob& job, const SegPlan& p,
                                                      std::size_t i) {
  const fs::path file = job.segments_dir / (p.keys[i] + ".mp4");
  const fs::path json = job.segments_dir / (p.keys[i] + ".json");
  std::optional<splice::Packets> stored;
  if (auto text = vx_core::files::read_all(json))
    if (auto rec = vx_core::json::parse_json_bytes<splice::Packets>(*text)) stored = *rec;
  if (!stored) {
    if (auto d = video::decode_verify(*job.runner, file); !d) {
      seg_remove(file);
      return std::unexpected(seg_verify(job.output, fmt::format("segment {}: {}", i, d.error())));
    }
    auto q = splice::frame_query(*job.runner, file);
    if (!q) return std::unexpected(seg_verify(job.output, q.error()));
    (void)vx_core::files::write_atomic(json, splice::packets_json(*q));
    stored = std::move(*q);
  }
  return *stored;
}

std::string seg_still_json(const vx_core::schema::plan::StillPicture& s) {
  return fmt::format(
      "{{\"v_in_pts\":{},\"v_out_pts\":{},\"image\":{},\"cx\":{},\"cy\":{},\"w\":{},\"h\":{},"
      "\"rotation_mdeg\":{}}}",
      s.v_in_pts, s.v_out_pts, seg_json_text(s.image), s.cx, s.cy, s.w, s.h, s.rotation_mdeg);
}

std::string seg_picture_json(const vx_core::schema::plan::MergedPicture& m) {
  return fmt::format(
      "{{\"v_in_pts\":{},\"v_out_pts\":{},\"video\":{},\"from\":{},\"x\":{},\"y\":{},\"w\":{},"
      "\"h\":{}}}",
      m.v_in_pts, m.v_out_pts, seg_json_text(m.video), m.from, m.x, m.y, m.w, m.h);
}

}  // namespace

std::vector<Segment> partition(const EditPlan& plan, const std::vector<std::int64_t>& frames,
                               const std::vector<splice::Transition>& transitions) {
  std::vector<std::uint64_t> bounds{0};
  std::uint64_t d = 0;
  for (std::size_t k = 0; k < plan.keeps.size(); ++k) {
    if (const auto e = plan.gap_frames_before(k); e > 0) {
      bounds.push_back(d);
      d += e;
    }
    bounds.push_back(d);
    const std::uint64_t f = d;
    const auto& keep = plan.keeps[k];
    const auto g = static_cast<std::uint64_t>(
        std::lower_bound(frames.begin(), frames.end(), keep.v_in_pts) - frames.begin());
    const auto h = std::max<std::uint64_t>(
        g, static_cast<std::uint64_t>(
               std::lower_bound(frames.begin(), frames.end(), keep.v_out_pts) - frames.begin()));
    for (std::uint64_t l = (g / 48 + 1) * 48; l < h; l += 48) bounds.push_back(f + (l - g));
    d = f + (h - g);
  }
  if (const auto e = plan.gap_frames_before(plan.keeps.size()); e > 0) {
    bounds.push_back(d);
    d += e;
  }
  const auto spans = splice::drawn(plan, frames, transitions);
  for (const auto& s : spans) bounds.insert(bounds.end(), {s.start, s.end});
  bounds.push_back(d);
  std::erase_if(bounds, [&](std::uint64_t b) {
    if (b > d) return true;
    return std::ranges::any_of(spans, [&](const auto& s) { return s.start < b && b < s.end; });
  });
  std::ranges::sort(bounds);
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  std::vector<Segment> out;
  for (std::size_t i = 1; i < bounds.size(); ++i) out.emplace_back(bounds[i - 1], bounds[i]);
  return out;
}

std::size_t parallel() {
  const unsigned n = std::thread::hardware_concurrency();
  if (n == 0) return 2;
  return std::clamp<std::size_t>(n / 2, 2, 4);
}

fs::path partial_path(const fs::path& output) {
  fs::path p = output;
  p.replace_extension("partial.mp4");
  return p;
}

std::string segment_key(const KeyInputs& in, Segment seg) {
  const auto& frames = *in.frames;
  const auto [start, end] = seg;
  std::string text = fmt::format("segment v1 {}\n", *in.settings);
  for (std::uint64_t i = start; i < end; ++i) {
    const std::int64_t offset = frames[i].time - frames[start].time;
    if (const auto& slot = frames[i].source)
      text += fmt::format("f {} {}\n", *slot, offset);
    else
      text += fmt::format("gap {}\n", offset);
  }
  text += fmt::format(
      "end {}\n", end == frames.size() ? std::int64_t{-1} : frames[end].time - frames[start].time);
  for (const auto& d : *in.drawn)
    if (d.start < end && start < d.end)
      text += vx_core::json::to_json(d.transition, vx_core::json::Layout::Compact).value_or("");
  const auto covers = [&](std::int64_t from, std::int64_t to) {
    for (std::uint64_t i = start; i < end; ++i)
      if (const auto& slot = frames[i].source; slot && from <= *slot && *slot < to) return true;
    return false;
  };
  for (const auto& s : in.plan->stills)
    if (covers(s.v_in_pts, s.v_out_pts)) text += seg_still_json(s);
  for (const auto& m : in.plan->pictures)
    if (covers(m.v_in_pts, m.v_out_pts)) text += seg_picture_json(m);
  return vx_core::digest::blake3_hex({text}).substr(0, 24);
}

std::uint64_t frame_position(const std::vector<std::int64_t>& times, std::uint64_t i,
                             std::uint32_t rate, std::int64_t tb_num, std::int64_t tb_den,
                             std::int64_t output_len) {
  const auto len = static_cast<std::uint64_t>(std::max<std::int64_t>(output_len, 0));
  if (i >= times.size()) return len;
  const vx_core::i128 q = vx_core::i128{times[i] - times[0]} * rate * tb_num / tb_den;
  if (q < 0) return 0;
  if (q > vx_core::i128{INT64_MAX}) return len;
  return std::min(static_cast<std::uint64_t>(q), len);
}

namespace {

// The edit's output frames cut into segments, each with its cache key and
// the sample position of its end.
std::expected<SegPlan, RenderError> seg_layout(const AssembleJob& job,
                                               const std::string& settings) {
  const auto& v = *job.source.video;
  const auto tb = v.time_base.get();
  SegPlan p;
  const auto frames = video::output_frames(job.plan, v, job.frames);
  for (const auto& f : frames) p.times.push_back(f.time);
  const std::uint64_t n = frames.size();
  const std::uint64_t expected = video::expected_frames(job.plan, job.frames);
  if (n == 0 || n != expected)
    return std::unexpected(
        seg_verify(job.output, fmt::format("{} output frames for {}", n, expected)));
  p.segments = partition(job.plan, job.frames, job.transitions);
  if (p.segments.empty() || p.segments.front().first != 0 || p.segments.back().second != n)
    return std::unexpected(seg_verify(job.output, "the segments don't cover the edit"));
  const auto spans = splice::drawn(job.plan, job.frames, job.transitions);
  p.rate = job.plan.source_rate.get();
  p.tb_num = tb.num();
  p.tb_den = tb.den();
  p.output_len = job.plan.output_len();
  const KeyInputs key_in{&settings, &frames, &spans, &job.plan};
  for (const auto& segment : p.segments) {
    p.keys.push_back(segment_key(key_in, segment));
    p.ends_pos.push_back(p.position(segment.second));
  }
  return p;
}

// What the calling thread knows while the segments render.
struct SegProgress {
  std::vector<bool> done;              // per segment: cached or rendered
  std::uint64_t to_render = 0;         // frames
  std::optional<std::size_t> initial;  // the playhead's segment when the render began
  bool partial_tried = false;          // the partial preview is tried once at most
};

// Queues every segment whose file is not in the cache; the others are done.
SegProgress seg_queue_missing(const AssembleJob& job, const SegPlan& p, SegShared& shared) {
  SegProgress progress;
  progress.done.assign(p.segments.size(), true);
  for (std::size_t i = 0; i < p.segments.size(); ++i) {
    std::error_code ec;
    if (!fs::is_regular_file(job.segments_dir / (p.keys[i] + ".mp4"), ec)) {
      shared.queue.push_back(i);
      progress.done[i] = false;
      progress.to_render += p.segments[i].second - p.segments[i].first;
    }
  }
  if (job.playhead)
    if (auto at = job.playhead->get()) progress.initial = seg_at(p, *at);
  return progress;
}

// Each segment's encoder left to itself starts a thread per core and a
// half, so the workers together would run several times as many threads
// as there are cores, which costs more than it gives on short segments.
int seg_encoder_threads(std::size_t workers) {
  const unsigned cores = std::max(std::thread::hardware_concurrency(), 2u);
  return static_cast<int>(std::max<std::size_t>(cores / workers, 1));
}

// The sound's edit list is written in samples: in the default millisecond
// scale the join would lose the last fraction of a millisecond.
std::optional<RenderError> seg_encode_sound(const AssembleJob& job, const fs::path& audio48,
                                            const fs::path& sound) {
  auto r = job.runner->run(
      vx_media::sidecar::Tool::Ffmpeg,
      {"-v", "error", "-xerror", "-i", audio48.string(), "-map", "0:a", "-c:a", "aac", "-b:a",
       "128k", "-ar", "48000", "-movie_timescale", "48000", "-f", "mp4", sound.string()},
      seg_options("encoding the preview's sound", job.source.path, job.cancel, 600));
  if (!r) return RenderError(r.error());
  return std::nullopt;
}

// The end (exclusive) of the run of done segments from `t` on, when the run
// is worth playing before the rest: five seconds of frames at least, or all
// the way to the edit's end.
std::optional<std::size_t> seg_playable_run(const AssembleJob& job, const SegPlan& p,
                                            const std::vector<bool>& done, std::size_t t) {
  std::size_t w = 0;
  while (t + w < p.segments.size() && done[t + w]) ++w;
  const auto fps = job.plan.fps.get();
  const std::int64_t threshold =
      fps.den() > 0 ? (5 * fps.num()) / std::max<std::int64_t>(fps.den(), 1) : 150;
  const std::size_t last = t + w;
  const bool long_enough =
      w > 0 && (last == p.segments.size() ||
                static_cast<std::int64_t>(p.segments[last - 1].second - p.segments[t].first) >=
                    (threshold < 0 ? 150 : threshold));
  if (!long_enough) return std::nullopt;
  return last;
}

// After a finished segment: the first playable stretch at the viewer's
// segment becomes a file of its own, once. A failure costs only the early
// look; the whole preview still comes.
std::optional<PartialPreview> seg_try_partial(const AssembleJob& job, const SegPlan& p,
                                              SegProgress& progress, const fs::path& audio48) {
  const bool all_done = std::ranges::all_of(progress.done, [](bool b) { return b; });
  std::optional<std::size_t> t = progress.initial;
  if (job.playhead)
    if (auto at = job.playhead->get()) t = seg_at(p, *at);
  if (progress.partial_tried || !t || all_done) return std::nullopt;
  const auto last = seg_playable_run(job, p, progress.done, *t);
  if (!last) return std::nullopt;
  progress.partial_tried = true;
  auto made = seg_join_partial(job, p, *t, *last, audio48);
  if (!made) {
    vx_core::log::emit(vx_core::log::Level::Warn, "vx_render::segments",
                       "edited preview: no partial file (the whole one comes)",
                       {{"error", made.error().message()}});
    return std::nullopt;
  }
  return PartialPreview{*made, p.position(p.segments[*t].first),
                        p.position(p.segments[*last - 1].second)};
}

// The segment phase: the sound encodes on a thread of its own while the
// workers render the missing segments, and this thread marks each finished
// one and tells the viewer what it can play. Every thread has ended when it
// returns; the result is the sound's failure, the workers' is in `shared`.
std::optional<RenderError> seg_render_missing(const AssembleJob& job, SegPlan& p, SegShared& shared,
                                              SegProgress& progress, const fs::path& audio48) {
  const std::size_t workers = shared.queue.empty() ? 1 : std::min(parallel(), shared.queue.size());
  p.encoder_threads = seg_encoder_threads(workers);
  std::optional<RenderError> sound_error;
  const fs::path sound = job.work_dir / "sound.m4a";
  seg_remove(sound);
  std::jthread sound_thread([&] { sound_error = seg_encode_sound(job, audio48, sound); });
  shared.senders = workers;
  std::vector<std::jthread> pool;
  for (std::size_t w = 0; w < workers; ++w) pool.emplace_back([&] { seg_worker(job, p, shared); });
  if (job.ready) job.ready({seg_ready_spans(p, progress.done), std::nullopt});
  while (auto index = shared.receive()) {
    progress.done[*index] = true;
    if (job.progress)
      job.progress(static_cast<float>(shared.frames_done.load()) * 0.8f /
                   static_cast<float>(std::max<std::uint64_t>(progress.to_render, 1)));
    auto partial = seg_try_partial(job, p, progress, audio48);
    if (job.ready) job.ready({seg_ready_spans(p, progress.done), partial});
  }
  pool.clear();
  sound_thread.join();
  return sound_error;
}

void seg_drop(const AssembleJob& job, const SegPlan& p, std::size_t i) {
  seg_remove(job.segments_dir / (p.keys[i] + ".mp4"));
  seg_remove(job.segments_dir / (p.keys[i] + ".json"));
}

// What keeps segment i from joining the others, if anything. The first
// segment's encoder settings become those every later one must share.
std::optional<std::string> seg_misfit(const SegPlan& p, std::size_t i,
                                      const splice::Packets& packets,
                                      std::optional<std::string>& extradata) {
  const auto [s, e] = p.segments[i];
  std::vector<std::int64_t> want;
  for (auto f = s; f < e; ++f) want.push_back(p.times[f] - p.times[s]);
  if (packets.pts != want)
    return fmt::format("segment {} ({}\u2013{}) has {} frames at other times", i, s, e,
                       packets.pts.size());
  if (packets.keys.empty() || packets.keys.front() != 0 ||
      packets.tb != std::pair<std::int64_t, std::int64_t>{1, p.tb_den})
    return fmt::format("segment {} doesn't start on a keyframe in the source's time base", i);
  if (!extradata)
    extradata = packets.extradata;
  else if (*extradata != packets.extradata)
    return fmt::format("segment {}'s encoder settings differ from the others'", i);
  return std::nullopt;
}

// Every segment, cached or new, must fit its neighbours before the join; one
// that does not is removed, so the next render makes it again.
std::expected<void, RenderError> seg_check_all(const AssembleJob& job, const SegPlan& p) {
  std::optional<std::string> extradata;
  for (std::size_t i = 0; i < p.segments.size(); ++i) {
    auto packets = seg_check(job, p, i);
    if (!packets) return std::unexpected(packets.error());
    if (auto fault = seg_misfit(p, i, *packets, extradata)) {
      seg_drop(job, p, i);
      return std::unexpected(seg_verify(job.output, *fault));
    }
  }
  return {};
}

// The segments joined by stream copy with the encoded sound; the metadata
// comes from the source.
std::expected<void, RenderError> seg_join(const AssembleJob& job, const SegPlan& p,
                                          const fs::path& list, const fs::path& temp) {
  auto joined = job.runner->run(
      vx_media::sidecar::Tool::Ffmpeg,
      {"-v",
       "error",
       "-xerror",
       "-f",
       "concat",
       "-safe",
       "0",
       "-i",
       list.string(),
       "-i",
       (job.work_dir / "sound.m4a").string(),
       "-i",
       job.source.path.string(),
       "-map",
       "0:v",
       "-map",
       "1:a",
       "-c:v",
       "copy",
       "-c:a",
       "copy",
       "-fps_mode",
       "passthrough",
       "-map_metadata",
       "2",
       "-movflags",
       "+faststart+use_metadata_tags",
       "-movie_timescale",
       "48000",
       "-video_track_timescale",
       std::to_string(p.tb_den),
       "-f",
       "mp4",
       temp.string()},
      seg_options("joining the preview's segments", job.source.path, job.cancel, 600));
  if (!joined) return std::unexpected(RenderError(joined.error()));
  return {};
}

video::OutputExpectation seg_joined_expectation(std::uint64_t frames, std::uint64_t audio_samples) {
  video::OutputExpectation expect;
  expect.audio_codec = "aac";
  expect.primaries = expect.transfer = expect.matrix = "bt709";
  expect.range = "tv";
  expect.pix_fmt = "yuv420p";
  expect.frames = frames;
  expect.audio_samples = audio_samples;
  expect.mp4_audio = true;
  return expect;
}

// Where the joined file's frame times leave the edit's, if they do.
std::optional<std::string> seg_times_fault(const SegPlan& p, const splice::Packets& read) {
  std::vector<std::int64_t> want;
  for (auto t : p.times) want.push_back(t - p.times[0]);
  const auto& got = read.pts;
  if (got == want && read.tb == std::pair<std::int64_t, std::int64_t>{1, p.tb_den})
    return std::nullopt;
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return fmt::format(
      "frame times differ from the edit's from frame {} ({} frames, {} "
      "expected)",
      at, got.size(), p.times.size());
}

// The joined file, frame time by frame time, read while its stream facts
// are probed: why it fails, if it does.
std::optional<std::string> seg_check_joined(const AssembleJob& job, const SegPlan& p,
                                            const fs::path& temp, std::uint64_t audio_samples) {
  std::expected<splice::Packets, std::string> frames_read = std::unexpected("");
  std::jthread query([&] { frames_read = splice::frame_query(*job.runner, temp); });
  auto probed =
      video::probe_verify(*job.runner, temp, seg_joined_expectation(p.times.size(), audio_samples));
  query.join();
  if (!frames_read) return frames_read.error();
  if (auto fault = seg_times_fault(p, *frames_read)) return fault;
  if (!probed) return probed.error();
  return std::nullopt;
}

}  // namespace

std::expected<Assembled, RenderError> assemble(const AssembleJob& job,
                                               const std::string& settings) {
  if (!job.source.video)
    return std::unexpected(
        RenderError(RenderError::File{job.source.path, "this file has no video"}));
  auto plan = seg_layout(job, settings);
  if (!plan) return std::unexpected(plan.error());
  SegPlan& p = *plan;
  if (auto m = seg_make_dir(job.segments_dir, "creating the segments folder"); !m)
    return std::unexpected(m.error());
  if (auto m = seg_make_dir(job.work_dir, "creating work dir"); !m)
    return std::unexpected(m.error());
  SegShared shared;
  SegProgress progress = seg_queue_missing(job, p, shared);

  Assembled result;
  result.keys = p.keys;
  result.frames = p.times.size();
  result.rendered_frames = progress.to_render;
  result.cached_frames = result.frames - progress.to_render;

  auto clock = Clock::now();
  auto audio48 = video::resample_48k(*job.runner, job.edited_audio, job.work_dir, p.rate,
                                     static_cast<std::int64_t>(job.audio_samples), job.source.path);
  if (!audio48) return std::unexpected(audio48.error());
  result.audio_ms = seg_ms(clock);

  clock = Clock::now();
  auto sound_error = seg_render_missing(job, p, shared, progress, audio48->first);
  result.segment_ms = seg_ms(clock);
  result.worker_ms = shared.worker_ms.load();
  if (sound_error) return std::unexpected(std::move(*sound_error));
  if (shared.error) return std::unexpected(std::move(*shared.error));
  if (job.progress) job.progress(0.8f);

  clock = Clock::now();
  if (auto checked = seg_check_all(job, p); !checked) return std::unexpected(checked.error());
  result.check_ms = seg_ms(clock);
  if (job.progress) job.progress(0.85f);

  auto list = seg_write_list(job, p, 0, p.segments.size(), "segments.ffconcat");
  if (!list) return std::unexpected(list.error());
  const fs::path temp = vx_core::files::temporary_beside(job.output);
  seg_remove(temp);
  clock = Clock::now();
  auto joined = seg_join(job, p, *list, temp);
  result.join_ms = seg_ms(clock);
  if (!joined) {
    seg_remove(temp);
    return std::unexpected(joined.error());
  }
  if (job.progress) job.progress(0.92f);

  clock = Clock::now();
  if (auto fault = seg_check_joined(job, p, temp, static_cast<std::uint64_t>(audio48->second))) {
    seg_remove(temp);
    return std::unexpected(seg_verify(job.output, *fault));
  }
  result.final_check_ms = seg_ms(clock);
  if (auto placed = output::finish_no_clobber(temp, job.output); !placed)
    return std::unexpected(seg_io("renaming the verified output", placed.error().code, job.output));
  if (job.progress) job.progress(1.0f);
  return result;
}

}  // namespace vx_render::segments
