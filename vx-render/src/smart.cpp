#include "vx_render/smart.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "vx_core/files.hpp"
#include "vx_core/rational.hpp"
#include "vx_core/schema/media.hpp"
#include "vx_media/index.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/output.hpp"
#include "vx_render/request.hpp"
#include "vx_render/verify.hpp"

namespace vx_render::smart {
namespace fs = std::filesystem;
using vx_media::sidecar::Tool;

namespace {

struct Codec {
  bool hevc = false;
  std::string bsf, encoder, format;
};

std::expected<std::string, std::string> smart_read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("{}: {}", p.string(), std::strerror(errno)));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

vx_media::sidecar::RunOptions smart_options(std::string_view stage, const fs::path& path,
                                            const vx_media::sidecar::CancelToken* cancel) {
  vx_media::sidecar::RunOptions o;
  o.stage = stage;
  o.path = path;
  o.cancel = cancel;
  o.timeout = std::chrono::seconds(86400);
  return o;
}

std::expected<void, std::string> run_step(const video::RenderRequest& job,
                                          const std::vector<std::string>& args,
                                          std::string_view step) {
  auto r =
      job.sidecar->run(Tool::Ffmpeg, args, smart_options("rendering", job.media.path, job.cancel));
  if (!r) return std::unexpected(fmt::format("{}: {}", step, r.error().message()));
  return {};
}

std::expected<std::vector<std::string>, std::string> frame_md5s(
    const vx_media::sidecar::Sidecar& tools, const fs::path& path) {
  auto r = tools.run(Tool::Ffmpeg,
                     {"-v", "error", "-i", path.string(), "-map", "0:v:0", "-f", "framemd5", "-"},
                     smart_options("verifying", path, nullptr));
  if (!r) return std::unexpected(r.error().message());
  return frame_hashes(r->stdout_bytes);
}

std::vector<std::string> colour_args(const video::VideoInfo& v) {
  std::vector<std::string> a;
  const auto& c = v.color;
  for (const auto& [key, value] :
       {std::pair{"-color_primaries", &c.primaries}, std::pair{"-color_trc", &c.transfer},
        std::pair{"-colorspace", &c.matrix}, std::pair{"-color_range", &c.range}})
    if (*value) a.insert(a.end(), {key, **value});
  return a;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

std::expected<bool, std::string> pixel_depth(const std::string& f) {
  const bool ok =
      (f.size() >= 6 && f.starts_with("yuv420")) || (f.size() >= 7 && f.starts_with("yuvj420"));
  if (!ok || f.find("12") != std::string::npos)
    return std::unexpected(f + " can't be matched by the hardware encoder");
  return f.find("10") != std::string::npos;
}

std::string encode_profile(bool hevc, const std::optional<std::string>& profile, bool ten_bit) {
  if (hevc) return ten_bit ? "main10" : "main";
  if (profile == "Main") return "main";
  if (profile == "Baseline" || profile == "Constrained Baseline") return "baseline";
  return "high";
}

std::vector<SmartPiece> plan_pieces(const std::vector<vx_core::schema::plan::Keep>& keeps,
                                    const std::vector<std::int64_t>& t,
                                    const std::vector<bool>& keys) {
  const std::uint64_t n = t.size();
  std::vector<SmartPiece> out;
  for (const auto& k : keeps) {
    const std::uint64_t f = std::lower_bound(t.begin(), t.end(), k.v_in_pts) - t.begin();
    const std::uint64_t e = std::lower_bound(t.begin(), t.end(), k.v_out_pts) - t.begin();
    if (e <= f) continue;
    std::optional<std::uint64_t> h;
    for (auto i = f; i < e; ++i)
      if (keys[i]) {
        h = i;
        break;
      }
    std::optional<std::uint64_t> p;
    if (h)
      for (auto i = e; i > *h; --i)
        if (i == n || keys[i]) {
          p = i;
          break;
        }
    if (!h || !p) {
      out.push_back({false, f, e});
      continue;
    }
    if (f < *h) out.push_back({false, f, *h});
    out.push_back({true, *h, *p});
    if (*p < e) out.push_back({false, *p, e});
  }
  return out;
}

std::vector<std::string> param_sets(std::string_view b, bool hevc) {
  std::vector<std::size_t> starts;  // just behind each start code
  if (b.size() >= 3)
    for (std::size_t i = 0; i + 2 < b.size();) {
      if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) {
        starts.push_back(i + 3);
        i += 3;
      } else {
        ++i;
      }
    }
  std::set<std::string> units;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t from = starts[k];
    std::size_t to = k + 1 < starts.size() ? starts[k + 1] - 3 : b.size();
    while (to > from && b[to - 1] == 0) --to;
    if (to <= from) continue;
    const auto head = static_cast<unsigned char>(b[from]);
    const int type = hevc ? (head >> 1) & 0x3F : head & 0x1F;
    const bool wanted = hevc ? (type >= 32 && type <= 34) : (type == 7 || type == 8);
    if (wanted) units.emplace(b.substr(from, to - from));
  }
  return {units.begin(), units.end()};
}

