#include "vx_looks/corner/compose.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "vx_core/background.hpp"
#include "vx_core/int128.hpp"
#include "vx_looks/corner/layer_pixels.hpp"
#include "vx_render/layers.hpp"
#include "vx_render/plate.hpp"

namespace vx_jobs::corner::compose {

namespace fs = std::filesystem;
namespace sc = vx_media::sidecar;
using layer::Mask;
using layer::MaskWindow;

namespace {

constexpr std::string_view kPlateEnd = ",format=bgra[plate]";
constexpr auto kDecodeLimit = std::chrono::hours(12);

// A queue between threads; a bound of 0 never makes a sender wait. Sends
// fail once every receiver is gone; receives end once every sender is gone
// and the queue is empty.
template <class T>
class ComposeChannel {
 public:
  ComposeChannel(std::size_t bound, int senders, int receivers)
      : bound_(bound), senders_(senders), receivers_(receivers) {}

  bool send(T value) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return receivers_ == 0 || bound_ == 0 || q_.size() < bound_; });
    if (receivers_ == 0) return false;
    q_.push_back(std::move(value));
    cv_.notify_all();
    return true;
  }
  // None when the queue is closed and empty, or `wait` passed without a
  // value (then `closed` stays false).
  std::optional<T> receive(std::chrono::milliseconds wait, bool& closed) {
    std::unique_lock lock(m_);
    closed = false;
    cv_.wait_for(lock, wait, [&] { return !q_.empty() || senders_ == 0; });
    if (q_.empty()) {
      closed = senders_ == 0;
      return std::nullopt;
    }
    T v = std::move(q_.front());
    q_.pop_front();
    cv_.notify_all();
    return v;
  }
  std::optional<T> receive() {
    bool closed = false;
    while (true) {
      auto v = receive(std::chrono::milliseconds(200), closed);
      if (v || closed) return v;
    }
  }
  void drop_sender() {
    std::lock_guard lock(m_);
    --senders_;
    cv_.notify_all();
  }
  void drop_receiver() {
    std::lock_guard lock(m_);
    if (--receivers_ == 0) q_.clear();
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<T> q_;
  std::size_t bound_;
  int senders_;
  int receivers_;
};

// A decoder's standard output, read in exact frames by the frame reader.
class DecoderPipe {
 public:
  explicit DecoderPipe(std::size_t bound) : bound_(bound) {}

  bool push(std::string_view bytes) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return closed_ || buffered_ < bound_; });
    if (closed_) return false;
    chunks_.emplace_back(bytes);
    buffered_ += bytes.size();
    cv_.notify_all();
    return true;
  }
  void end(std::optional<std::string> failure) {
    std::lock_guard lock(m_);
    ended_ = true;
    failure_ = std::move(failure);
    cv_.notify_all();
  }
  // Consumer gone: the decoder's next output ends its run.
  void close() {
    std::lock_guard lock(m_);
    closed_ = true;
    chunks_.clear();
    buffered_ = 0;
    cv_.notify_all();
  }
  bool read_exact(std::uint8_t* out, std::size_t n) {
    std::unique_lock lock(m_);
    while (n > 0) {
      cv_.wait(lock, [&] { return buffered_ > 0 || ended_ || closed_; });
      if (closed_ || buffered_ == 0) return false;
      auto& front = chunks_.front();
      const std::size_t take = std::min(n, front.size() - offset_);
      std::copy_n(front.data() + offset_, take, out);
      out += take;
      n -= take;
      offset_ += take;
      buffered_ -= take;
      if (offset_ == front.size()) {
        chunks_.pop_front();
        offset_ = 0;
      }
      cv_.notify_all();
    }
    return true;
  }
  // Why the decoder failed, when it did.
  std::optional<std::string> failure() {
    std::lock_guard lock(m_);
    return failure_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::string> chunks_;
  std::size_t offset_ = 0;
  std::size_t buffered_ = 0;
  std::size_t bound_;
  bool ended_ = false;
  bool closed_ = false;
  std::optional<std::string> failure_;
};

struct Decoder {
  explicit Decoder(std::size_t frame_bytes)
      : pipe(std::max<std::size_t>(frame_bytes * 3, 1 << 20)) {}
  DecoderPipe pipe;
  std::jthread thread;
};

