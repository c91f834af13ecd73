#include "vx_looks/clips_job.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>

#include "vx_acoustic/arrays.hpp"
#include "vx_core/digest.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/cache.hpp"
#include "vx_looks/clips_json.hpp"
#include "vx_jobs/retake.hpp"
#include "vx_jobs/retake_json.hpp"
#include "vx_jobs/visual.hpp"
#include "vx_retake/detect.hpp"
#include "vx_retake/prompt.hpp"
#include "vx_retake/result_json.hpp"

namespace vx_jobs::clips::job {

namespace fs = std::filesystem;
using vx_retake::Label;
using vx_retake::Range;

namespace {

constexpr std::string_view kStage = "clips";
constexpr std::string_view kOutside = "outside the clip";
constexpr std::string_view kTightened = "tightened to the clip's length";

}  // namespace

std::string clip_key(std::string_view long_key, std::int64_t index) {
  return fmt::format("{}-clip{}", long_key, index);
}

bool is_job_key(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::optional<ClipKey> parse_clip_key(std::string_view text) {
  constexpr std::string_view kMark = "-clip";
  if (text.size() <= 64 + kMark.size() || !is_job_key(text.substr(0, 64)) ||
      text.substr(64, kMark.size()) != kMark)
    return std::nullopt;
  const std::string_view digits = text.substr(64 + kMark.size());
  std::int64_t index = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // Only the form clip_key writes for a clip: no sign, no leading zeros.
  if (index < 0 || clip_key(text.substr(0, 64), index) != text) return std::nullopt;
  return ClipKey{std::string(text.substr(0, 64)), index};
}

std::expected<fs::path, JobError> prepare_dir(const fs::path& cache_root, std::string_view long_key,
                                              std::string_view clip) {
  const fs::path jobs = cache_root / "jobs";
  const auto parsed = parse_clip_key(clip);
  if (!is_job_key(long_key) || !parsed || parsed->long_key != long_key)
    return std::unexpected(JobError(JobError::Failed{jobs / fmt::format("{}", clip),
                                                     "that isn't a clip of this video", kStage}));
  const fs::path folder = jobs / std::string(clip);
  const fs::path long_folder = jobs / std::string(long_key);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec)
    return std::unexpected(JobError(JobError::Io{folder, kStage, "creating a clip's folder", ec}));
  for (auto name : kLinkedStages) {
    const fs::path link = folder / name;
    const fs::path target = long_folder / name;
    std::error_code e;
    if (fs::exists(fs::symlink_status(link, e))) continue;
    if (!fs::exists(target, e)) continue;
    fs::create_directory_symlink(target, link, e);
    if (e)
      return std::unexpected(
          JobError(JobError::Io{link, kStage, "linking a clip to its long video", e}));
  }
  return folder;
}

fs::path record_path(const fs::path& clip_folder) {
  return cache::JobDir::at(clip_folder).user_stage("clip") / "clip.json";
}

std::optional<ClipRecord> load_record(const fs::path& clip_folder) {
  auto text = vx_core::files::read_all(record_path(clip_folder));
  if (!text) return std::nullopt;
  auto record = vx_core::json::parse_json_text<ClipRecord>(*text);
  if (!record) return std::nullopt;
  return std::move(*record);
}

std::expected<void, JobError> save_record(const fs::path& clip_folder, const ClipRecord& record) {
  const fs::path file = record_path(clip_folder);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return std::unexpected(JobError(JobError::Io{file, kStage, "saving a clip", ec}));
  auto text = vx_core::json::to_json(record, vx_core::json::Layout::Pretty);
  if (!text) return std::unexpected(JobError(JobError::Failed{file, text.error().text(), kStage}));
  if (auto w = vx_acoustic::arrays::write_atomic(file, *text); !w)
    return std::unexpected(JobError(JobError::Failed{file, w.error().message(), kStage}));
  return {};
}

vx_retake::RetakeResult shift(vx_retake::RetakeResult result, std::uint64_t first) {
  const std::uint32_t by =
      first <= std::numeric_limits<std::uint32_t>::max() ? static_cast<std::uint32_t>(first) : 0;
  auto move = [by](auto& spans) {
    for (auto& r : spans) {
      r.first += by;
      r.last += by;
    }
  };
  move(result.ranges);
  move(result.rules_ranges);
  move(result.llm_ranges);
  move(result.suggest_spans);
  for (auto& line : result.takes) move(line.attempts);
  std::map<std::uint32_t, VisualKinds> visual;
  for (auto& [word, kinds] : shift_visual_words(result.visual_words, first))
    visual.emplace(word, std::move(kinds));
  result.visual_words = std::move(visual);
  return result;
}

vx_retake::RetakeResult cut_window(const analyze::Analysis& long_job,
                                   const vx_core::profile::RetakeParams& params,
                                   const transcribe::TranscriptFile& transcript,
                                   std::uint32_t first, std::uint32_t last,
                                   const vx_retake::client::AiContext* client,
                                   const fs::path& detection_folder, const SetLevels& set_levels) {
  auto views = vx_retake::prompt::views(transcript.transcript, long_job.track.source_rate.get());
  if (set_levels) set_levels(long_job, views);
  if (auto track = visual::load_visual(long_job.dir.path()))
    vx_retake::prompt::set_visual(views, transcript.transcript, track->track);
  std::vector<vx_retake::WordView> window;
  if (last < views.size() && static_cast<std::uint64_t>(last) + 1 >= first) {
    window.assign(views.begin() + first, views.begin() + last + 1);
    for (std::size_t k = 0; k < window.size(); ++k)
      window[k].i = static_cast<std::uint32_t>(
          std::min<std::size_t>(k, std::numeric_limits<std::uint32_t>::max()));
  }
  std::error_code ec;
  fs::create_directories(detection_folder, ec);
  vx_retake::DetectOptions options;
  options.editing_rules = params.prompt == vx_core::profile::RetakePrompt::EditingRules;
  options.guard = params.guard;
  options.short_answer = true;
  if (params.policy) options.policy = params.trim_opening_okay;
  return shift(vx_retake::detect(window, client, detection_folder, options), first);
}

std::vector<Range> compose(std::size_t word_count, std::uint32_t first, std::uint32_t last,
                           std::span<const Range> ranges, std::span<const std::size_t> tightened) {
  struct Word {
    Label label;
    std::string note;
  };
  std::vector<Word> words(word_count, Word{Label::OutsideClip, std::string(kOutside)});
  auto inside = [&](std::size_t w) { return w >= first && w <= last; };
  for (const auto& r : ranges) {
    if (word_count == 0) break;
    const std::size_t end = std::min<std::size_t>(r.last, word_count - 1);
    for (std::size_t w = r.first; w <= end; ++w)
      if (inside(w)) words[w] = {r.label, r.note};
  }
  for (std::size_t w : tightened)
    if (w < word_count && inside(w) && words[w].label == Label::Content)
      words[w] = {Label::Tighten, std::string(kTightened)};
  std::vector<Range> out;
  for (std::size_t w = 0; w < word_count; ++w) {
    const auto n = static_cast<std::uint32_t>(w);
    if (!out.empty() && out.back().label == words[w].label && out.back().note == words[w].note &&
        out.back().last + 1 == n) {
      out.back().last = n;
      continue;
    }
    out.push_back({n, n, words[w].label, std::move(words[w].note)});
  }
  return out;
}

std::string ranges_hash(std::span<const Range> ranges) {
  const std::vector<Range> list(ranges.begin(), ranges.end());
  auto text = vx_core::json::to_json(list, vx_core::json::Layout::Compact);
  return vx_core::digest::blake3_hex({"clips-v1", text ? *text : std::string()});
}

std::expected<void, JobError> write_result(const fs::path& clip_folder,
                                           const vx_core::profile::RetakeParams& params,
                                           vx_retake::RetakeResult result,
                                           std::vector<Range> ranges, std::size_t word_count,
                                           std::uint32_t first, std::uint32_t last) {
  result.rules_ranges = compose(word_count, first, last, result.rules_ranges, {});
  if (!result.llm_ranges.empty())
    result.llm_ranges = compose(word_count, first, last, result.llm_ranges, {});
  result.ranges = std::move(ranges);
  const std::string hash = ranges_hash(result.ranges);
  const std::string versions =
      retake::versions_text(vx_retake::prompt::prompt_version_for(
                                params.prompt == vx_core::profile::RetakePrompt::EditingRules),
                            params.policy);
  const fs::path file = retake::result_path(clip_folder);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec)
    return std::unexpected(JobError(JobError::Io{file, kStage, "saving a clip's decisions", ec}));
  const retake::RetakeFile stored{hash, std::move(result), versions};
  auto text = vx_core::json::to_json(stored, vx_core::json::Layout::Pretty);
  if (!text) return std::unexpected(JobError(JobError::Failed{file, text.error().text(), kStage}));
  if (auto w = vx_acoustic::arrays::write_atomic(file, *text); !w)
    return std::unexpected(JobError(JobError::Failed{file, w.error().message(), kStage}));
  return {};
}

}  // namespace vx_jobs::clips::job
