#include "vx_render/tonemap.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <sstream>

#include "vx_core/files.hpp"
#include "vx_core/log.hpp"
#include "vx_render/filters.hpp"
#include "vx_render/tone_grab.hpp"

namespace vx_render::tonemap {
namespace fs = std::filesystem;

namespace {

constexpr double kPqC1 = 0.8359375, kPqC2 = 18.8515625, kPqC3 = 18.6875;

std::string tone_curve(bool pq) {
  return pq ? "pq" : "hlg";
}

std::error_code tone_errno(int e) {
  return {e, std::generic_category()};
}

// Six decimals, ties to even on the last digit, never "-0.000000".
void tone_put(std::string& out, double v) {
  const double scaled = v * 1e6;
  double r = std::nearbyint(scaled);  // the default rounding mode ties to even
  if (r == 0) r = 0;
  const auto whole = static_cast<long long>(r);
  fmt::format_to(std::back_inserter(out), "{}.{:06}", whole / 1000000, whole % 1000000);
}

template <class F>
std::expected<void, std::error_code> tone_write(const fs::path& target, const std::string& title,
                                                F&& entry) {
  std::string text = fmt::format("TITLE \"{}\"\nLUT_3D_SIZE 65\n", title);
  text.reserve(274625 * 27 + 64);
  for (int b = 0; b <= 64; ++b)
    for (int g = 0; g <= 64; ++g)
      for (int r = 0; r <= 64; ++r) {
        const Rgb out = entry(Rgb{r / 64.0, g / 64.0, b / 64.0});
        tone_put(text, out[0]);
        text.push_back(' ');
        tone_put(text, out[1]);
        text.push_back(' ');
        tone_put(text, out[2]);
        text.push_back('\n');
      }
  // A fresh exclusive file per writer, renamed over the target: a reader
  // never sees part of a table and no link is written through.
  if (auto w = vx_core::files::write_atomic(target, text); !w)
    return std::unexpected(tone_errno(w.error().code != 0 ? w.error().code : EIO));
  return {};
}

std::expected<fs::path, std::error_code> tone_table(const fs::path& folder, const std::string& name,
                                                    bool pq, bool to_sdr) {
  const fs::path path = folder / name;
  if (cube_usable(path, 65)) return path;
  auto w = to_sdr ? write_cube(path, pq) : write_from_sdr_cube(path, pq);
  if (!w) return std::unexpected(w.error());
  return path;
}

std::atomic<bool> tone_warned{false};

}  // namespace

std::expected<fs::path, std::error_code> lut_folder(const fs::path& temp) {
  const uid_t uid = ::geteuid();
  const fs::path folder = temp / fmt::format("vantrel-luts-{}", uid);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(tone_errno(errno));
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return std::unexpected(tone_errno(errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 077) != 0)
    return std::unexpected(tone_errno(EPERM));
  return folder;
}

Rgb map_pixel(bool pq, Rgb in) {
  for (auto& c : in) c = std::clamp(c, 0.0, 1.0);
  Rgb l{};
  if (pq) {
    for (int i = 0; i < 3; ++i) {
      const double p = std::pow(in[i], 0.012683313515655966);
      l[i] = 10000.0 * std::pow(std::max(p - kPqC1, 0.0) / (kPqC2 - kPqC3 * p), 6.277394636015326);
    }
  } else {
    Rgb e{};
    for (int i = 0; i < 3; ++i) {
      const double x = in[i];
      e[i] = x <= 0.5 ? x * x / 3.0 : (std::exp((x - 0.55991073) / 0.17883277) + 0.28466892) / 12.0;
    }
    const double ys = 0.2627 * e[0] + 0.678 * e[1] + 0.0593 * e[2];
    const double k = ys > 0 ? 1000.0 * std::pow(ys, 0.19999999999999996) : 0.0;
    for (int i = 0; i < 3; ++i) l[i] = e[i] * k;
  }
  for (auto& c : l) c /= 203.0;
  Rgb s{1.660491 * l[0] - 0.587641 * l[1] - 0.07285 * l[2],
        -0.12455 * l[0] + 1.1329 * l[1] - 0.008349 * l[2],
        -0.018151 * l[0] - 0.100579 * l[1] + 1.11873 * l[2]};
  for (auto& c : s) c = std::max(c, 0.0);
  const double m = std::max({s[0], s[1], s[2]});
  if (m > 1e-9) {
    const double f =
        m <= 0.8 ? m : (m - 0.6335453100158983) * 1.010188205771643 / (m - 0.5898117942283564);
    for (auto& c : s) c *= f / m;
  }
  for (auto& c : s) c = std::pow(std::clamp(c, 0.0, 1.0), 0.4166666666666667);
  return s;
}

Rgb hlg_encode3(const std::vector<double>& values, std::array<std::size_t, 3> at, double gain,
                const HlgConstants& k) {
  Rgb out{};
  for (int i = 0; i < 3; ++i) {
    const double e = std::max(values[at[i]] * gain, 0.0);
    out[i] = e > 1.0 / 12.0 ? k.a * std::log(12 * e - k.b) + k.c : std::sqrt(3 * e);
  }
  return out;
}

Rgb pq_encode3(const std::vector<double>& values, std::array<std::size_t, 3> at,
               const PqConstants& k) {
  Rgb out{};
  for (int i = 0; i < 3; ++i) {
    const double y = std::pow(std::max(values[at[i]] / 10000.0, 0.0), k.m1);
    out[i] = std::pow((k.c1 + k.c2 * y) / (1 + k.c3 * y), k.m2);
  }
  return out;
}

Rgb from_sdr(bool pq, Rgb in) {
  Rgb l{};
  for (int i = 0; i < 3; ++i) l[i] = std::pow(in[i], 2.4) * 203.0;
  std::vector<double> w{0.6274 * l[0] + 0.3293 * l[1] + 0.0433 * l[2],
                        0.0691 * l[0] + 0.9195 * l[1] + 0.0114 * l[2],
                        0.0164 * l[0] + 0.088 * l[1] + 0.8956 * l[2]};
  if (pq) return pq_encode3(w, {0, 1, 2}, PqConstants{});
  for (auto& c : w) c /= 1000.0;
  // The HLG system gamma of 1.2 undone through the luminance.
  const double ys = 0.2627 * w[0] + 0.678 * w[1] + 0.0593 * w[2];
  const double gain = ys > 0 ? std::pow(ys, 1 / 1.2 - 1) : 0.0;
  return hlg_encode3(w, {0, 1, 2}, gain, HlgConstants{});
}

std::expected<void, std::error_code> write_cube(const fs::path& target, bool pq) {
  return tone_write(target, fmt::format("Vantrel {} to BT.709 SDR v3", tone_curve(pq)),
                    [pq](Rgb x) { return map_pixel(pq, x); });
}

std::expected<void, std::error_code> write_from_sdr_cube(const fs::path& target, bool pq) {
  return tone_write(target, fmt::format("Vantrel BT.709 SDR to {} v3", tone_curve(pq)),
                    [pq](Rgb x) { return from_sdr(pq, x); });
}

std::vector<Rgb> cube_rows(std::string_view text) {
  std::vector<Rgb> rows;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (line.empty() || line[0] < '0' || line[0] > '9') continue;
    std::vector<double> nums;
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      const std::size_t start = i;
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      if (start == i) break;
      double v = 0;
      const auto word = line.substr(start, i - start);
      const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
      if (ec == std::errc{} && end == word.data() + word.size()) nums.push_back(v);
    }
    if (nums.size() == 3) rows.push_back({nums[0], nums[1], nums[2]});
  }
  return rows;
}