// Runs one decoder through the media runner on a thread of its own, as
// background work when the caller is.
void start_decoder(Decoder& d, const sc::Sidecar& tools, std::vector<std::string> args,
                   fs::path input, const sc::CancelToken& stop, std::string prefix) {
  const bool background = vx_core::background::is_background();
  d.thread = std::jthread([&d, &tools, &stop, background, args = std::move(args),
                           input = std::move(input), prefix = std::move(prefix)] {
    if (background) vx_core::background::mark();
    sc::RunOptions options;
    options.stage = "drawing the speaker";
    options.path = input;
    options.cancel = &stop;
    options.timeout = kDecodeLimit;
    auto ran =
        tools.run_streaming(sc::Tool::Ffmpeg, args, options,
                            [&d](std::string_view bytes) -> std::expected<void, std::string> {
                              if (!d.pipe.push(bytes))
                                return std::unexpected(std::string("the drawing stopped"));
                              return {};
                            });
    // A decoder that failed explains a short read better than the count.
    std::optional<std::string> failed;
    if (!ran) failed = fmt::format("{}: {}", prefix, ran.error().message());
    d.pipe.end(std::move(failed));
  });
}

struct Job {
  std::vector<std::uint8_t> rgb;
  std::uint64_t frame = 0;
  MaskWindow masks;
  bool full = false;
};
using Result = std::pair<std::uint64_t, std::vector<std::uint8_t>>;

void to_rgb(const std::vector<std::uint8_t>& bgra, std::vector<std::uint8_t>& rgb) {
  rgb.resize(bgra.size() / 4 * 3);
  for (std::size_t p = 0, q = 0; p + 3 < bgra.size(); p += 4, q += 3) {
    rgb[q] = bgra[p + 2];
    rgb[q + 1] = bgra[p + 1];
    rgb[q + 2] = bgra[p];
  }
}

struct ReaderSetup {
  const std::vector<std::uint8_t>& shown;
  const std::vector<std::uint64_t>& shot;
  std::uint64_t lw, lh, width, height, m0, start, frames, end;
  Decoder& plate;
  Decoder& masks;
  Decoder* full_plate;
  bool full;
};

std::optional<std::string> read_frames(const ReaderSetup& s, ComposeChannel<Job>& jobs) {
  std::deque<std::shared_ptr<const Mask>> window;
  std::uint64_t first = s.m0;
  const std::size_t mask_bytes = s.lw * s.lh;
  auto read_mask = [&] {
    Mask m(mask_bytes);
    if (s.masks.pipe.read_exact(m.data(), m.size()))
      window.push_back(std::make_shared<const Mask>(std::move(m)));
  };
  auto short_read = [&](Decoder& d, std::uint64_t j) {
    if (auto e = d.pipe.failure()) return *e;
    return fmt::format("the speaker frames ended at {} of {}", j, s.frames);
  };
  if (s.m0 <= std::min(s.frames - 1, s.start + 2))
    for (std::uint64_t k = s.m0; k <= std::min(s.frames - 1, s.start + 2); ++k) read_mask();
  std::vector<std::uint8_t> bgra(s.lw * s.lh * 4);
  std::vector<std::uint8_t> full_bgra(s.full_plate ? s.width * s.height * 4 : 0);
  for (std::uint64_t j = s.start; j < s.end; ++j) {
    if (!s.plate.pipe.read_exact(bgra.data(), bgra.size())) return short_read(s.plate, j);
    Job job;
    job.frame = j;
    to_rgb(bgra, job.rgb);
    std::vector<std::uint8_t> full_rgb;
    if (s.full_plate) {
      if (!s.full_plate->pipe.read_exact(full_bgra.data(), full_bgra.size()))
        return short_read(*s.full_plate, j);
      to_rgb(full_bgra, full_rgb);
    }
    if (j + 3 < s.frames) read_mask();
    if (!s.shown[j]) {
      if (!s.full)
        job.rgb.clear();
      else if (s.full_plate)
        job.rgb = std::move(full_rgb);
      job.full = s.full;
    } else {
      for (std::uint64_t k = 0; k < 5; ++k) {
        if (j + k < 2) continue;
        const std::uint64_t h = j + k - 2;
        if (h >= s.frames || s.shot[h] != s.shot[j]) continue;
        if (h >= first && h - first < window.size()) job.masks[k] = window[h - first];
      }
      if (!job.masks[2]) {
        if (auto e = s.masks.pipe.failure()) return *e;
        return fmt::format("no mask for frame {}", j);
      }
    }
    if (!jobs.send(std::move(job))) return std::nullopt;
    while (first + 1 < j && !window.empty()) {
      window.pop_front();
      ++first;
    }
  }
  return std::nullopt;
}

