#include "vx_export/edited_preview_make.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "vx_core/log.hpp"
#include "vx_core/timing.hpp"
#include "vx_jobs/adapters.hpp"
#include "vx_pipeline/edited_preview.hpp"
#include "vx_export/export_audio.hpp"
#include "vx_render/driver.hpp"
#include "vx_render/request.hpp"
#include "vx_render/splice.hpp"
#include "vx_render/verify.hpp"

namespace vx_jobs::edited_preview {

namespace fs = std::filesystem;
using analyze::JobError;
using Clock = std::chrono::steady_clock;
using vx_render::transitions::Transition;

namespace {

constexpr std::string_view kStage = "preview";
constexpr std::string_view kTarget = "vx_jobs::edited_preview";

JobError failed(const analyze::Analysis& job, std::string message) {
  return JobError::Failed{job.media.path, std::move(message), kStage};
}

std::uint64_t ms_since(Clock::time_point start) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  return ms.count() < 0 ? 0 : static_cast<std::uint64_t>(ms.count());
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// Between two attempts the work folder starts empty again.
void empty_work(const fs::path& work) {
  remove_quietly(work);
  std::error_code ec;
  fs::create_directories(work, ec);
}

bool cancelled(const vx_media::sidecar::CancelToken* cancel) {
  return cancel && cancel->is_cancelled();
}

void timing_line(std::string_view step, Clock::time_point t0,
                 std::initializer_list<vx_core::log::Field> more = {}) {
  using vx_core::log::Field;
  if (!vx_core::log::enabled(vx_core::log::Level::Info, "timing")) return;
  std::vector<Field> fields{{"job", vx_core::timing::job()},
                            {"step", std::string(step)},
                            {"ms", std::to_string(ms_since(t0))}};
  fields.insert(fields.end(), more.begin(), more.end());
  vx_core::log::emit({vx_core::log::Level::Info, "timing", "step", fields});
}

// The finished preview: its record beside it, then the folder tidied.
fs::path finish(const fs::path& out, const Made& made) {
  (void)save_made(out, made);
  prune(out.parent_path(), out);
  return out;
}

struct Candidate {
  fs::path video;
  std::vector<Transition> transitions;
};

// Earlier previews of the same plan: the one without transitions first, then
// every preview whose record names the same base.
std::vector<Candidate> splice_candidates(const fs::path& folder, const std::string& base) {
  std::vector<Candidate> out;
  std::error_code ec;
  const fs::path plain = folder / fmt::format("edited_{}.mp4", base);
  if (fs::is_regular_file(plain, ec)) out.push_back({plain, {}});
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& entry = it->path();
    if (!entry.filename().string().starts_with("edited_") || entry.extension() != ".json") continue;
    const fs::path video = fs::path(entry).replace_extension("mp4");
    auto made = load_made(video);
    if (!made || made->base != base) continue;
    const bool known =
        std::any_of(out.begin(), out.end(), [&](const Candidate& c) { return c.video == video; });
    if (!known) out.push_back({video, std::move(made->transitions)});
  }
  return out;
}

std::uint64_t frame_count(const std::vector<vx_render::splice::Span>& spans) {
  std::uint64_t n = 0;
  for (const auto& [start, end] : spans) n += end > start ? end - start : 0;
  return n;
}

}  // namespace

std::string segment_salt(const analyze::Analysis& job,
                         const vx_core::schema::plan::EditPlan& plan) {
  // The portrait effect's masks are not made on this platform, so no
  // portrait part joins the salt.
  return fmt::format("r{} {} tonemap{}", 2, plan.media_blake3, hdr_source(job) ? 3 : 0);
}

