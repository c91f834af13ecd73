#include "vx_looks/portrait_masks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <system_error>

#include "vx_core/digest.hpp"
#include "vx_core/files.hpp"
#include "vx_core/int128.hpp"
#include "vx_core/log.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_looks/explainer_style.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_looks/mask_video.hpp"
#include "vx_looks/portrait_frames.hpp"
#include "vx_vision/person.hpp"

namespace vx_jobs::portrait {

namespace fs = std::filesystem;
namespace sc = vx_media::sidecar;
using vx_core::schema::plan::EditPlan;
using mask_video::Frames;
using mask_video::gray_writer_args;

namespace {

constexpr double kPersonShare = 0.05;
constexpr double kFeather = 0.0038;
constexpr std::int64_t kSamplesPerSecond = 8;
// Making the masks decodes the whole edit: no short time limit, the cancel
// token stops it.
constexpr auto kMaskTimeout = std::chrono::hours(6);

fs::path portrait_dir(const analyze::Analysis& job) {
  return job.dir.path() / "portrait";
}

std::int64_t rate_num(const EditPlan& plan) {
  return std::max<std::int64_t>(plan.fps.get().num(), 1);
}
std::int64_t rate_den(const EditPlan& plan) {
  return std::max<std::int64_t>(plan.fps.get().den(), 1);
}

double coverage(const std::vector<std::uint8_t>& mask) {
  const auto count =
      std::count_if(mask.begin(), mask.end(), [](std::uint8_t v) { return v >= 128; });
  return static_cast<double>(count) / static_cast<double>(std::max<std::size_t>(mask.size(), 1));
}

// The edited picture at eight frames a second, upright and scaled to the
// masks' size, as raw BGRA frames: every keep in order, held on its last
// frame through the gaps after it (and the first keep on its first frame
// through any gap in front of it).
std::vector<std::string> edit_decoder_args(const analyze::Analysis& job, const EditPlan& plan,
                                           std::uint32_t width, std::uint32_t height,
                                           std::int64_t samples) {
  const double rate = std::max<std::uint32_t>(plan.source_rate.get(), 1);
  const auto starts = plan.output_starts();
  const std::int64_t total = plan.output_len();
  std::string graph;
  std::string joined;
  for (std::size_t k = 0; k < plan.keeps.size(); ++k) {
    const auto& keep = plan.keeps[k];
    const std::int64_t len = keep.a_out.value - keep.a_in.value;
    const std::int64_t next = k + 1 < plan.keeps.size() ? starts[k + 1] : total;
    std::string pad;
    if (k == 0 && starts[0] > 0)
      pad += fmt::format(",tpad=start_mode=clone:start_duration={}", starts[0] / rate);
    if (const std::int64_t after = next - starts[k] - len; after > 0)
      pad += fmt::format(",tpad=stop_mode=clone:stop_duration={}", after / rate);
    graph += fmt::format("[0:v:0]trim=start_pts={}:end_pts={},setpts=PTS-STARTPTS{}[k{}];",
                         keep.v_in_pts, keep.v_out_pts, pad, k);
    joined += fmt::format("[k{}]", k);
  }
  graph += fmt::format("{}concat=n={}:v=1:a=0[cat];[cat]fps={}/1,scale={}:{},format=bgra[out]",
                       joined, plan.keeps.size(), kSamplesPerSecond, width, height);
  return {"-nostdin", "-v",       "error", "-i",        job.media.path.string(), "-filter_complex",
          graph,      "-map",     "[out]", "-frames:v", std::to_string(samples), "-f",
          "rawvideo", "-pix_fmt", "bgra",  "pipe:1"};
}

sc::RunOptions run_options(std::string_view stage, const fs::path& path,
                           const sc::CancelToken* cancel) {
  sc::RunOptions o;
  o.stage = stage;
  o.path = path;
  o.cancel = cancel;
  o.timeout = kMaskTimeout;
  return o;
}

struct Samples {
  fs::path file;
  std::vector<double> coverage;
};

// Cuts the speaker out of the edited picture into the samples file.
std::expected<Samples, std::string> cut_samples(const sc::Sidecar& runner,
                                                const analyze::Analysis& job, const EditPlan& plan,
                                                std::uint32_t width, std::uint32_t height,
                                                std::int64_t count, const fs::path& file,
                                                const sc::CancelToken* cancel,
                                                const std::function<void(double)>& progress) {
  Samples out{file, {}};
  std::optional<std::string> failure;
  auto options = run_options("cutting out the speaker", file, cancel);
  options.stdin_writer = [&](sc::StdinWriter& writer) -> std::optional<std::string> {
    const auto cancelled = [cancel] { return cancel && cancel->is_cancelled(); };
    auto run = vx_vision::cutout::PersonRun::start(
        width, height, quality(), cancelled,
        [&](std::uint64_t,
            vx_vision::cutout::CutoutFrame frame) -> std::expected<void, std::string> {
          out.coverage.push_back(coverage(frame.mask));
          const std::string_view bytes(reinterpret_cast<const char*>(frame.mask.data()),
                                       frame.mask.size());
          if (auto e = writer.write_all(bytes))
            return std::unexpected("writing the masks: " + e.message());
          if (progress)
            progress(0.9 *
                     std::min(static_cast<double>(out.coverage.size()) / static_cast<double>(count),
                              1.0));
          return {};
        });
    if (!run) {
      failure = run.error().message();
      return failure;
    }
    Frames frames(std::size_t{width} * height * 4);
    auto decoded = runner.run_streaming(
        sc::Tool::Ffmpeg, edit_decoder_args(job, plan, width, height, count),
        run_options("decoding the edit for the person masks", job.media.path, cancel),
        [&](std::string_view chunk) {
          return frames.feed(chunk,
                             [&](std::string_view frame) -> std::expected<void, std::string> {
                               if (auto sent = (*run)->send(frame); !sent)
                                 return std::unexpected(sent.error().message());
                               return {};
                             });
        });
    auto finished = (*run)->finish();
    if (!finished)
      failure = finished.error().message();
    else if (!decoded)
      failure = decoded.error().message();
    return failure;
  };
  auto written = runner.run(sc::Tool::Ffmpeg, gray_writer_args(width, height, "8", 2, file),
                            std::move(options));
  if (failure) return std::unexpected(*failure);
  if (!written) {
    vx_core::log::emit(vx_core::log::Level::Warn, "vx_jobs::portrait",
                       "the person masks' writer failed", {{"error", written.error().message()}});
    return std::unexpected(std::string("the person masks weren't written"));
  }
  return out;
}

// Spreads the samples over every output frame (blending the two nearest,
// faded by the frame's weight) into the masks writer.
class FrameWriter {
 public:
  FrameWriter(const EditPlan& plan, const std::vector<double>& coverage,
              const std::vector<double>& weights, std::size_t frame_size, sc::StdinWriter& out)
      : step_(static_cast<double>(rate_den(plan)) / static_cast<double>(rate_num(plan)) *
              kSamplesPerSecond),
        coverage_(coverage),
        weights_(weights),
        white_(frame_size, '\xff'),
        out_(out) {}