bool cube_usable(const fs::path& file, std::size_t size) {
  auto text = vx_core::files::read_all(file, vx_core::files::Links::refuse);
  if (!text) return false;
  const auto rows = cube_rows(*text);
  if (rows.size() != size * size * size) return false;
  return std::ranges::all_of(rows, [](const Rgb& r) {
    return std::ranges::all_of(r, [](double v) { return v >= 0.0 && v <= 1.0; });
  });
}

std::expected<fs::path, std::error_code> curve_lut(bool pq, const fs::path& folder) {
  return tone_table(folder, fmt::format("{}_to_bt709_v2_65.cube", tone_curve(pq)), pq, true);
}

std::expected<fs::path, std::error_code> ensure_from_sdr_lut(bool pq, const fs::path& folder) {
  return tone_table(folder, fmt::format("bt709_to_{}_v3_65.cube", tone_curve(pq)), pq, false);
}

std::expected<fs::path, std::error_code> curve_lut(bool pq) {
  auto folder = lut_folder();
  if (!folder) return std::unexpected(folder.error());
  return curve_lut(pq, *folder);
}

std::expected<fs::path, std::error_code> ensure_from_sdr_lut(bool pq) {
  auto folder = lut_folder();
  if (!folder) return std::unexpected(folder.error());
  return ensure_from_sdr_lut(pq, *folder);
}

std::expected<fs::path, std::error_code> ensure_lut(bool pq) {
  auto measured = tone_grab::ensure_lut(pq);
  if (measured) return *measured;
  if (!pq && tone_grab::helper() && !tone_warned.exchange(true))
    vx_core::log::emit(
        vx_core::log::Level::Warn, "vx_render::tonemap",
        "Apple's HDR \u2192 SDR couldn't be measured, using the built-in tone-map: " +
            measured.error());
  return curve_lut(pq);
}

// One escaping for every path in the component's graphs: the name's own
// bytes, quoted for the level they stand in.
std::string filter_arg(const fs::path& path) {
  return video::filter_path(path);
}

std::string sdr_rgb_filter(const vx_core::schema::media::VideoInfo& video, const fs::path& lut) {
  const bool full = video.color.range && *video.color.range == "pc";
  return fmt::format(
      "scale=in_color_matrix=bt2020:in_range={}:out_range=full,format=gbrpf32le,lut3d=file='{}':"
      "interp=tetrahedral",
      full ? "full" : "limited", filter_arg(lut));
}

std::string sdr_filter(const vx_core::schema::media::VideoInfo& video, const fs::path& lut) {
  return sdr_rgb_filter(video, lut) +
         ",scale=out_color_matrix=bt709:out_range=limited,format=yuv420p,setparams=color_"
         "primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv";
}

std::vector<std::string> sdr_tags(const vx_core::schema::media::VideoInfo& video) {
  const auto& c = video.color;
  return {"-color_primaries", c.primaries.value_or("bt709"),
          "-color_trc",       c.transfer.value_or("bt709"),
          "-colorspace",      c.matrix.value_or("bt709"),
          "-color_range",     c.range.value_or("tv")};
}

}  // namespace vx_render::tonemap
