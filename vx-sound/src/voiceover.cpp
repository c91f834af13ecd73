#include "vx_sound/voiceover.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>

#include "vx_core/int128.hpp"
#include "vx_core/json.hpp"
#include "vx_sound/voiceover_json.hpp"

namespace vx_jobs::voiceover {

namespace fs = std::filesystem;

namespace {
template <class F>
void voiceover_each_take(Voiceover& v, F&& f) {
  for (Take& t : v.takes) f(t);
  for (auto* lists : {&v.undo, &v.redo})
    for (auto& list : *lists)
      for (Take& t : list) f(t);
}
}  // namespace

Gain gain_db(const Take& take) {
  double correction = 0;
  if (std::isfinite(take.lufs) && take.lufs > -70)
    correction = std::clamp(-14.0 - take.lufs, -24.0, 24.0);
  return {correction + take.volume_db, correction};
}

namespace {
// a * b / c in 128 bits, truncated toward zero and held within 64 bits: a
// stored take may carry any numbers.
std::int64_t voiceover_scale(std::int64_t a, std::int64_t b, std::int64_t c) {
  const vx_core::i128 q = static_cast<vx_core::i128>(a) * b / c;
  return static_cast<std::int64_t>(std::clamp(q, vx_core::kI64Min, vx_core::kI64Max));
}
}  // namespace

std::int64_t to_file_samples(std::int64_t timeline, std::int64_t rate) {
  return voiceover_scale(timeline, kFileRate, rate < 2 ? 1 : rate);
}

std::int64_t to_timeline(std::int64_t file_samples, std::int64_t rate) {
  return voiceover_scale(file_samples, rate < 2 ? 1 : rate, kFileRate);
}

std::uint64_t max_take_id(std::span<const std::vector<Take>> lists, std::uint64_t start) {
  for (const auto& list : lists)
    for (const Take& t : list) start = std::max(start, t.id);
  return start;
}

std::uint64_t next_id(const Voiceover& v) {
  // A new take empties `redo`, so an id found only there cannot come back.
  return max_take_id(v.undo, max_take_id(std::span(&v.takes, 1), 0)) + 1;
}

fs::path take_dir(const fs::path& data_dir, std::int64_t job_id) {
  return data_dir / "imports" / "voiceover" / std::to_string(job_id);
}

void files_in_folder(Voiceover& v, const fs::path& dir) {
  voiceover_each_take(v, [&](Take& t) {
    if (t.file.has_filename()) t.file = dir / t.file.filename();
  });
}

void files_as_names(Voiceover& v) {
  voiceover_each_take(v, [](Take& t) {
    if (t.file.has_filename()) t.file = t.file.filename();
  });
}

std::expected<fs::path, std::string> take_file_in(const fs::path& dir, const fs::path& file) {
  const std::string refused = "that take's file isn't in the job's voice-over folder";
  std::error_code ec;
  const auto st = fs::symlink_status(file, ec);
  if (ec || !fs::is_regular_file(st)) return std::unexpected(refused);
  const fs::path real_dir = fs::canonical(dir, ec);
  if (ec) return std::unexpected(refused);
  const fs::path real = fs::canonical(file, ec);
  if (ec || real.parent_path() != real_dir) return std::unexpected(refused);
  return real;
}

std::expected<std::string, std::string> stored_text(const Voiceover& v) {
  Voiceover bare = v;
  files_as_names(bare);
  auto text = vx_core::json::to_json(bare, vx_core::record::Layout::Compact);
  if (!text) return std::unexpected(text.error().message);
  return std::move(*text);
}

Voiceover from_stored(std::string_view text, const fs::path& dir) {
  auto v = vx_core::json::parse_json_bytes<Voiceover>(text);
  if (!v) return {};
  files_in_folder(*v, dir);
  return std::move(*v);
}

}  // namespace vx_jobs::voiceover