  std::expected<void, std::string> take(std::string_view sample) {
    const std::int64_t g = next_sample_++;
    buffer_.emplace_back(sample);
    if (person(g)) last_person_ = std::string(sample);
    const std::int64_t n = static_cast<std::int64_t>(coverage_.size());
    const auto frames = static_cast<std::int64_t>(weights_.size());
    std::int64_t d = g + 1;
    while (written_ < frames) {
      const double t = std::min(static_cast<double>(written_) * step_, static_cast<double>(n - 1));
      d = static_cast<std::int64_t>(std::floor(t));
      const std::int64_t j = std::min(d + 1, n - 1);
      if (g < j) break;
      const double w = weights_[static_cast<std::size_t>(written_)];
      std::string frame = white_;
      if (w > 0) {
        const std::string& a = at(d);
        const std::string& b = at(j);
        const bool pa = person(d);
        const bool pb = person(j);
        std::string base = pa && pb               ? blend(a, b, t - static_cast<double>(d))
                           : pa                   ? a
                           : pb                   ? b
                           : last_person_.empty() ? white_
                                                  : last_person_;
        for (std::size_t i = 0; i < frame.size() && i < base.size(); ++i) {
          const double x = static_cast<unsigned char>(base[i]);
          frame[i] = static_cast<char>(std::clamp(std::round(255 - w * (255 - x)), 0.0, 255.0));
        }
      }
      if (auto e = out_.write_all(frame))
        return std::unexpected("writing the portrait masks: " + e.message());
      ++written_;
    }
    while (!buffer_.empty() && first_ < d) {
      buffer_.pop_front();
      ++first_;
    }
    return {};
  }
  std::int64_t written() const { return written_; }