struct WorkerSetup {
  const std::vector<layer::Xf>& xf;
  const std::vector<std::optional<layer::ShoulderLine>>& lines;
  const std::optional<transform::Place>& place;
  std::uint64_t width, height, lw, lh;
  layer::Side side;
};

std::vector<std::uint8_t> draw_frame(const WorkerSetup& s, Job& job) {
  if (job.rgb.empty()) return {};
  const std::size_t pixels = s.width * s.height;
  if (job.full) {
    std::vector<std::uint8_t> out(pixels * 4, 255);
    const std::size_t n = std::min(job.rgb.size() / 3, pixels);
    for (std::size_t p = 0; p < n; ++p) std::copy_n(job.rgb.data() + p * 3, 3, out.data() + p * 4);
    return out;
  }
  auto mask = layer::smooth(job.masks, s.lw, s.lh).mask;
  if (job.frame < s.lines.size() && s.lines[job.frame] && s.lw > 0 && s.lh > 0)
    layer::fade_below_shoulders(mask, s.lw, s.lh, *s.lines[job.frame]);
  const auto soft = layer::edge(job.rgb, mask, s.lw, s.lh);
  std::vector<std::uint8_t> out(pixels * 4, 0);
  const layer::Xf xf =
      s.xf.empty() ? layer::Xf{} : s.xf[std::min<std::size_t>(job.frame, s.xf.size() - 1)];
  const auto place = layer::placement_owned(xf, s.side, s.width, s.height, s.place);
  layer::draw_cutout(job.rgb, s.lw, s.lh, soft, place, out, s.width, s.height);
  layer::turn(out, s.width, s.height, place.angle, place.anchor_x, place.anchor_y);
  layer::add_shadow(out, s.width, s.height);
  return out;
}

}  // namespace

std::uint64_t layer_width(std::uint64_t width, std::uint64_t height) {
  if (width * 16 == height * 9) return width;
  return 2 * ((9 * height + 31) / 32);
}

