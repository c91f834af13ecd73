#include "vx_jobs/real_corpus.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "vx_jobs/folder.hpp"
#include "vx_jobs/stored_numbers.hpp"
#include "vx_core/env.hpp"
#include "vx_core/json.hpp"
#include "vx_core/schema/plan_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_jobs/real_corpus_json.hpp"
#include "vx_plan/planner.hpp"

namespace vx_jobs::real_corpus {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kAppVersion = "1.0.4";

Clip& corpus_clip(Corpus& corpus, std::string_view media_blake3, std::string_view path,
                  std::string_view name) {
  auto it = std::ranges::find(corpus.clips, media_blake3, &Clip::media_blake3);
  if (it == corpus.clips.end()) {
    corpus.clips.push_back({std::string(media_blake3), {}, {}, {}, {}, {}});
    it = std::prev(corpus.clips.end());
  }
  it->path = path;
  it->name = name;
  return *it;
}
}  // namespace

const std::string_view kComment =
    "Owner verdicts on real clips (written by the app's Approve / Not right; never edit the "
    "media). Approved: the edit as approved, checked by vantrel eval and clip-report (a changed "
    "cut is a regression shown to the owner; re-approving accepts it). Not right: must-fix items, "
    "open until the clip is approved again. Evaluation only: never tuned on; held-out clips "
    "(every 4th, a recording session kept together) report numbers only. See "
    "crates/vx-jobs/src/real_corpus.";

Versions Versions::now(std::string_view retake_prompt_version, bool policy) {
  std::string retake(retake_prompt_version);
  retake += "|last-take-v20+second-sign-v1|rule-engine-v6|";
  retake += policy ? "policy-v4" : "no-policy";
  return {std::move(retake), std::string(vx_plan::planner::kPlannerTag), std::string(kAppVersion)};
}

fs::path default_path(const fs::path& folder) {
  if (auto set = vx_core::env::var("VANTREL_REAL_CORPUS")) return fs::path(*set);
  return folder / "real_clip_corpus.json";
}

Corpus load(const fs::path& file) {
  Corpus corpus = loaders::load_or_empty<Corpus>(loaders::rows::real_corpus, file);
  auto text = vx_core::files::read_all(file.parent_path() / "pairs" / "registry.json");
  if (!text) return corpus;
  auto registry = vx_core::json::parse(*text);
  if (!registry || !registry->is_array()) return corpus;
  const auto& entries = registry->as_array();
  const auto raws = registry_raws(entries);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].is_object()) continue;
    const auto& o = entries[i].as_object();
    auto hash = o.find("raw_blake3");
    if (hash != o.end() && hash->second.is_string())
      corpus.registered.emplace_back(hash->second.as_string(), raws[i]);
  }
  return corpus;
}

std::expected<void, vx_core::files::FileError> save(const fs::path& file, Corpus& corpus) {
  corpus.comment = kComment;
  auto text = vx_core::json::to_json(corpus);
  if (!text)
    return std::unexpected(vx_core::files::FileError{"writing", file, text.error().message});
  if (file.has_parent_path())
    if (auto made = detail::make_folder(file.parent_path(), "creating the corpus folder"); !made)
      return made;
  return vx_core::files::write_atomic(file, *text + "\n");
}

void approve(Corpus& corpus, std::string_view media_blake3, std::string_view path,
             std::string_view name, Snapshot snapshot) {
  Clip& clip = corpus_clip(corpus, media_blake3, path, name);
  for (Issue& issue : clip.not_right)
    if (issue.status == "open") {
      issue.status = "fixed";
      issue.fixed_at_ms = snapshot.at_ms;
    }
  clip.approved = std::move(snapshot);
}

void not_right(Corpus& corpus, std::string_view media_blake3, std::string_view path,
               std::string_view name, std::optional<std::string> note, std::optional<double> time_s,
               std::int64_t now_ms, Versions versions) {
  Clip& clip = corpus_clip(corpus, media_blake3, path, name);
  std::erase_if(clip.not_right,
                [&](const Issue& i) { return i.status == "open" && i.time_s == time_s; });
  clip.not_right.push_back(
      {std::move(note), time_s, now_ms, std::move(versions), "open", std::nullopt});
  clip.approved.reset();
}

std::vector<Cut> snapshot_cuts(std::span<const vx_core::schema::plan::Cut> cuts, double rate) {
  std::vector<Cut> out;
  out.reserve(cuts.size());
  for (const auto& c : cuts) {
    std::string label;
    for (char ch : vx_core::record::name_of(c.label))
      if (ch != '_') label += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    out.push_back({detail::to_thousandths(static_cast<double>(c.a_in.value) / rate),
                   detail::to_thousandths(static_cast<double>(c.a_out.value) / rate),
                   std::move(label), c.enabled});
  }
  return out;
}

Snapshot snapshot(const vx_core::schema::plan::EditPlan& plan,
                  std::span<const vx_core::schema::transcript::Word> words, std::uint32_t cap_ms,
                  double duration_s, Versions versions, std::int64_t now_ms) {
  Snapshot out;
  out.at_ms = now_ms;
  out.cap_ms = cap_ms;
  out.versions = std::move(versions);
  for (std::size_t k = 0; k < words.size(); ++k) {
    auto& runs = word_kept(words[k], plan.keeps) ? out.kept_words : out.cut_words;
    const bool joins = k > 0 && !runs.empty() && runs.back()[1] == words[k - 1].i &&
                       word_kept(words[k - 1], plan.keeps) == word_kept(words[k], plan.keeps);
    if (joins)
      runs.back()[1] = words[k].i;
    else
      runs.push_back({words[k].i, words[k].i});
  }
  const double rate = static_cast<double>(plan.source_rate.get());
  out.cuts = snapshot_cuts(plan.cuts, rate);
  std::int64_t kept = 0;
  for (const auto& k : plan.keeps) kept += k.a_out.value - k.a_in.value;
  out.kept_s = detail::to_thousandths(static_cast<double>(kept) / rate);
  out.duration_s = detail::to_thousandths(duration_s);
  out.words = static_cast<std::uint32_t>(
      std::min<std::size_t>(words.size(), std::numeric_limits<std::uint32_t>::max()));
  return out;
}

bool word_kept(const vx_core::schema::transcript::Word& word,
               std::span<const vx_core::schema::plan::Keep> keeps) {
  std::int64_t start = word.start.value;
  std::int64_t end = word.end.value;
  if (word.aligned_start && word.aligned_end &&
      word.aligned_start->value < word.aligned_end->value) {
    start = word.aligned_start->value;
    end = word.aligned_end->value;
  }
  const std::int64_t middle = start + (end - start) / 2;
  return std::any_of(keeps.begin(), keeps.end(), [&](const vx_core::schema::plan::Keep& k) {
    return k.a_in.value <= middle && middle < k.a_out.value;
  });
}

std::vector<std::string> registry_raws(std::span<const vx_core::json::Value> entries) {
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (const auto& e : entries) {
    std::string raw;
    if (e.is_object()) {
      auto it = e.as_object().find("raw_name");
      if (it != e.as_object().end() && it->second.is_string()) raw = it->second.as_string();
    }
    out.push_back(std::move(raw));
  }
  return out;
}

}  // namespace vx_jobs::real_corpus
