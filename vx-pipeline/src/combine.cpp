#include "vx_pipeline/combine.hpp"

#include "vx_core/files_through.hpp"
#include "vx_core/int128.hpp"
#include "vx_pipeline/combine_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_pipeline/loaders.hpp"

namespace vx_jobs::combine {

std::filesystem::path manifest_path(const std::filesystem::path& video) {
  std::filesystem::path p = video;
  p += ".clips.json";
  return p;
}

std::optional<Manifest> load(const std::filesystem::path& video) {
  return loaders::load<Manifest>(loaders::rows::combine_manifest, manifest_path(video))
      .value_or(std::nullopt);
}

std::expected<void, vx_core::files::FileError> save(const std::filesystem::path& video,
                                                    const Manifest& manifest) {
  // Beside the user's video, for whoever may read the video.
  // Written through "{record}.tmp", the temporary name readers of the
  // folder know to pass over.
  const std::filesystem::path file = manifest_path(video);
  return vx_core::files::save_json_through(file, file.filename().string() + ".tmp", manifest, {},
                                           vx_core::files::Reach::everyone);
}

std::optional<std::int64_t> sample_of_frame(std::int64_t frame, std::uint32_t sample_rate,
                                            const std::array<std::int64_t, 2>& fps) {
  using vx_core::i128;
  if (fps[0] <= 0) return std::nullopt;
  const i128 scaled = static_cast<i128>(frame) * sample_rate;  // below 2^95 in magnitude
  const i128 den = fps[1];
  const i128 scaled_mag = scaled < 0 ? -scaled : scaled;
  const i128 den_mag = den < 0 ? -den : den;
  // The product stays below 2^125, with room for the rounding half.
  if (den_mag != 0 && scaled_mag > (static_cast<i128>(1) << 125) / den_mag) return std::nullopt;
  const i128 num = scaled * den + fps[0] / 2;
  i128 q = num / fps[0];
  if (num % fps[0] != 0 && num < 0) --q;  // division rounding down
  if (q < vx_core::kI64Min || q > vx_core::kI64Max) return std::nullopt;
  return static_cast<std::int64_t>(q);
}

}  // namespace vx_jobs::combine