std::vector<std::string> mask_args(const fs::path& masks, std::uint64_t start, std::uint64_t lw,
                                   std::uint64_t lh, std::int64_t num, std::int64_t den) {
  std::vector<std::string> args{"-nostdin", "-v", "error"};
  if (start >= 3 && num > 0)
    args.insert(args.end(), {"-ss", fmt::format("{:.6f}", (static_cast<double>(start - 2) - 0.5) *
                                                              static_cast<double>(den) /
                                                              static_cast<double>(num))});
  args.insert(args.end(),
              {"-i", masks.string(), "-vf", fmt::format("scale={}:{}:flags=area", lw, lh),
               "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "gray", "pipe:1"});
  return args;
}

std::expected<std::uint64_t, std::string> build(const Speaker& speaker, const Shown& shown,
                                                bool full, std::uint64_t start, std::uint64_t end,
                                                std::uint32_t width, std::uint32_t height,
                                                const vx_render::video::OutFrame& canvas,
                                                std::uint64_t threads, const Cancel& cancel,
                                                const Sink& sink) {
  const std::uint64_t W = width;
  const std::uint64_t H = height;
  const std::uint64_t lw = layer_width(W, H);
  const std::uint64_t lh = H;
  const std::string scale = lw == 1080 ? "" : fmt::format(",scale={}:{}:flags=area", lw, lh);
  const std::uint64_t frames = speaker.cut.frames;
  start = std::min(start, frames);
  end = std::min(end, frames);
  if (start >= end) return 0;
  const auto [num, den] = speaker.cut.fps;
  std::optional<std::vector<vx_render::video::ClipColor>> colours;
  if (!speaker.colours.empty()) colours = speaker.colours;
  auto plate = vx_render::video::plate_args(speaker.plan, speaker.media, speaker.crop_x, num, den,
                                            true, 2, std::pair{start, end}, std::nullopt,
                                            {std::nullopt, 1080, 1920}, colours);
  if (!plate) return std::unexpected(plate.error().message());
  for (auto& arg : plate->args)
    if (arg.size() >= 19 && arg.ends_with(kPlateEnd))
      arg = arg.substr(0, arg.size() - kPlateEnd.size()) + scale + std::string(kPlateEnd);
  std::optional<vx_render::video::PlateArgs> whole;
  if (full && W * 16 != H * 9) {
    auto made =
        vx_render::video::plate_args(speaker.plan, speaker.media, speaker.crop_x, num, den, true, 2,
                                     std::pair{start, end}, std::nullopt, canvas, colours);
    if (!made) return std::unexpected(made.error().message());
    whole = std::move(*made);
  }

  sc::CancelToken stop;
  Decoder plate_dec(lw * lh * 4);
  Decoder mask_dec(lw * lh);
  std::optional<Decoder> full_dec;
  const std::uint64_t m0 = start >= 3 ? start - 2 : 0;
  // Whatever ends the build, the decoders end with it.
  struct StopDecoders {
    sc::CancelToken& stop;
    std::vector<Decoder*> all;
    ~StopDecoders() {
      stop.cancel();
      for (auto* d : all) d->pipe.close();
    }
  } stop_decoders{stop, {&plate_dec, &mask_dec}};
  start_decoder(plate_dec, *speaker.tools, std::move(plate->args), speaker.media.path, stop,
                "decoding the speaker");
  if (whole) {
    full_dec.emplace(W * H * 4);
    stop_decoders.all.push_back(&*full_dec);
    start_decoder(*full_dec, *speaker.tools, std::move(whole->args), speaker.media.path, stop,
                  "decoding the speaker");
  }
  start_decoder(mask_dec, *speaker.tools, mask_args(speaker.masks, start, lw, lh, num, den),
                speaker.masks, stop, "reading the masks");

  const std::uint64_t n = std::max<std::uint64_t>(threads, 1);
  ComposeChannel<Job> jobs(2 * n, 1, static_cast<int>(n));
  ComposeChannel<Result> results(0, static_cast<int>(n), 1);
  std::vector<std::optional<layer::ShoulderLine>> lines;
  if (layer::HEAD_AND_SHOULDERS.load())
    lines = layer::shoulder_lines(speaker.cut.faces, speaker.geometry.takes);
  const WorkerSetup ws{speaker.geometry.xf,  lines, speaker.place, W, H, lw, lh,
                       speaker.geometry.side};
  std::vector<std::jthread> workers;
  for (std::uint64_t i = 0; i < n; ++i)
    workers.emplace_back([&] {
      while (auto job = jobs.receive()) {
        auto bytes = draw_frame(ws, *job);
        if (!results.send({job->frame, std::move(bytes)})) break;
      }
      jobs.drop_receiver();
      results.drop_sender();
    });

  std::vector<std::uint8_t> shown_at(frames, 0);
  std::vector<std::uint64_t> shot(frames, 0);
  const auto& takes = speaker.geometry.takes;
  for (std::uint64_t f = 0; f < frames; ++f) {
    shown_at[f] = shown(f) ? 1 : 0;
    shot[f] =
        static_cast<std::uint64_t>(std::upper_bound(takes.begin(), takes.end(), f) - takes.begin());
  }
  const ReaderSetup rs{shown_at,
                       shot,
                       lw,
                       lh,
                       W,
                       H,
                       m0,
                       start,
                       frames,
                       end,
                       plate_dec,
                       mask_dec,
                       full_dec ? &*full_dec : nullptr,
                       full};
  std::optional<std::string> reader_error;
  bool reader_panicked = false;
  std::jthread reader([&] {
    try {
      reader_error = read_frames(rs, jobs);
    } catch (...) {
      reader_panicked = true;
    }
    jobs.drop_sender();
  });

  const std::vector<std::uint8_t> blank(W * H * 4, 0);
  std::map<std::uint64_t, std::vector<std::uint8_t>> waiting;
  std::uint64_t next = start;
  std::optional<std::string> error;
  while (!error) {
    bool closed = false;
    auto got = results.receive(std::chrono::milliseconds(100), closed);
    if (closed) break;
    if (cancel && cancel()) {
      error = "cancelled";
      break;
    }
    if (!got) continue;
    waiting[got->first] = std::move(got->second);
    for (auto it = waiting.find(next); it != waiting.end(); it = waiting.find(next)) {
      const auto& bytes = it->second.empty() ? blank : it->second;
      if (auto failed = sink(
              next, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        error = std::move(failed);
        break;
      }
      waiting.erase(it);
      ++next;
    }
  }
  if (error) {
    stop.cancel();
    plate_dec.pipe.close();
    mask_dec.pipe.close();
    if (full_dec) full_dec->pipe.close();
  }
  results.drop_receiver();
  reader.join();
  workers.clear();
  // The decoders end once their pipes are closed or read to the end.
  plate_dec.pipe.close();
  mask_dec.pipe.close();
  if (full_dec) full_dec->pipe.close();
  if (error) return std::unexpected(std::move(*error));
  if (reader_panicked) return std::unexpected(std::string("the frame reader panicked"));
  if (reader_error) return std::unexpected(std::move(*reader_error));
  return next - start;
}

std::optional<std::string> FrameWriter::operator()(std::uint64_t frame, std::string_view bytes) {
  if (auto ec = input_.write_all(bytes))
    return fmt::format("encoding the preview: {}", ec.message());
  if (progress_) progress_(frame + 1, total_);
  return std::nullopt;
}

std::vector<std::string> encoder_args(std::uint32_t width, std::uint32_t height, std::int64_t num,
                                      std::int64_t den, bool prores, const fs::path& part) {
  std::vector<std::string> args{"-nostdin",
                                "-v",
                                "error",
                                "-f",
                                "rawvideo",
                                "-pix_fmt",
                                "rgba",
                                "-s",
                                fmt::format("{}x{}", width, height),
                                "-r",
                                fmt::format("{}/{}", num, den),
                                "-i",
                                "pipe:0"};
  if (prores) {
    const auto out = vx_render::layers::alpha_prores_output(part);
    args.insert(args.end(), out.begin(), out.end());
    return args;
  }
  args.insert(args.end(), {"-vf", "format=bgra", "-c:v", "hevc_videotoolbox", "-alpha_quality",
                           "0.9", "-b:v", "6M", "-tag:v", "hvc1", "-allow_sw", "1", "-movflags",
                           "+faststart", "-f", "mov", part.string()});
  return args;
}

std::uint64_t default_workers() {
  const unsigned p = std::thread::hardware_concurrency();
  const std::uint64_t n = p == 0 ? 4 : std::max<std::uint64_t>(p >= 2 ? p - 2 : 0, 2);
  return vx_core::background::threads(n);
}

std::optional<std::string> layer_video(const Speaker& speaker, const Shown& shown,
                                       std::uint32_t width, std::uint32_t height, bool prores,
                                       const fs::path& output, const sc::CancelToken* cancel,
                                       const Progress& progress) {
  fs::path part = output;
  part.replace_extension("mov.part");
  const auto [num, den] = speaker.cut.fps;
  std::optional<std::string> drawn;
  sc::RunOptions options;
  options.stage = "encoding the speaker layer";
  options.path = output;
  options.timeout = kDecodeLimit;
  options.stdin_writer = [&](sc::StdinWriter& input) -> std::optional<std::string> {
    FrameWriter writer(input, progress, speaker.cut.frames);
    auto built = build(
        speaker, shown, false, 0, speaker.cut.frames, width, height, {std::nullopt, 1080, 1920},
        default_workers(), [cancel] { return cancel && cancel->is_cancelled(); },
        [&](std::uint64_t frame, std::string_view bytes) { return writer(frame, bytes); });
    if (!built) drawn = built.error();
    return std::nullopt;
  };
  auto ran = speaker.tools->run_streaming(
      sc::Tool::Ffmpeg, encoder_args(width, height, num, den, prores, part), std::move(options),
      [](std::string_view) -> std::expected<void, std::string> { return {}; });
  std::error_code ec;
  if (!ran && ran.error().is<vx_media::MediaError::Spawn>() && !drawn)
    return fmt::format("starting the preview encoder: {}",
                       ran.error().get_if<vx_media::MediaError::Spawn>()->source.message());
  if (drawn) {
    fs::remove(part, ec);
    return drawn;
  }
  if (!ran) {
    fs::remove(part, ec);
    return std::string("the preview couldn't be encoded");
  }
  fs::rename(part, output, ec);
  if (ec) return ec.message();
  return std::nullopt;
}

}  // namespace vx_jobs::corner::compose