std::expected<FinalAudio, JobError> final_audio(const vx_media::sidecar::Sidecar& tools,
                                                const analyze::Analysis& job,
                                                const vx_media::sidecar::CancelToken* cancel,
                                                const vx_core::schema::plan::EditPlan& plan,
                                                const vx_core::profile::Profile& profile,
                                                const fs::path& work) {
  const fs::path out = work / "final_audio.wav";
  export_::AudioInput input{&tools, job.media, plan, profile.audio, cancel, {}, {}};
  auto frames =
      export_::export_audio(input, out, export_::source_sample_format(tools, job.media), {}, {});
  if (!frames) return std::unexpected(failed(job, frames.error()));
  return FinalAudio{out, static_cast<std::uint64_t>(std::max<std::int64_t>(*frames, 0))};
}

std::expected<FromSegments, JobError> from_segments(const Request& r, const SegmentInputs& in) {
  FromSegments out;
  out.audio_ms = ms_since(in.audio_started);
  vx_render::segments::AssembleJob a;
  a.runner = r.tools;
  a.source = r.job->media;
  a.plan = *r.plan;
  a.frames = in.grid->pts;
  a.transitions = in.transitions;
  a.edited_audio = in.audio.path;
  a.audio_samples = in.audio.frames;
  a.segments_dir = in.preview_folder / "segments";
  a.output = in.output;
  a.work_dir = in.work;
  a.progress = adapters::segments_progress(r.progress);
  a.cancel = r.cancel;
  a.playhead = r.playhead;
  a.ready = r.observer;
  auto assembled = vx_render::segments::assemble(a, segment_salt(*r.job, *r.plan));
  if (!assembled) return std::unexpected(failed(*r.job, assembled.error().message()));
  out.assembled = std::move(*assembled);
  return out;
}