std::vector<std::string> frame_hashes(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with('#')) continue;
    if (const auto comma = line.rfind(','); comma != std::string_view::npos)
      line = line.substr(comma + 1);
    while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
    out.emplace_back(line);
  }
  return out;
}

std::expected<void, std::string> check_copied(
    const std::vector<std::string>& source, const std::vector<std::string>& output,
    const std::vector<std::pair<std::uint64_t, std::uint64_t>>& copied) {
  std::size_t differ = 0;
  for (const auto& [o, s] : copied)
    if (o >= output.size() || s >= source.size() || output[o] != source[s]) ++differ;
  if (differ)
    return std::unexpected(fmt::format("framemd5: {} of {} copied frames differ from the source",
                                       differ, copied.size()));
  return {};
}

std::int64_t end_pts(const std::vector<std::int64_t>& t, std::uint64_t i) {
  if (i < t.size()) return t[i];
  const std::int64_t last = t.back();
  const std::int64_t step = t.size() > 1 ? last - t[t.size() - 2] : 1;
  return last + std::max<std::int64_t>(step, 1);
}

fs::path gop_path(const fs::path& folder, std::string_view ext, std::uint64_t segment) {
  return folder / fmt::format("g{:06}.{}", segment, ext);
}

namespace {

// What smart render refuses to make, in plain words; otherwise whether the
// source is 10-bit.
std::expected<bool, std::string> smart_fits(const video::RenderRequest& job,
                                            const vx_media::index::FrameIndex& index) {
  if (!job.media.video) return std::unexpected("no video");
  const auto& v = *job.media.video;
  if (v.codec != "h264" && v.codec != "hevc")
    return std::unexpected("smart render copies H.264/HEVC only; this source is " + v.codec);
  if (v.hdr == vx_core::schema::media::Hdr::DolbyVision)
    return std::unexpected("Dolby Vision: re-encoded GOPs would lose the RPU metadata");
  if (job.motion)
    return std::unexpected("the edit has zooms (Motion), which smart render doesn't make");
  if (!job.plan.gaps.empty())
    return std::unexpected("the edit has gaps (black frames), which smart render doesn't make");
  if (v.is_vfr)
    return std::unexpected(
        "variable frame rate: the joined stream can't carry the original timing");
  auto depth = pixel_depth(v.pix_fmt.value_or(""));
  if (!depth) return std::unexpected(depth.error());
  if (!v.avg_frame_rate) return std::unexpected("no frame rate");
  const auto& t = index.pts();
  if (t.empty() || index.key().size() != t.size()) return std::unexpected("no keyframe index");
  return *depth;
}

// The source frames where the copied pieces begin and end, so that every
// copied piece stands in GOP files of its own: ascending, each once.
std::vector<std::uint64_t> smart_cut_points(const std::vector<SmartPiece>& pieces,
                                            std::uint64_t n) {
  std::vector<std::uint64_t> splits;
  for (const auto& p : pieces)
    if (p.copy)
      for (auto at : {p.start, p.end})
        if (at > 0 && at < n) splits.push_back(at);
  std::ranges::sort(splits);
  splits.erase(std::unique(splits.begin(), splits.end()), splits.end());
  return splits;
}

// The segment muxer's cut times: in seconds, half way between the frame
// before each cut and the frame at it.
std::expected<std::string, std::string> smart_cut_times(const std::vector<std::uint64_t>& splits,
                                                        const std::vector<std::int64_t>& t,
                                                        vx_core::rational::Rational tb) {
  using vx_core::rational::Rational;
  std::string times;
  for (auto i : splits) {
    auto sum = Rational::integer(t[i - 1]).checked_add(Rational::integer(t[i]));
    auto half = sum ? sum->checked_mul(*Rational::make(1, 2)) : sum;
    auto mid = half ? half->checked_mul(tb) : half;
    if (!mid) return std::unexpected(mid.error().message());
    if (!times.empty()) times += ',';
    times +=
        fmt::format("{:.9f}", static_cast<double>(mid->num()) / static_cast<double>(mid->den()));
  }
  return times;
}

// What every re-encoded piece is made with.
struct SmartEncode {
  const Codec& codec;
  bool ten_bit = false;
  std::string bitrate;
  std::string profile;
  std::vector<std::string> colours;
};

// Half as much again as the source's bit rate, or as its size over its
// length when the stream gives none, so a re-encoded piece loses nothing
// visible beside the copied GOPs.
std::string smart_bitrate(const video::RenderRequest& job, const video::VideoInfo& v) {
  double bits = 0;
  if (v.bit_rate) {
    bits = 1.5 * static_cast<double>(*v.bit_rate);
  } else {
    const double seconds =
        static_cast<double>(job.audio_samples) / static_cast<double>(job.plan.source_rate.get());
    bits = 1.5 * (static_cast<double>(job.media.size) * 8 / std::max(seconds, 1.0));
  }
  return std::to_string(static_cast<std::uint64_t>(bits));
}

// The source cut at `splits` into GOP files "g000000.…" in `gop`.
std::expected<void, std::string> smart_cut_source(const video::RenderRequest& job,
                                                  const Codec& codec,
                                                  const std::vector<std::uint64_t>& splits,
                                                  const std::string& times, const fs::path& gop) {
  std::error_code ec;
  fs::create_directories(gop, ec);
  if (ec) return std::unexpected(ec.message());
  std::vector<std::string> cut{"-v",        "error",   "-xerror",
                               "-copyts",   "-i",      job.media.path.string(),
                               "-map",      "0:v:0",   "-c",
                               "copy",      "-bsf:v",  codec.bsf,
                               "-f",        "segment", "-segment_format",
                               codec.format};
  if (!splits.empty()) cut.insert(cut.end(), {"-segment_times", times});
  cut.push_back((gop / ("g%06d." + codec.format)).string());
  return run_step(job, cut, "cutting the source into GOPs");
}

// One re-encoded piece, source frames [s, e), as an elementary stream.
std::expected<std::string, std::string> smart_reencode(const video::RenderRequest& job,
                                                       const SmartEncode& enc,
                                                       const std::vector<std::int64_t>& t,
                                                       std::uint64_t s, std::uint64_t e,
                                                       const fs::path& file) {
  std::vector<std::string> a{
      "-v",
      "error",
      "-xerror",
      "-copyts",
      "-noautorotate",
      "-i",
      job.media.path.string(),
      "-map",
      "0:v:0",
      "-vf",
      fmt::format("trim=start_pts={}:end_pts={},setpts=PTS-STARTPTS", t[s], end_pts(t, e)),
      "-c:v",
      enc.codec.encoder,
      "-profile:v",
      enc.profile,
      "-pix_fmt",
      enc.ten_bit ? "p010le" : "nv12",
      "-b:v",
      enc.bitrate,
      "-bf",
      "0"};
  a.insert(a.end(), enc.colours.begin(), enc.colours.end());
  a.insert(a.end(), {"-bsf:v", enc.codec.bsf, "-f", enc.codec.format, file.string()});
  if (auto r = run_step(job, a, "re-encoding a head/tail"); !r) return std::unexpected(r.error());
  return smart_read(file);
}

// The edit as one elementary stream, and which of its frames are copies of
// which source frames.
struct SmartStream {
  std::string bytes;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> copied;  // (output position, source frame)
};

// Every piece in order: the re-encoded ones made now, the copied ones read
// from their GOP files. The re-encoded pieces must carry the source's own
// parameter sets, or the joined stream would change them midway.
std::expected<SmartStream, std::string> smart_join_pieces(
    const video::RenderRequest& job, const SmartEncode& enc, const std::vector<SmartPiece>& pieces,
    const std::vector<std::int64_t>& t, const std::vector<std::uint64_t>& splits,
    const fs::path& smart, const fs::path& gop) {
  const bool hevc = enc.codec.hevc;
  SmartStream out;
  std::vector<std::string> source_sets;
  std::vector<std::vector<std::string>> piece_sets;
  std::uint64_t counter = 0;
  const auto below = [&](std::uint64_t x) {
    return static_cast<std::uint64_t>(std::lower_bound(splits.begin(), splits.end(), x) -
                                      splits.begin());
  };
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const auto [copy, s, e] = pieces[k];
    if (!copy) {
      auto bytes =
          smart_reencode(job, enc, t, s, e, smart / fmt::format("p{:05}.{}", k, enc.codec.format));
      if (!bytes) return std::unexpected(bytes.error());
      piece_sets.push_back(param_sets(*bytes, hevc));
      out.bytes += *bytes;
    } else {
      const std::uint64_t first = s == 0 ? 0 : 1 + below(s);
      const std::uint64_t last = 1 + below(e);
      for (auto g = first; g < last; ++g) {
        const fs::path file = gop_path(gop, enc.codec.format, g);
        auto bytes = smart_read(file);
        if (!bytes)
          return std::unexpected(fmt::format("reading GOP {}: {}", file.string(), bytes.error()));
        for (auto& set : param_sets(*bytes, hevc))
          if (std::ranges::find(source_sets, set) == source_sets.end()) source_sets.push_back(set);
        out.bytes += *bytes;
      }
      for (auto j = s; j < e; ++j) out.copied.emplace_back(counter + (j - s), j);
    }
    counter += e - s;
  }
  for (const auto& sets : piece_sets)
    if (sets != source_sets)
      return std::unexpected(fmt::format(
          "the re-encoded pieces' parameter sets differ from the source's ({} vs {} sets); a join "
          "would need mid-stream SPS/PPS changes",
          sets.size(), source_sets.size()));
  return out;
}