 private:
  bool person(std::int64_t g) const {
    return g >= 0 && g < static_cast<std::int64_t>(coverage_.size()) &&
           coverage_[static_cast<std::size_t>(g)] >= kPersonShare;
  }
  const std::string& at(std::int64_t g) const {
    return buffer_[static_cast<std::size_t>(
        std::clamp<std::int64_t>(g - first_, 0, static_cast<std::int64_t>(buffer_.size()) - 1))];
  }
  static std::string blend(const std::string& a, const std::string& b, double f) {
    std::string out(std::min(a.size(), b.size()), '\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
      const double x = static_cast<unsigned char>(a[i]);
      const double y = static_cast<unsigned char>(b[i]);
      out[i] = static_cast<char>(std::min(std::round(x + f * (y - x)), 255.0));
    }
    return out;
  }

  double step_;
  const std::vector<double>& coverage_;
  const std::vector<double>& weights_;
  std::string white_;
  sc::StdinWriter& out_;
  std::deque<std::string> buffer_;
  std::int64_t first_ = 0;  // global index of the buffer's first sample
  std::int64_t next_sample_ = 0;
  std::int64_t written_ = 0;
  std::string last_person_;
};

}  // namespace

Setting setting(const analyze::Analysis& job) {
  if (auto s = saved(job.dir.user_stage("review"))) return *s;
  return Setting{explainer::load_style(job.dir).style == "portrait", kDefaultStrength};
}

std::string quality() {
  return "balanced";
}

std::pair<std::uint32_t, std::uint32_t> mask_size(std::uint32_t width, std::uint32_t height,
                                                  std::uint32_t rotation) {
  double w = width, h = height;
  if (rotation == 90 || rotation == 270) std::swap(w, h);
  const double s = std::max(std::min(w, h), 1.0);
  const double f = std::min(s, 540.0) / s;
  const auto even = [](double v) {
    return static_cast<std::uint32_t>(std::max(2.0, 2 * std::round(v / 2)));
  };
  return {even(f * w), even(f * h)};
}

std::int64_t output_frames(const EditPlan& plan) {
  const vx_core::i128 sr = std::max<std::uint32_t>(plan.source_rate.get(), 1);
  const vx_core::i128 num = rate_num(plan), den = rate_den(plan);
  const vx_core::i128 f =
      (2 * static_cast<vx_core::i128>(plan.output_len()) * num + sr * den) / (2 * sr * den);
  return f < 1 || f > std::numeric_limits<std::int64_t>::max() ? 1 : static_cast<std::int64_t>(f);
}

std::int64_t sample_count(const EditPlan& plan, std::int64_t frames) {
  const double n = std::ceil(static_cast<double>(frames) * static_cast<double>(rate_den(plan)) /
                             static_cast<double>(rate_num(plan)) * kSamplesPerSecond);
  return std::max<std::int64_t>(static_cast<std::int64_t>(n), 1);
}

std::optional<std::string> key(const analyze::Analysis& job, const EditPlan& plan) {
  if (!job.media.video) return std::nullopt;
  const auto& v = *job.media.video;
  const auto [w, h] = mask_size(v.width, v.height, static_cast<std::uint32_t>(v.rotation_deg));
  // The cut the masks follow: the edit, its frame rate and the masks' size.
  std::string cut = fmt::format("{}x{} {}/{} {}\n", w, h, plan.fps.get().num(),
                                plan.fps.get().den(), plan.source_rate.get());
  const auto starts = plan.output_starts();
  for (std::size_t k = 0; k < plan.keeps.size(); ++k) {
    const auto& keep = plan.keeps[k];
    cut += fmt::format("{} {} {} {} {}\n", keep.a_in.value, keep.a_out.value, keep.v_in_pts,
                       keep.v_out_pts, starts[k]);
  }
  cut += fmt::format("{}", plan.output_len());
  const std::string q = quality();
  return vx_core::digest::blake3_hex({"portrait-v3 8 ", q, "\n", cut}).substr(0, 24);
}

fs::path masks_path(const analyze::Analysis& job, const std::string& key) {
  return portrait_dir(job) / (key + ".mkv");
}

std::optional<std::pair<fs::path, Made>> ready(const analyze::Analysis& job, const EditPlan& plan) {
  auto k = key(job, plan);
  if (!k) return std::nullopt;
  auto made = ready(portrait_dir(job), *k);
  if (!made) return std::nullopt;
  return std::pair{masks_path(job, *k), *made};
}

std::vector<double> weights(const std::vector<bool>& flags) {
  std::vector<bool> on = flags;
  const std::size_t n = on.size();
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < n; ++i) {
    if (!on[i]) continue;
    if (last && i - *last - 1 >= 1 && i - *last - 1 <= 6)
      for (std::size_t k = *last + 1; k < i; ++k) on[k] = true;
    last = i;
  }
  for (std::size_t i = 0; i < n;) {
    if (!on[i]) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < n && on[end]) ++end;
    if (end - i < 8)
      for (std::size_t k = i; k < end; ++k) on[k] = false;
    i = end;
  }
  std::vector<int> up(n), down(n);
  int r = 8;
  for (std::size_t i = 0; i < n; ++i) up[i] = r = on[i] ? std::min(r + 1, 8) : 0;
  r = 8;
  for (std::size_t i = n; i-- > 0;) down[i] = r = on[i] ? std::min(r + 1, 8) : 0;
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = std::min(up[i], down[i]) * 0.125;
  return out;
}