std::expected<fs::path, JobError> ensure_at(const Request& r) {
  const analyze::Analysis& job = *r.job;
  const auto& plan = *r.plan;
  const std::string key = key_for(job, plan, *r.profile, "");
  const fs::path out = path(job, key);
  const auto drawn = transitions(job, plan);
  std::error_code ec;
  if (fs::is_regular_file(out, ec)) return out;
  if (!job.media.video) return std::unexpected(failed(job, "this file has no picture to preview"));
  if (plan.keeps.empty()) return std::unexpected(failed(job, "the plan keeps nothing"));

  const fs::path folder = out.parent_path();
  const fs::path work = folder / fmt::format("edited_{}.work", key);
  if (fs::create_directories(work, ec); ec)
    return std::unexpected(
        JobError::Io{work, kStage, "creating the edited preview's work dir", ec});
  const std::string base = base_key(job, plan, *r.profile, "");
  Made made{base, drawn, {}};
  const auto t0 = Clock::now();

  // Cached segments first.
  if (auto grid = plan::video_frames(job); grid && *grid) {
    const auto audio_started = Clock::now();
    auto audio = final_audio(*r.tools, job, r.cancel, plan, *r.profile, work);
    std::expected<FromSegments, JobError> joined =
        std::unexpected(audio ? failed(job, "no final audio") : audio.error());
    if (audio)
      joined = from_segments(r, {&**grid, drawn, *audio, audio_started, folder, out, work});
    if (joined) {
      remove_quietly(work);
      remove_quietly(vx_render::segments::partial_path(out));
      made.segments = joined->assembled.keys;
      const auto& a = joined->assembled;
      timing_line("edited preview: from segments", t0,
                  {{"rendered", std::to_string(a.rendered_frames)},
                   {"reused", std::to_string(a.cached_frames)},
                   {"audio_ms", std::to_string(joined->audio_ms)},
                   {"render_ms", std::to_string(a.worker_ms)},
                   {"segments_ms", std::to_string(a.segment_ms)},
                   {"check_ms", std::to_string(a.check_ms)},
                   {"sound_ms", std::to_string(a.audio_ms)},
                   {"join_ms", std::to_string(a.join_ms)},
                   {"verify_ms", std::to_string(a.final_check_ms)},
                   {"segments", std::to_string(made.segments.size())}});
      return finish(out, made);
    }
    if (cancelled(r.cancel)) {
      remove_quietly(work);
      remove_quietly(vx_render::segments::partial_path(out));
      return std::unexpected(failed(job, "cancelled"));
    }
    vx_core::log::emit(vx_core::log::Level::Warn, kTarget,
                       "edited preview: the segments didn't join; splicing or rendering it in full",
                       {{"error", joined.error().message()}});
    empty_work(work);
  }

  // An earlier preview of the same plan with other transitions.
  if (auto grid = plan::video_frames(job); grid && *grid) {
    const auto& frames = (*grid)->pts;
    std::optional<std::pair<Candidate, std::vector<vx_render::splice::Span>>> best;
    for (auto& c : splice_candidates(folder, base)) {
      auto spans = vx_render::splice::changed_frames(plan, frames, c.transitions, drawn);
      if (!best || frame_count(spans) < frame_count(best->second))
        best.emplace(std::move(c), std::move(spans));
    }
    const double expected = static_cast<double>(
        std::max<std::uint64_t>(vx_render::video::expected_frames(plan, frames), 1));
    if (best && !best->second.empty() &&
        static_cast<double>(frame_count(best->second)) / expected <= 0.3) {
      vx_render::splice::SpliceArgs s;
      s.runner = r.tools;
      s.media = job.media;
      s.plan = plan;
      s.frames = frames;
      s.transitions = drawn;
      s.base = best->first.video;
      s.spans = best->second;
      s.output = out;
      s.work = work;
      s.progress = adapters::splice_progress(r.progress);
      s.cancel = r.cancel;
      auto spliced = vx_render::splice::splice(s);
      if (spliced) {
        vx_core::log::emit(vx_core::log::Level::Info, kTarget,
                           "edited preview: spliced the changed frames",
                           {{"job", job.media.path.string()},
                            {"rendered", std::to_string(spliced->rendered)},
                            {"frames", std::to_string(spliced->frames)}});
        remove_quietly(work);
        made.segments.clear();
        timing_line("edited preview: spliced", t0);
        return finish(out, made);
      }
      if (cancelled(r.cancel)) {
        remove_quietly(work);
        return std::unexpected(failed(job, spliced.error().message()));
      }
      vx_core::log::emit(vx_core::log::Level::Warn, kTarget,
                         "edited preview: the splice didn't work; rendering it in full",
                         {{"error", spliced.error().message()}});
      empty_work(work);
    }
  }

  // The whole edit.
  if (r.progress) r.progress(0.01f);
  auto audio = final_audio(*r.tools, job, r.cancel, plan, *r.profile, work);
  if (!audio) {
    remove_quietly(work);
    return std::unexpected(audio.error());
  }
  const auto format = export_::source_sample_format(*r.tools, job.media);
  if (r.progress) r.progress(0.08f);
  auto grid = plan::video_frames(job);
  if (!grid) {
    remove_quietly(work);
    return std::unexpected(grid.error());
  }
  vx_render::video::RenderRequest q;
  q.transitions = drawn;
  if (*grid) q.frame_pts = (**grid).pts;
  q.audio = audio->path;
  q.audio_codec = std::string(export_::pcm_codec(format));
  q.audio_samples = static_cast<std::int64_t>(audio->frames);
  q.output = out;
  q.work_dir = work;
  q.progress = adapters::full_render_progress(r.progress);
  q.cancel = r.cancel;
  q.sidecar = r.tools;
  q.media = job.media;
  q.plan = plan;
  q.choice = vx_render::video::pack_choice({0, false, vx_render::video::RenderKind::Preview});
  q.frame = {std::nullopt, 1080, 1920};
  auto rendered = vx_render::video::render(q);
  remove_quietly(work);
  if (!rendered) return std::unexpected(failed(job, rendered.error().message()));
  made.segments.clear();
  timing_line("edited preview: full render", t0);
  return finish(out, made);
}

}  // namespace vx_jobs::edited_preview
