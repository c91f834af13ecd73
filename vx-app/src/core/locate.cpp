// Pointing a job whose source file moved at the same video in its new place,
// and the fixed description of the running application.

#include <fmt/format.h>

#include <filesystem>

#include "vx_app/app_core.hpp"
#include "vx_app/media/job_registry.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_core/profile.hpp"
#include "vx_core/utf8.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_jobs/cache.hpp"
#include "vx_media/probe.hpp"

namespace vx_app {
namespace {

namespace fs = std::filesystem;
using vx_core::json::Value;

std::string shown(const fs::path& path) {
  return vx_core::utf8::repaired(path.native(), vx_core::utf8::Repair::EachPiece);
}

std::optional<fs::path> canonical_of(const fs::path& path) {
  std::error_code ec;
  auto c = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return c;
}

// "media.json" names the source; the relocated jobs' copies follow the row.
std::expected<void, AppError> rewrite_media_json(const fs::path& file, const std::string& path) {
  auto text = vx_core::files::read_all(file);
  if (!text) return {};
  auto value = vx_core::json::parse(*text);
  if (!value) {
    return std::unexpected(
        AppError::message(fmt::format("{}: {}", shown(file), value.error().text())));
  }
  if (const Value* current = value->find("path");
      current && current->is_string() && current->as_string() == path) {
    return {};
  }
  if (value->is_object()) value->as_object().insert_or_assign("path", Value(path));
  if (auto written = vx_core::files::write_atomic(
          file, vx_core::json::write(*value, vx_core::json::Layout::Compact));
      !written) {
    return std::unexpected(AppError::message(
        fmt::format("{}: {}", shown(written.error().path), written.error().detail)));
  }
  return {};
}

}  // namespace

std::expected<db::JobRow, AppError> AppCore::job_locate(std::int64_t id, const fs::path& new_path) {
  auto row = get_job(id);
  if (!row) return std::unexpected(row.error());
  auto bundle = load_job(id);
  if (!bundle) return std::unexpected(bundle.error());
  std::error_code ec;
  if (!fs::is_regular_file(new_path, ec))
    return std::unexpected(AppError::message(fmt::format("{} isn't a file.", shown(new_path))));
  // The row and the job's records keep the path as text.
  if (auto canon = canonical_of(new_path);
      !vx_core::utf8::valid(new_path.native()) || (canon && !vx_core::utf8::valid(canon->native())))
    return std::unexpected(AppError::message(fmt::format(
        "{} can't be used: its name or one of its folders isn't valid text (UTF-8). Rename it, "
        "then choose it again.",
        shown(new_path))));
  auto digest = vx_media::probe::hash_file(new_path);
  if (!digest) {
    return std::unexpected(
        AppError::message(fmt::format("That file can't be read: {}", digest.error().message())));
  }
  if (digest->blake3 != bundle->media.blake3) {
    return std::unexpected(AppError::message(
        "That isn't the same video: its contents differ from the original's. Choose the "
        "original file where it is now."));
  }
  const std::string new_text = shown(new_path);
  if (new_text == row->path) return std::move(*row);

  const std::string old_path = row->path;
  auto jobs = db_.list();
  if (!jobs) return std::unexpected(AppError::database(jobs.error()));
  auto new_canon = canonical_of(new_path);
  for (const auto& job : *jobs) {
    if (job.path == old_path || job.clip_of || job.part_of) continue;
    auto theirs = canonical_of(job.path);
    if (theirs && new_canon && *theirs == *new_canon)
      return std::unexpected(
          AppError::message("That file is already in Morvane as another video."));
  }
  const std::string canon_text = shown(new_canon.value_or(new_path));
  if (auto r = db_.relocate(old_path, old_path, new_text, canon_text); !r)
    return std::unexpected(AppError::database(r.error()));

  auto again = db_.list();
  if (!again) return std::unexpected(AppError::database(again.error()));
  std::vector<std::int64_t> moved;
  for (const auto& job : *again) {
    if (job.path != new_text) continue;
    moved.push_back(job.id);
    if (!job.blake3) continue;
    vx_jobs::cache::JobDir dir(config_.cache_root, *job.blake3);
    if (auto r = rewrite_media_json(dir.media_json(), new_text); !r)
      return std::unexpected(r.error());
  }
  // What was made from the old file is made again from the new one.
  audio_mix::forget(moved);
  edited_preview::forget(moved);
  vx_core::log::emit(vx_core::log::Level::Info, "vx_app", "the original located again",
                     {{"job", std::to_string(id)}, {"videos", std::to_string(moved.size())}});
  for (auto m : moved) emit_job(m);
  emitter_->emit("mix://state", Value(vx_core::json::Object{{"job_id", Value(id)}}));
  return get_job(id);
}

Value AppCore::app_info() {
  vx_core::json::Array stages;
  for (const char* s : {"probing", "extracting", "acoustic", "transcribing", "merging", "retake",
                        "planning", "verifying"}) {
    stages.emplace_back(s);
  }
  vx_core::json::Array kinds;
  for (const char* k : {"prores", "source_codec", "smart", "social", "social_hevc", "fcpxml",
                        "fcpxml113", "premiere_xml", "resolve_xml", "otio", "edl", "capcut"}) {
    kinds.emplace_back(k);
  }
  return Value(vx_core::json::Object{
      {"version", Value("1.0.4")},
      {"cache_dir", Value(shown(config_.cache_root))},
      {"workers", Value(static_cast<std::uint64_t>(config_.workers))},
      {"params_hash", Value(vx_core::profile::Profile::default_profile().params_hash())},
      {"stages_available", Value(std::move(stages))},
      {"export_kinds", Value(std::move(kinds))},
      {"data_sent", Value(vx_core::json::Array{})},
  });
}

}  // namespace vx_app
