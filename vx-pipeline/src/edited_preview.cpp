#include "vx_pipeline/edited_preview.hpp"

#include <algorithm>
#include <chrono>
#include <set>

#include <fmt/format.h>

#include "vx_core/digest.hpp"
#include "vx_core/json.hpp"
#include "vx_core/profile/json.hpp"
#include "vx_core/schema/plan_json.hpp"
#include "vx_pipeline/edited_preview_json.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_jobs/transitions.hpp"
#include "vx_render/transitions_json.hpp"

namespace vx_jobs::edited_preview {

namespace fs = std::filesystem;
using namespace vx_core::record;

const Kind& describe(Of<Made>) {
  static const Kind k =
      record<Made>("Made", unknown::skip,
                   {required("base", &Made::base), required("transitions", &Made::transitions),
                    defaulted("segments", &Made::segments).omit_empty()});
  return k;
}

namespace {
fs::path made_file(const fs::path& video) {
  fs::path p = video;
  return p.replace_extension("json");
}
}  // namespace

std::optional<Made> load_made(const fs::path& video) {
  std::error_code ec;
  if (!fs::is_regular_file(video, ec)) return std::nullopt;
  auto made = vx_core::files::load_json<Made>(made_file(video));
  if (!made) return std::nullopt;
  return std::move(*made);
}

std::expected<void, vx_core::files::FileError> save_made(const fs::path& video, const Made& made) {
  return vx_core::files::save_json(made_file(video), made, {Layout::Compact});
}

namespace {

constexpr std::size_t kKeyDigits = 16;
constexpr std::string_view kPrefix = "edited_";
constexpr std::size_t kPreviewsKept = 3;

std::string short_digest(std::string_view text) {
  return vx_core::digest::blake3_hex({text}).substr(0, kKeyDigits);
}

// The key with one more part, or the key itself when the part is empty.
std::string with_part(std::string key, std::string_view part) {
  if (part.empty()) return key;
  return short_digest(key + "\n" + std::string(part));
}

template <class T>
void append_compact(std::string& out, const T& record) {
  if (auto text = vx_core::json::to_json(record, vx_core::json::Layout::Compact)) out += *text;
}

bool ends_with(std::string_view name, std::string_view tail) {
  return name.ends_with(tail);
}

// The folder's entries read at once, so that removing some does not disturb
// the walk; none when it cannot be read.
std::vector<fs::directory_entry> entries(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::directory_entry> out;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    out.push_back(*it);
  return out;
}

}  // namespace

bool hdr_source(const analyze::Analysis& job) {
  const auto& video = job.media.video;
  if (!video) return false;
  const auto& transfer = video->color.transfer;
  return (transfer && (*transfer == "smpte2084" || *transfer == "arib-std-b67")) ||
         video->hdr != vx_core::schema::media::Hdr::Sdr;
}

std::string key(const vx_core::schema::plan::EditPlan& plan,
                const vx_core::profile::Profile& profile, const analyze::Analysis& job) {
  std::string text = fmt::format("edited-preview r{} {}\n", 2, plan.media_blake3);
  if (hdr_source(job)) text += fmt::format("tonemap v{}\n", 3);
  for (const auto& k : plan.keeps)
    text += fmt::format("k {} {} {} {}\n", k.a_in.value, k.a_out.value, k.v_in_pts, k.v_out_pts);
  for (const auto& s : plan.seams) text += fmt::format("x {}\n", s.xfade_samples);
  for (const auto& g : plan.gains)
    text += fmt::format("g {} {} {}\n", g.a_in.value, g.a_out.value, g.gain_db);
  for (const auto& g : plan.gaps) text += fmt::format("gap {} {}\n", g.before, g.frames);
  for (const auto& still : plan.stills) append_compact(text, still);
  for (const auto& picture : plan.pictures) append_compact(text, picture);
  append_compact(text, profile.audio);
  return short_digest(text);
}

std::string base_key(const analyze::Analysis& job, const vx_core::schema::plan::EditPlan& plan,
                     const vx_core::profile::Profile& profile, std::string_view portrait_part) {
  return with_part(key(plan, profile, job), portrait_part);
}

std::string key_for(const analyze::Analysis& job, const vx_core::schema::plan::EditPlan& plan,
                    const vx_core::profile::Profile& profile, std::string_view portrait_part) {
  return with_part(base_key(job, plan, profile, portrait_part),
                   transitions::key_part(transitions(job, plan)));
}

std::vector<vx_render::transitions::Transition> transitions(
    const analyze::Analysis& job, const vx_core::schema::plan::EditPlan& plan) {
  const auto items = transitions::load(job.dir.user_stage("review"));
  if (items.empty()) return {};
  auto frames = plan::video_frames(job);
  if (!frames || !*frames) return {};
  return transitions::for_render(plan, (*frames)->pts, items);
}

fs::path path(const analyze::Analysis& job, std::string_view key) {
  return job.dir.path() / "preview" / (std::string(kPrefix) + std::string(key) + ".mp4");
}

void prune(const fs::path& preview_folder, const fs::path& keep) {
  // Previews: work folders and partial files go, and all but three finished
  // ones: the one just made and the two newest others.
  struct Preview {
    bool is_keep;
    fs::file_time_type changed;
    fs::path path;
  };
  std::vector<Preview> previews;
  for (const auto& e : entries(preview_folder)) {
    const std::string name = e.path().filename().string();
    if (name.size() < kPrefix.size() || !name.starts_with(kPrefix)) continue;
    std::error_code io;
    if (e.is_directory(io)) {
      fs::remove_all(e.path(), io);
    } else if (ends_with(name, ".partial.mp4")) {
      fs::remove(e.path(), io);
    } else if (ends_with(name, ".json")) {
      continue;
    } else if (ends_with(name, ".mp4")) {
      auto changed = fs::last_write_time(e.path(), io);
      if (io) changed = fs::file_time_type{};
      previews.push_back({e.path() == keep, changed, e.path()});
    } else {
      fs::remove(e.path(), io);
    }
  }
  std::stable_sort(previews.begin(), previews.end(), [](const Preview& a, const Preview& b) {
    return std::pair(a.is_keep, a.changed) > std::pair(b.is_keep, b.changed);
  });
  for (std::size_t i = kPreviewsKept; i < previews.size(); ++i) {
    std::error_code io;
    fs::remove(previews[i].path, io);
  }

  // The segments the remaining previews were assembled from.
  std::set<std::string, std::less<>> used;
  for (const auto& e : entries(preview_folder)) {
    if (e.path().extension() != ".json") continue;
    if (auto made = load_made(fs::path(e.path()).replace_extension("mp4")))
      used.insert(made->segments.begin(), made->segments.end());
  }
  for (const auto& e : entries(preview_folder / "segments")) {
    const std::string name = e.path().filename().string();
    std::string_view stem;
    if (ends_with(name, ".mp4")) stem = std::string_view(name).substr(0, name.size() - 4);
    if (ends_with(name, ".json")) stem = std::string_view(name).substr(0, name.size() - 5);
    std::error_code io;
    if (name.size() <= 3 || stem.empty() || !used.contains(stem)) fs::remove_all(e.path(), io);
  }

  // Descriptions whose preview is gone.
  for (const auto& e : entries(preview_folder)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with(kPrefix) || e.path().extension() != ".json") continue;
    std::error_code io;
    if (!fs::is_regular_file(fs::path(e.path()).replace_extension("mp4"), io))
      fs::remove(e.path(), io);
  }
}

}  // namespace vx_jobs::edited_preview
