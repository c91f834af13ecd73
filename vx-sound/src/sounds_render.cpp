#include "vx_sound/sounds_render.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <system_error>
#include <tuple>

#include "vx_jobs/pcm_pipe.hpp"

namespace vx_jobs::sounds {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMissing = "a placed sound is missing from the library";

// Letters, digits, hyphens and spaces stay; everything else becomes "_".
std::string file_base(std::string_view name) {
  std::string out;
  std::int32_t i = 0;
  const auto size = static_cast<std::int32_t>(name.size());
  while (i < size) {
    const std::int32_t from = i;
    UChar32 c = 0;
    U8_NEXT(name.data(), i, size, c);
    if (c >= 0 && (u_isalpha(c) || u_isdigit(c) || c == '-' || c == ' '))
      out.append(name.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(i - from)));
    else
      out += '_';
  }
  return out;
}

std::string creating(const fs::path& folder, const std::error_code& ec) {
  return fmt::format("creating {}: {}", folder.string(), ec.message());
}

}  // namespace

const Sound* find(const Library& library, std::string_view id) {
  for (const Sound& s : library.sounds)
    if (s.id == id) return &s;
  return nullptr;
}

std::expected<std::vector<float>, std::string> decode_at(
    const vx_media::sidecar::Sidecar& runner, const fs::path& file, std::uint32_t rate,
    std::uint32_t channels, const vx_media::sidecar::CancelToken* cancel) {
  return pcm::decode_file(runner, file, rate, channels, "sounds", std::chrono::seconds(60), cancel);
}

std::vector<float> render_placed(std::span<const float> samples, const Placed& placement,
                                 std::uint32_t channels, double gain_db) {
  channels = std::max<std::uint32_t>(channels, 1);
  const double g = std::pow(10.0, gain_db / 20.0);
  const auto frames = static_cast<std::int64_t>(samples.size() / channels);
  const std::int64_t first = std::max<std::int64_t>(placement.skip, 0);
  std::vector<float> out;
  for (std::int64_t i = 0; first + i < frames && i < placement.len; ++i) {
    const double f = placement.fade_in > 0 && i < placement.fade_in
                         ? static_cast<double>(i) / static_cast<double>(placement.fade_in)
                         : 1.0;
    for (std::uint32_t c = 0; c < channels; ++c)
      out.push_back(
          static_cast<float>(g * samples[static_cast<std::size_t>(first + i) * channels + c] * f));
  }
  return out;
}

std::expected<void, std::string> mix(const vx_media::sidecar::Sidecar& runner,
                                     const Library& library, std::span<const Placed> placed,
                                     std::vector<float>& buffer, std::uint32_t rate,
                                     std::uint32_t channels,
                                     const vx_media::sidecar::CancelToken* cancel) {
  channels = std::max<std::uint32_t>(channels, 1);
  std::map<std::string, std::vector<float>> decoded;
  for (const Placed& p : placed) {
    if (p.muted) continue;
    const Sound* sound = find(library, p.sound);
    if (!sound) return std::unexpected(std::string(kMissing));
    auto found = decoded.find(sound->id);
    if (found == decoded.end()) {
      auto samples = decode_at(runner, sound->file, rate, channels, cancel);
      if (!samples) return std::unexpected(samples.error());
      found = decoded.emplace(sound->id, std::move(*samples)).first;
    }
    const auto rendered = render_placed(found->second, p, channels, p.gain_db + p.volume_db);
    const auto from = static_cast<std::size_t>(std::max<std::int64_t>(p.start, 0)) * channels;
    for (std::size_t i = 0; i < rendered.size() && from + i < buffer.size(); ++i)
      buffer[from + i] += rendered[i];
  }
  return {};
}

std::expected<std::vector<std::pair<fs::path, Placed>>, std::string> write_files(
    const vx_media::sidecar::Sidecar& runner, const Library& library,
    std::span<const Placed> placed, std::uint32_t rate, const fs::path& folder,
    const vx_media::sidecar::CancelToken* cancel) {
  std::error_code ec;
  if (folder.has_parent_path()) {
    fs::create_directories(folder.parent_path(), ec);
    if (ec) return std::unexpected(creating(folder.parent_path(), ec));
  }
  // A folder that is there already belongs to someone: never written into.
  if (::mkdir(folder.c_str(), 0777) != 0)
    return std::unexpected(creating(folder, std::error_code(errno, std::generic_category())));
  std::vector<std::pair<fs::path, Placed>> out;
  std::map<std::string, std::vector<float>> decoded;
  std::map<std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t>, fs::path> written;
  std::map<std::string, int> counts;
  std::size_t files = 0;
  for (const Placed& p : placed) {
    const Sound* sound = find(library, p.sound);
    if (!sound) return std::unexpected(std::string(kMissing));
    const auto key = std::make_tuple(sound->id, p.skip, p.len,
                                     static_cast<std::int64_t>(std::round(p.gain_db * 100)));
    if (auto same = written.find(key); same != written.end()) {
      out.emplace_back(same->second, p);
      continue;
    }
    auto found = decoded.find(sound->id);
    if (found == decoded.end()) {
      auto samples = decode_at(runner, sound->file, rate, 2, cancel);
      if (!samples) return std::unexpected(samples.error());
      found = decoded.emplace(sound->id, std::move(*samples)).first;
    }
    const auto rendered = render_placed(found->second, p, 2, p.gain_db);
    const std::string base = file_base(sound->name);
    const int n = ++counts[base];
    const fs::path file = folder / (n == 1 ? base + ".wav" : fmt::format("{} {}.wav", base, n));
    const fs::path raw = folder / fmt::format(".{}.f32", files++);
    if (auto wrote = pcm::write_floats(raw, rendered); !wrote) {
      fs::remove(raw, ec);
      return std::unexpected(wrote.error());
    }
    vx_media::sidecar::RunOptions options;
    options.stage = "writing a sound";
    options.path = file;
    options.timeout = std::chrono::seconds(60);
    options.cancel = cancel;
    // Encoded beside its name and moved into place: a failed run leaves no
    // half-written sound under a name an editor would open.
    const fs::path part = fs::path(file) += ".part";
    auto ran =
        runner.run(vx_media::sidecar::Tool::Ffmpeg,
                   {"-nostdin", "-v", "error", "-f", "f32le", "-ar", std::to_string(rate), "-ac",
                    "2", "-i", raw.string(), "-c:a", "pcm_s24le", "-f", "wav", part.string()},
                   options);
    fs::remove(raw, ec);
    std::error_code moved;
    if (ran) fs::rename(part, file, moved);
    if (!ran || moved) {
      fs::remove(part, ec);
      if (!ran) return std::unexpected(ran.error().message());
      return std::unexpected(fmt::format("saving {}: {}", file.string(), moved.message()));
    }
    written.emplace(key, file);
    out.emplace_back(file, p);
  }
  return out;
}

}  // namespace vx_jobs::sounds