std::expected<void, std::string> smart_write(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush())
    return std::unexpected(fmt::format("{}: {}", file.string(), std::strerror(errno)));
  return {};
}

// The joined stream and the edit's sound in one file at `part`, timed at
// the source's frame rate and tagged as the source is.
std::expected<void, std::string> smart_mux(const video::RenderRequest& job, const Codec& codec,
                                           const std::vector<std::string>& colours,
                                           const fs::path& joined_file, const fs::path& part) {
  const auto& v = *job.media.video;
  std::error_code ec;
  fs::remove(part, ec);
  std::vector<std::string> mux{"-v", "error", "-xerror"};
  if (v.rotation_deg != 0)
    mux.insert(mux.end(), {"-display_rotation", std::to_string(v.rotation_deg)});
  const auto rate = *v.avg_frame_rate;
  // The elementary stream is named: the runner lets no unnamed one in.
  mux.insert(mux.end(), {"-fflags",
                         "+genpts",
                         "-r",
                         fmt::format("{}/{}", rate.num(), rate.den()),
                         "-f",
                         codec.format,
                         "-i",
                         joined_file.string(),
                         "-i",
                         job.audio.string(),
                         "-map",
                         "0:v",
                         "-map",
                         "1:a",
                         "-c:v",
                         "copy",
                         "-c:a",
                         "copy",
                         "-video_track_timescale",
                         std::to_string(v.time_base.get().den())});
  if (codec.hevc) mux.insert(mux.end(), {"-tag:v", "hev1"});
  mux.insert(mux.end(), colours.begin(), colours.end());
  mux.insert(mux.end(),
             {"-map_metadata", "0", "-movflags", "+use_metadata_tags", "-f", "mov", part.string()});
  if (auto r = run_step(job, mux, "muxing"); !r) {
    fs::remove(part, ec);
    return std::unexpected(r.error());
  }
  return {};
}