std::expected<std::pair<fs::path, Made>, std::string> ensure(
    const sc::Sidecar& runner, const analyze::Analysis& job, const EditPlan& plan,
    const sc::CancelToken* cancel, const std::function<void(double)>& progress) {
  if (auto done = ready(job, plan)) return *done;
  const auto began = std::chrono::steady_clock::now();
  if (!job.media.video) return std::unexpected(std::string("this file has no picture"));
  const auto& v = *job.media.video;
  const auto [width, height] =
      mask_size(v.width, v.height, static_cast<std::uint32_t>(v.rotation_deg));
  const std::string k = *key(job, plan);
  const std::int64_t frames = output_frames(plan);
  const std::int64_t count = sample_count(plan, frames);
  const fs::path masks = masks_path(job, k);
  if (auto made = vx_core::files::create_folders(masks.parent_path()); !made)
    return std::unexpected(made.error().text());

  std::error_code ec;
  // Left by a run that stopped half-way; the writers never overwrite.
  const fs::path samples_file = portrait_dir(job) / (k + ".samples0.mkv.part");
  const fs::path part = portrait_dir(job) / (k + ".mkv.part");
  fs::remove(samples_file, ec);
  fs::remove(part, ec);
  auto samples =
      cut_samples(runner, job, plan, width, height, count, samples_file, cancel, progress);
  if (!samples) {
    fs::remove(samples_file, ec);
    return std::unexpected(samples.error());
  }
  if (samples->coverage.empty()) {
    fs::remove(samples_file, ec);
    return std::unexpected(std::string("the person masks weren't written"));
  }
  const auto& c = samples->coverage;
  const double frame_duration =
      static_cast<double>(rate_den(plan)) / static_cast<double>(rate_num(plan));
  const auto flags = person_frames(c, frame_duration, 0, static_cast<std::size_t>(frames));
  const auto w8 = weights(flags);
  const auto with_person =
      static_cast<std::size_t>(std::count_if(w8.begin(), w8.end(), [](double w) { return w > 0; }));

  std::optional<std::string> failure;
  std::int64_t written = 0;
  auto options = run_options("writing the portrait masks", part, cancel);
  options.stdin_writer = [&](sc::StdinWriter& out) -> std::optional<std::string> {
    FrameWriter writer(plan, c, w8, std::size_t{width} * height, out);
    Frames cut(std::size_t{width} * height);
    auto read = runner.run_streaming(
        sc::Tool::Ffmpeg,
        {"-nostdin", "-v", "error", "-i", samples_file.string(), "-f", "rawvideo", "-pix_fmt",
         "gray", "pipe:1"},
        run_options("reading the masks", samples_file, cancel), [&](std::string_view chunk) {
          return cut.feed(chunk, [&](std::string_view sample) {
            auto taken = writer.take(sample);
            if (progress)
              progress(0.9 + 0.1 * static_cast<double>(writer.written()) /
                                 static_cast<double>(std::max<std::int64_t>(frames, 1)));
            return taken;
          });
        });
    written = writer.written();
    if (!read) failure = "reading the masks: " + read.error().message();
    return failure;
  };
  auto wrote = runner.run(
      sc::Tool::Ffmpeg,
      gray_writer_args(width, height,
                       fmt::format("{}/{}", plan.fps.get().num(), plan.fps.get().den()), 4, part),
      std::move(options));
  fs::remove(samples_file, ec);
  if (cancel && cancel->is_cancelled()) {
    fs::remove(part, ec);
    return std::unexpected(std::string("cancelled"));
  }
  if (failure) {
    fs::remove(part, ec);
    return std::unexpected(*failure);
  }
  if (!wrote || written != frames) {
    fs::remove(part, ec);
    return std::unexpected(
        fmt::format("the portrait masks weren't written ({} of {} frames)", written, frames));
  }
  fs::rename(part, masks, ec);
  if (ec) return std::unexpected(ec.message());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const Made made{static_cast<std::size_t>(frames), with_person, seconds};
  if (auto saved_made = save_made(portrait_dir(job), k, made); !saved_made)
    return std::unexpected(saved_made.error());
  return std::pair{masks, made};
}

std::optional<vx_render::video::Portrait> for_render(const analyze::Analysis& job,
                                                     const EditPlan& plan) {
  const Setting s = setting(job);
  if (!s.on) return std::nullopt;
  auto masks = ready(job, plan);
  if (!masks) return std::nullopt;
  vx_render::video::Portrait out;
  out.mask = masks->first;
  out.blur = vx_render::video::Portrait::sigma_for(s.strength);
  out.edge = kFeather;
  const auto doc = layers::load(job.dir.user_stage("review"));
  if (auto track = doc.video_keyframes.find("portrait");
      track != doc.video_keyframes.end() && !track->second.keys.empty()) {
    const std::int64_t sr = std::max<std::uint32_t>(plan.source_rate.get(), 1);
    const vx_core::i128 last = static_cast<vx_core::i128>(plan.output_len()) * rate_num(plan) /
                               (static_cast<vx_core::i128>(rate_den(plan)) * sr);
    out.blur_keys = blur_steps(track->second, s.strength, rate_num(plan), rate_den(plan), sr, 0,
                               static_cast<std::int64_t>(last));
  }
  return out;
}

}  // namespace vx_jobs::portrait
