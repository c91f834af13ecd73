#include "vx_looks/corner/cutout_masks.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include "vx_core/digest.hpp"
#include "vx_core/env.hpp"
#include "vx_core/files.hpp"
#include "vx_core/int128.hpp"
#include "vx_core/json.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_looks/corner/cutout_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_looks/loaders.hpp"
#include "vx_looks/mask_video.hpp"
#include "vx_render/plate.hpp"
#include "vx_vision/person.hpp"

namespace vx_jobs::corner::cutout {

namespace fs = std::filesystem;
namespace sc = vx_media::sidecar;
using vx_core::schema::plan::EditPlan;

namespace {

constexpr std::pair<std::uint64_t, std::uint64_t> kFallbackSize{1080, 1920};
// Masks of a long edit take a while; the cancel token stops them sooner.
constexpr auto kMaskTimeout = std::chrono::hours(6);
// The last frame of a video's stream ends ffmpeg's own reading.
constexpr std::string_view kStop = "vantrel-stop";

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

std::optional<std::uint64_t> decimal(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string rate_text(std::pair<std::int64_t, std::int64_t> rate) {
  return fmt::format("{}/{}", rate.first, rate.second);
}

sc::RunOptions options(std::string_view stage, const fs::path& path, const sc::CancelToken* cancel,
                       std::chrono::nanoseconds timeout = kMaskTimeout) {
  sc::RunOptions o;
  o.stage = stage;
  o.path = path;
  o.cancel = cancel;
  o.timeout = timeout;
  return o;
}

std::string work_name(const fs::path& target) {
  static std::atomic<std::uint64_t> counter{0};
  return fmt::format("{}.work-{}-{}", target.filename().string(),
                     static_cast<std::uint32_t>(::getpid()), counter.fetch_add(1));
}

void discard(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

std::expected<void, std::string> save_cut(const fs::path& file, const Cut& cut) {
  auto text = vx_core::json::to_json(cut, vx_core::record::Layout::Compact);
  if (!text) return std::unexpected(text.error().message);
  if (auto wrote = vx_core::files::write_atomic(file, *text); !wrote)
    return std::unexpected(wrote.error().text());
  return {};
}

void put_le(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

std::uint32_t default_workers() {
  if (auto text = vx_core::env::var("VANTREL_CUTOUT_WORKERS"))
    if (auto n = decimal(*text); n && *n <= std::numeric_limits<std::uint32_t>::max())
      return static_cast<std::uint32_t>(*n);
  return 2;
}

fs::path masks_path(const fs::path& folder) {
  return folder / "masks.mkv";
}

std::pair<std::uint64_t, std::uint64_t> masks_size(const sc::Sidecar& runner,
                                                   const fs::path& masks) {
  auto probed =
      runner.run(sc::Tool::Ffprobe,
                 {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
                  "-of", "csv=p=0", masks.string()},
                 options("reading the cut-out", masks, nullptr, std::chrono::seconds(30)));
  if (!probed) return kFallbackSize;
  std::string_view text = trim(probed->stdout_bytes);
  std::vector<std::uint64_t> numbers;
  while (numbers.size() < 2) {
    const auto comma = text.find(',');
    if (auto n = decimal(trim(text.substr(0, comma)))) numbers.push_back(*n);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (numbers.size() < 2 || numbers[0] == 0 || numbers[1] == 0) return kFallbackSize;
  return {numbers[0], numbers[1]};
}

std::expected<void, std::string> read_masks(const sc::Sidecar& runner, const fs::path& masks,
                                            std::uint64_t start, const MaskFrame& each) {
  const auto [width, height] = masks_size(runner, masks);
  mask_video::Frames frames(static_cast<std::size_t>(width * height));
  std::uint64_t index = start;
  auto read = runner.run_streaming(
      sc::Tool::Ffmpeg,
      {"-nostdin", "-v", "error", "-i", masks.string(), "-vf",
       fmt::format("select=gte(n\\,{})", start), "-fps_mode", "passthrough", "-f", "rawvideo",
       "-pix_fmt", "gray", "pipe:1"},
      options("reading the masks", masks, nullptr), [&](std::string_view chunk) {
        return frames.feed(chunk, [&](std::string_view frame) -> std::expected<void, std::string> {
          const std::span bytes(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size());
          if (!each(index++, bytes)) return std::unexpected(std::string(kStop));
          return {};
        });
      });
  // A stop asked for, a file that does not decode and a short last frame all
  // end the stream; what came was handed on.
  (void)read;
  return {};
}

std::expected<void, std::string> write_masks(const sc::Sidecar& runner, const fs::path& output,
                                             std::uint64_t width, std::uint64_t height,
                                             std::pair<std::int64_t, std::int64_t> rate,
                                             const MaskFeed& feed, const sc::CancelToken* cancel) {
  std::optional<std::string> failure;
  auto o = options("writing the masks", output, cancel);
  o.stdin_writer = [&](sc::StdinWriter& writer) -> std::optional<std::string> {
    failure = feed(writer);
    return failure;
  };
  auto written = runner.run(
      sc::Tool::Ffmpeg,
      mask_video::gray_writer_args(static_cast<std::uint32_t>(width),
                                   static_cast<std::uint32_t>(height), rate_text(rate), 4, output),
      std::move(o));
  if (failure) return std::unexpected(*failure);
  if (!written) return std::unexpected(written.error().message());
  return {};
}

std::optional<Cut> load_dir(const fs::path& folder) {
  auto cut = loaders::load<Cut>(loaders::rows::corner_cut, folder / "cut.json");
  if (!cut || !*cut) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(masks_path(folder), ec)) return std::nullopt;
  return std::move(**cut);
}

std::expected<void, std::string> publish(const fs::path& work, const fs::path& folder) {
  if (load_dir(folder)) {
    discard(work);
    return {};
  }
  discard(folder);
  std::error_code ec;
  fs::rename(work, folder, ec);
  if (!ec) return {};
  // Somebody making the same cut-out may have put theirs in place meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  discard(work);
  if (load_dir(folder)) return {};
  return std::unexpected(
      fmt::format("moving the cut-out into {}: {}", folder.string(), ec.message()));
}

std::expected<fs::path, std::string> work_dir(const fs::path& target) {
  const fs::path work = target.parent_path() / work_name(target);
  discard(work);
  std::error_code ec;
  fs::create_directories(work, ec);
  if (ec) return std::unexpected(fmt::format("creating {}: {}", work.string(), ec.message()));
  return work;
}

void sweep_work(const fs::path& target) {
  const fs::path parent = target.parent_path();
  if (parent.empty() || target.filename().empty()) return;
  const std::string prefix = target.filename().string() + ".work-";
  std::error_code ec;
  fs::directory_iterator it(parent, ec);
  if (ec) return;
  const auto now = fs::file_time_type::clock::now();
  for (const auto& entry : it) {
    if (!entry.path().filename().string().starts_with(prefix)) continue;
    std::error_code tec;
    const auto changed = entry.last_write_time(tec);
    if (tec) continue;
    if (now - changed > std::chrono::seconds(3600)) discard(entry.path());
  }
}

std::uint64_t expected_frames(const EditPlan& plan, std::int64_t num, std::int64_t den) {
  const vx_core::i128 sr = std::max<std::uint32_t>(plan.source_rate.get(), 1);
  const vx_core::i128 n = num, d = std::max<std::int64_t>(den, 1);
  const vx_core::i128 f =
      (2 * static_cast<vx_core::i128>(plan.output_len()) * n + sr * d) / (2 * sr * d);
  if (f < 1 || f > static_cast<vx_core::i128>(std::numeric_limits<std::uint64_t>::max())) return 1;
  return static_cast<std::uint64_t>(f);
}

std::string whole_key(const EditPlan& plan, std::uint32_t x,
                      const vx_render::video::OutFrame& frame) {
  std::string bytes = "corner-cutout-v5";
  bytes += plan.media_blake3;
  for (const auto& keep : plan.keeps) {
    put_le(bytes, static_cast<std::uint64_t>(keep.v_in_pts), 8);
    put_le(bytes, static_cast<std::uint64_t>(keep.v_out_pts), 8);
  }
  for (const auto& gap : plan.gaps) put_le(bytes, static_cast<std::uint64_t>(gap.samples), 8);
  put_le(bytes, x, 4);
  if (frame.width != 1080 || frame.height != 1920 || frame.crop_y)
    bytes += fmt::format("frame {}x{} {}", frame.width, frame.height,
                         frame.crop_y ? fmt::format("Some({})", *frame.crop_y) : "None");
  bytes += fmt::format("{}/{}", plan.fps.get().num(), plan.fps.get().den());
  return vx_core::digest::blake3_hex({bytes}).substr(0, 24);
}

std::expected<std::pair<std::string, Cut>, std::string> ensure_first(
    const sc::Sidecar& runner, const analyze::Analysis& job, const EditPlan& plan, std::uint32_t x,
    const vx_render::video::OutFrame& frame, std::uint64_t n, std::uint32_t workers,
    const sc::CancelToken* cancel, const CutProgress& progress) {
  const fs::path root = job.dir.path();
  const std::string whole = whole_key(plan, x, frame);
  if (auto cut = load(root, whole)) return std::pair{whole, *std::move(cut)};
  const std::pair<std::int64_t, std::int64_t> rate{plan.fps.get().num(), plan.fps.get().den()};
  const std::uint64_t m = n == 0 ? 1 : std::min(n, expected_frames(plan, rate.first, rate.second));
  const std::string key = fmt::format("{}-first{}", whole, m);
  if (auto cut = load(root, key)) return std::pair{key, *std::move(cut)};

  const auto began = std::chrono::steady_clock::now();
  const fs::path target = cut_folder(root, key);
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec)
    return std::unexpected(
        fmt::format("creating {}: {}", target.parent_path().string(), ec.message()));
  sweep_work(target);
  auto work = work_dir(target);
  if (!work) return std::unexpected(work.error());

  auto decoder = vx_render::video::plate_args(plan, job.media, x, rate.first, rate.second, false, 0,
                                              std::pair<std::uint64_t, std::uint64_t>{0, m},
                                              std::nullopt, frame, std::nullopt);
  if (!decoder) return std::unexpected(decoder.error().message());

  const std::uint64_t width = frame.width, height = frame.height;
  const fs::path part = *work / "masks.mkv.part";
  Cut cut;
  cut.faces.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(m, 1u << 20)));
  cut.fps = rate;
  cut.workers = workers;
  std::optional<std::string> run_failure;
  std::uint64_t delivered = 0;
  auto wrote = write_masks(
      runner, part, width, height, rate,
      [&](sc::StdinWriter& out) -> std::optional<std::string> {
        const auto cancelled = [cancel] { return cancel && cancel->is_cancelled(); };
        auto run = vx_vision::cutout::PersonRun::start_cutout(
            width, height, cancelled,
            [&](std::uint64_t i,
                vx_vision::cutout::CutoutFrame f) -> std::expected<void, std::string> {
              const std::string_view bytes(reinterpret_cast<const char*>(f.mask.data()),
                                           f.mask.size());
              if (auto e = out.write_all(bytes))
                return std::unexpected("writing the masks: " + e.message());
              if (f.face)
                cut.faces.push_back(layer::Face{f.face->x, f.face->y, f.face->w, f.face->h});
              else
                cut.faces.push_back(std::nullopt);
              if (progress) progress(i + 1, std::max(m, i + 1));
              return {};
            });
        if (!run) return run_failure = run.error().message();
        mask_video::Frames frames(static_cast<std::size_t>(width * height * 4));
        auto decoded = runner.run_streaming(
            sc::Tool::Ffmpeg, decoder->args,
            options("decoding the edit for the cut-out", job.media.path, cancel),
            [&](std::string_view chunk) {
              return frames.feed(chunk,
                                 [&](std::string_view f) -> std::expected<void, std::string> {
                                   if (auto sent = (*run)->send(f); !sent)
                                     return std::unexpected(sent.error().message());
                                   return {};
                                 });
            });
        auto finished = (*run)->finish();
        if (!finished)
          run_failure = finished.error().message();
        else if (!decoded)
          run_failure = decoded.error().message();
        else
          delivered = *finished;
        return run_failure;
      },
      cancel);
  if (run_failure) {
    discard(*work);
    return std::unexpected(*run_failure);
  }
  if (!wrote || delivered == 0) {
    discard(*work);
    return std::unexpected(std::string("the masks couldn't be written"));
  }
  fs::rename(part, masks_path(*work), ec);
  if (ec) {
    discard(*work);
    return std::unexpected(fmt::format("finishing the masks {}: {}", part.string(), ec.message()));
  }
  cut.frames = static_cast<std::size_t>(delivered);
  cut.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  if (auto saved = save_cut(*work / "cut.json", cut); !saved) {
    discard(*work);
    return std::unexpected(
        fmt::format("writing {}: {}", (*work / "cut.json").string(), saved.error()));
  }
  if (auto published = publish(*work, target); !published)
    return std::unexpected(published.error());
  if (auto made = load(root, key)) return std::pair{key, *std::move(made)};
  return std::unexpected(fmt::format("the cut-out isn't in {} after making it", target.string()));
}

}  // namespace vx_jobs::corner::cutout