// The output check every render passes, then every copied frame compared
// with its source frame by its hash.
std::expected<void, std::string> smart_verify(
    const video::RenderRequest& job, bool ten_bit, const fs::path& part, std::uint64_t frames,
    const std::vector<std::pair<std::uint64_t, std::uint64_t>>& copied) {
  const auto& v = *job.media.video;
  video::OutputExpectation expect;
  expect.audio_codec = job.audio_codec;
  expect.pix_fmt = ten_bit ? "yuv420p10le" : "yuv420p";
  expect.primaries = v.color.primaries;
  expect.transfer = v.color.transfer;
  expect.matrix = v.color.matrix;
  expect.range = v.color.range;
  expect.frames = frames;
  expect.audio_samples = static_cast<std::uint64_t>(job.audio_samples);
  expect.rotation = static_cast<std::uint32_t>(((v.rotation_deg % 360) + 360) % 360);
  auto checked = video::verify(*job.sidecar, part, expect);
  if (checked) {
    auto src = frame_md5s(*job.sidecar, job.media.path);
    auto out = src ? frame_md5s(*job.sidecar, part) : src;
    checked = out ? check_copied(*src, *out, copied) : std::unexpected(out.error());
  }
  return checked;
}

}  // namespace

std::expected<video::Rendered, std::string> render_smart(const video::RenderRequest& job,
                                                         const vx_media::index::FrameIndex& index) {
  auto fits = smart_fits(job, index);
  if (!fits) return std::unexpected(fits.error());
  const bool ten_bit = *fits;
  const auto& v = *job.media.video;
  const auto& t = index.pts();

  const bool hevc = v.codec == "hevc";
  const Codec codec{hevc, hevc ? "hevc_mp4toannexb" : "h264_mp4toannexb",
                    hevc ? "hevc_videotoolbox" : "h264_videotoolbox", hevc ? "hevc" : "h264"};
  const auto pieces = plan_pieces(job.plan.keeps, t, index.key());
  std::uint64_t copied_frames = 0;
  for (const auto& p : pieces)
    if (p.copy) copied_frames += p.end - p.start;
  if (copied_frames == 0) return std::unexpected("no whole GOP inside any keep; nothing to copy");

  const fs::path smart = job.work_dir / "smart";
  std::error_code ec;
  fs::remove_all(smart, ec);
  fs::create_directories(smart, ec);
  if (ec) return std::unexpected(fmt::format("creating {}: {}", smart.string(), ec.message()));

  const auto splits = smart_cut_points(pieces, t.size());
  auto times = smart_cut_times(splits, t, v.time_base.get());
  if (!times) return std::unexpected(times.error());
  const fs::path gop = smart / "gop";
  if (auto cut = smart_cut_source(job, codec, splits, *times, gop); !cut)
    return std::unexpected(cut.error());

  const SmartEncode enc{codec, ten_bit, smart_bitrate(job, v),
                        encode_profile(hevc, v.profile, ten_bit), colour_args(v)};
  auto stream = smart_join_pieces(job, enc, pieces, t, splits, smart, gop);
  if (!stream) return std::unexpected(stream.error());
  const fs::path joined_file = smart / ("joined." + codec.format);
  if (auto w = smart_write(joined_file, stream->bytes); !w) return std::unexpected(w.error());

  const fs::path part = vx_core::files::temporary_beside(job.output);
  if (auto muxed = smart_mux(job, codec, enc.colours, joined_file, part); !muxed)
    return std::unexpected(muxed.error());

  const std::uint64_t expected = video::expected_frames(job.plan, job.frame_pts);
  if (auto checked = smart_verify(job, ten_bit, part, expected, stream->copied); !checked) {
    fs::remove(part, ec);
    return std::unexpected("verification failed: " + checked.error());
  }
  if (auto placed = output::finish_no_clobber(part, job.output); !placed)
    return std::unexpected(placed.error().text);
  fs::remove_all(smart, ec);
  video::Rendered done;
  done.path = job.output;
  done.encoder_label = fmt::format("smart: {} of {} frames stream-copied, framemd5-identical",
                                   copied_frames, expected);
  done.notes = {"Smart render is experimental."};
  done.frames = expected;
  done.audio_samples = job.audio_samples;
  return done;
}

}  // namespace vx_render::smart
