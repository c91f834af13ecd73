#include "vx_pipeline/project_compose.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <system_error>

#include "vx_acoustic/arrays.hpp"
#include "vx_core/files.hpp"
#include "vx_core/int128.hpp"
#include "vx_core/json.hpp"
#include "vx_core/schema/speech_json.hpp"
#include "vx_core/utf8.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_pipeline/project.hpp"
#include "vx_jobs/retake.hpp"
#include "vx_pipeline/review.hpp"
#include "vx_jobs/transcribe.hpp"

namespace vx_jobs::project {

namespace fs = std::filesystem;
using vx_core::json::Value;
using vx_core::schema::transcript::Word;

namespace {

constexpr std::string_view kAdding = "adding";

JobError adding_failure(const Analysis& job, std::string message) {
  return JobError::Failed{job.media.path, std::move(message), kAdding};
}

std::uint32_t project_rate_of(const Analysis& job) {
  return job.track.source_rate.get();
}

std::int64_t transcript_mid(const Word& w) {
  return (w.start.value + std::max(w.start.value, w.end.value)) / 2;
}

}  // namespace

std::int64_t part_to_project(std::int64_t p, const combine::Part& part, std::uint32_t rate) {
  const vx_core::i128 moved = static_cast<vx_core::i128>(p - part.src_at) * rate /
                              std::max<std::uint32_t>(part.src_rate, 1);
  return part.at[0] + static_cast<std::int64_t>(moved);
}

namespace {

// The part holding the project sample, by its place in the list.
std::optional<std::size_t> part_holding(std::span<const combine::Part> list, std::int64_t sample) {
  for (std::size_t k = 0; k < list.size(); ++k)
    if (list[k].at[0] <= sample && sample < list[k].at[1]) return k;
  return std::nullopt;
}

std::int64_t cue_midpoint(std::span<const Word> words, std::size_t first) {
  return first < words.size() ? transcript_mid(words[first]) : 0;
}

// One group of every cue, for a video that is not a project.
std::vector<std::vector<std::size_t>> every_cue(std::size_t count) {
  std::vector<std::size_t> all(count);
  for (std::size_t k = 0; k < count; ++k) all[k] = k;
  return {std::move(all)};
}

using PaintedWords = std::map<std::uint32_t, std::pair<std::string, vx_retake::Label>>;

void paint_ranges(PaintedWords& into, std::span<const vx_retake::Range> ranges,
                  const std::map<std::uint32_t, std::uint32_t>& to_project_word) {
  for (const auto& r : ranges)
    for (std::uint64_t n = r.first; n <= r.last; ++n)
      if (auto it = to_project_word.find(static_cast<std::uint32_t>(n));
          it != to_project_word.end())
        into[it->second] = {r.note, r.label};
}

std::vector<vx_retake::Range> rebuild_ranges(const PaintedWords& painted,
                                             std::span<const Word> words) {
  std::vector<vx_retake::Range> out;
  for (const auto& w : words) {
    std::string note;
    auto label = vx_retake::Label::Content;
    if (auto it = painted.find(w.i); it != painted.end()) std::tie(note, label) = it->second;
    if (!out.empty() && out.back().label == label && out.back().note == note &&
        out.back().last + 1 == w.i) {
      out.back().last = w.i;
    } else {
      out.push_back({w.i, w.i, label, std::move(note)});
    }
  }
  return out;
}

}  // namespace

std::vector<combine::Part> parts(const Analysis& job) {
  auto manifest = combine::load(job.media.path);
  return manifest ? std::move(manifest->parts) : std::vector<combine::Part>{};
}

std::optional<fs::path> source_dir(const Analysis& job, std::string_view key) {
  return part_folder(job.dir.path(), key);
}

std::expected<std::vector<std::pair<fs::path, WordPairs>>, JobError> part_words(
    const Analysis& job, const vx_core::schema::transcript::Transcript& transcript) {
  std::vector<std::pair<fs::path, WordPairs>> out;
  const auto rate = project_rate_of(job);
  for (const auto& part : parts(job)) {
    auto folder = source_dir(job, part.source);
    if (!folder) {
      if (!job_key(part.source))
        return std::unexpected(adding_failure(job, "no transcript for part " + part.source));
      return std::unexpected(adding_failure(job, "the project's folder is missing"));
    }
    auto own = transcribe::load_transcript_in(*folder);
    if (!own) return std::unexpected(adding_failure(job, "no transcript for part " + part.source));
    const auto window = window_of(part, rate);
    const auto a = project_words_in_span(transcript.words, window);
    const auto b = part_words_in_window(own->transcript.words, window);
    const auto misaligned = [&](std::size_t second) {
      return adding_failure(job,
                            "the words of an added part don't line up with its own "
                            "transcript (" +
                                std::to_string(a.size()) + " vs " + std::to_string(second) +
                                " words)");
    };
    if (a.size() != b.size()) return std::unexpected(misaligned(b.size()));
    WordPairs pairs;
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (a[k].get().text != b[k].get().text) return std::unexpected(misaligned(a.size()));
      pairs.emplace_back(a[k].get().i, b[k].get().i);
    }
    out.emplace_back(std::move(*folder), std::move(pairs));
  }
  return out;
}

std::optional<vx_core::schema::speech::SpeechTrack> compose_track(const fs::path& job_folder,
                                                                  const fs::path& video) {
  auto manifest = combine::load(video);
  if (!manifest || !manifest->canvas || manifest->parts.empty()) return std::nullopt;
  const std::uint32_t rate = manifest->canvas->sample_rate;
  std::optional<vx_core::schema::speech::SpeechTrack> out;
  std::vector<vx_core::schema::speech::Region> regions;
  for (const auto& part : manifest->parts) {
    auto folder = part_folder(job_folder, part.source);
    if (!folder) return std::nullopt;
    auto track = loaders::load<vx_core::schema::speech::SpeechTrack>(
                     loaders::rows::speech_analysis, *folder / "acoustic" / "speech_track.json")
                     .value_or(std::nullopt);
    if (!track) return std::nullopt;
    for (auto r : track->regions) {
      const auto start = std::max(part.at[0], part_to_project(r.start.value, part, rate));
      const auto end = std::min(part.at[1], part_to_project(r.end.value, part, rate));
      if (start >= end) continue;
      r.start.value = start;
      r.end.value = end;
      regions.push_back(r);
    }
    if (!out) out = std::move(*track);
  }
  std::stable_sort(regions.begin(), regions.end(), [](const auto& x, const auto& y) {
    return std::pair(x.start, x.end) < std::pair(y.start, y.end);
  });
  out->regions = std::move(regions);
  return out;
}

std::optional<Value> cached_answer(const fs::path& folder, std::string_view prefix) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  struct Entry {
    fs::path path;
    std::optional<fs::file_time_type> time;
  };
  std::vector<Entry> entries;
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::string name =
        vx_core::utf8::repaired(it->path().filename().string(), vx_core::utf8::Repair::EachPiece);
    if (!name.starts_with(prefix) || !name.ends_with(".json")) continue;
    std::error_code time_ec;
    const auto time = fs::last_write_time(it->path(), time_ec);
    entries.push_back({it->path(), time_ec ? std::nullopt : std::optional(time)});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.time < b.time; });
  for (auto e = entries.rbegin(); e != entries.rend(); ++e)
    if (auto v = read_json_value(e->path)) return v;
  return std::nullopt;
}

std::expected<void, JobError> compose_transcribers(const Analysis& job, std::uint32_t project_rate,
                                                   std::int64_t length, std::string_view cloud_name,
                                                   std::string_view local_name) {
  vx_core::json::Array cloud, local;
  std::optional<Value> local_base;
  for (const auto& part : parts(job)) {
    auto folder = source_dir(job, part.source);
    if (!folder) {
      if (!job_key(part.source))
        return std::unexpected(adding_failure(job, "no transcript for part " + part.source));
      return std::unexpected(adding_failure(job, "the project's folder is missing"));
    }
    const auto window = window_of(part, project_rate);
    auto answer = cached_answer(*folder / "transcribe", "deepgram_");
    if (!answer)
      return std::unexpected(adding_failure(job, "no transcript for part " + part.source));
    for (auto& w : words_in_window(answer_words(*answer, Recogniser::Cloud), window))
      cloud.push_back(std::move(w));
    auto own = cached_answer(*folder / "transcribe", "whisperx_");
    if (!own) continue;
    for (auto& w : words_in_window(answer_words(*own, Recogniser::Local), window))
      local.push_back(std::move(w));
    if (!local_base) local_base = std::move(*own);
  }

  const auto duration =
      static_cast<double>(length) / static_cast<double>(std::max<std::uint32_t>(project_rate, 1));
  vx_core::json::Object alternative{{"transcript", Value(std::string())},
                                    {"confidence", Value(1.0)},
                                    {"words", Value(std::move(cloud))}};
  vx_core::json::Object channel{
      {"alternatives", Value(vx_core::json::Array{Value(std::move(alternative))})}};
  vx_core::json::Object composed{
      {"metadata", Value(vx_core::json::Object{{"request_id", Value(std::string("composed"))},
                                               {"duration", Value(duration)}})},
      {"results",
       Value(vx_core::json::Object{{"channels", Value(vx_core::json::Array{Value(channel)})}})}};
  const fs::path transcribe = job.dir.path() / "transcribe";
  if (auto w = write_json_value(transcribe / std::string(cloud_name), Value(std::move(composed)));
      !w)
    return w;
  if (!local_base) return {};
  if (local_base->is_object()) {
    auto& members = local_base->as_object();
    members["words"] = Value(std::move(local));
    members["unaligned"] = Value(std::uint64_t{0});
    members["timing_s"] = Value(vx_core::json::Object{});
  }
  return write_json_value(transcribe / std::string(local_name), *local_base);
}

std::expected<std::optional<vx_retake::RetakeResult>, JobError> compose_retake(
    const Analysis& job, const vx_core::schema::transcript::Transcript& transcript) {
  if (parts(job).empty()) return std::nullopt;
  auto pairs = part_words(job, transcript);
  if (!pairs) return std::unexpected(std::move(pairs.error()));
  PaintedWords ranges, rules, llm;
  std::vector<vx_retake::TakeLine> takes;
  std::vector<vx_retake::Flagged> spans;
  std::vector<std::string> warnings;
  std::map<std::uint32_t, std::vector<vx_core::schema::visual::VisualKind>> visual;
  bool any_llm = false;
  bool any_answered = false;                 // a part is the AI edit's
  std::vector<vx_retake::Flagged> by_rules;  // the words of parts the rules decided alone
  std::optional<vx_retake::RetakeResult> composed;
  for (const auto& [folder, word_pairs] : *pairs) {
    auto stored = retake::load_retake_in(folder);
    if (!stored) return std::unexpected(adding_failure(job, "a part has no retake decisions"));
    const auto& own = stored->result;
    std::map<std::uint32_t, std::uint32_t> map;  // part word to project word
    for (const auto& [project_word, part_word] : word_pairs) map[part_word] = project_word;
    paint_ranges(ranges, own.ranges, map);
    paint_ranges(rules, own.rules_ranges, map);
    paint_ranges(llm, own.llm_ranges, map);
    any_llm = any_llm || !own.llm_ranges.empty();
    any_answered = any_answered || own.source == vx_retake::Source::Llm;
    for (const auto& line : own.takes) {
      vx_retake::TakeLine copy{line.line, line.unsure, {}};
      for (const auto& a : line.attempts) {
        auto f = map.find(a.first), l = map.find(a.last);
        if (f != map.end() && l != map.end())
          copy.attempts.push_back({f->second, l->second, a.kind});
      }
      if (!copy.attempts.empty()) takes.push_back(std::move(copy));
    }
    for (const auto& s : own.suggest_spans) {
      auto f = map.find(s.first), l = map.find(s.last);
      if (f != map.end() && l != map.end()) spans.push_back({f->second, l->second, s.reason});
    }
    // A part the rules decided alone stays theirs beside parts the AI edit
    // decided.
    if (own.source == vx_retake::Source::Rules)
      for (const auto& [part_word, project_word] : map) {
        if (!by_rules.empty() && std::uint64_t{by_rules.back().last} + 1 == project_word)
          by_rules.back().last = project_word;
        else
          by_rules.push_back({project_word, project_word, std::string(vx_retake::kRulesDecided)});
      }
    for (const auto& [n, kinds] : own.visual_words)
      if (auto it = map.find(n); it != map.end()) visual[it->second] = kinds;
    if (!composed) composed = own;
    for (const auto& w : own.warnings)
      if (std::find(warnings.begin(), warnings.end(), w) == warnings.end()) warnings.push_back(w);
  }
  if (!composed) return std::nullopt;
  composed->ranges = rebuild_ranges(ranges, transcript.words);
  composed->rules_ranges = rebuild_ranges(rules, transcript.words);
  composed->llm_ranges =
      any_llm ? rebuild_ranges(llm, transcript.words) : std::vector<vx_retake::Range>{};
  composed->takes = std::move(takes);
  if (any_answered) {
    // Answers came back for some part: the whole is the AI edit's, with the
    // rules' parts named as theirs.
    composed->source = vx_retake::Source::Llm;
    composed->fallback_used = false;
    spans.insert(spans.end(), by_rules.begin(), by_rules.end());
  }
  composed->suggest_spans = std::move(spans);
  composed->warnings = std::move(warnings);
  composed->visual_words = std::move(visual);
  return composed;
}

std::expected<std::vector<vx_plan::planner::CutRequest>, JobError> join_cuts(
    const Analysis& job, const PlanPart& plan_part) {
  std::vector<vx_plan::planner::CutRequest> out;
  const auto rate = project_rate_of(job);
  const auto request = [&](std::int64_t a, std::int64_t b) {
    vx_plan::planner::CutRequest r;
    r.signals = {"joined part: its own edit at its ends"};
    r.a_in = a;
    r.a_out = b;
    r.pin = {true, true};
    r.origin = vx_core::schema::plan::CutOrigin::Rules;
    r.label = vx_core::schema::plan::CutLabel::Pause;
    out.push_back(std::move(r));
  };
  for (const auto& part : parts(job)) {
    auto folder = source_dir(job, part.source);
    if (!folder) continue;
    auto own = review::load_cached(cache::JobDir::at(*folder));
    if (!own) return std::unexpected(std::move(own.error()));
    auto plan = plan_part(*own);
    if (!plan) return std::unexpected(std::move(plan.error()));
    std::vector<std::pair<std::int64_t, std::int64_t>> keeps;
    for (const auto& k : plan->keeps) keeps.emplace_back(k.a_in.value, k.a_out.value);
    const auto kept = clip_ranges(keeps, window_of(part, rate));
    if (kept.empty()) {
      request(part.at[0], part.at[1]);
      continue;
    }
    std::int64_t lo = kept.front().first, hi = kept.front().second;
    for (const auto& [s, e] : kept) lo = std::min(lo, s), hi = std::max(hi, e);
    const auto from = part_to_project(lo, part, rate), to = part_to_project(hi, part, rate);
    if (part.at[0] < from) request(part.at[0], from);
    if (to < part.at[1]) request(to, part.at[1]);
  }
  return out;
}

std::vector<std::vector<std::size_t>> cue_groups(const Analysis& job, std::span<const Word> words,
                                                 std::span<const std::size_t> cue_first_words) {
  const auto list = parts(job);
  if (list.empty()) return every_cue(cue_first_words.size());
  std::vector<std::vector<std::size_t>> out;
  std::vector<std::string> keys;
  for (std::size_t k = 0; k < cue_first_words.size(); ++k) {
    const auto at = part_holding(list, cue_midpoint(words, cue_first_words[k]));
    const std::string key = at ? list[*at].source : std::string();
    auto found = std::find(keys.begin(), keys.end(), key);
    if (found == keys.end()) {
      keys.push_back(key);
      out.emplace_back();
      found = keys.end() - 1;
    }
    out[static_cast<std::size_t>(found - keys.begin())].push_back(k);
  }
  return out;
}

std::vector<std::vector<std::size_t>> cue_runs(const Analysis& job, std::span<const Word> words,
                                               std::span<const std::size_t> cue_first_words) {
  const auto list = parts(job);
  if (list.empty()) return every_cue(cue_first_words.size());
  std::vector<std::vector<std::size_t>> runs;
  std::optional<std::size_t> current;
  for (std::size_t k = 0; k < cue_first_words.size(); ++k) {
    const auto at = part_holding(list, cue_midpoint(words, cue_first_words[k]));
    if (runs.empty() || (at && at != current)) {
      runs.emplace_back();
      if (at) current = at;
    }
    runs.back().push_back(k);
  }
  constexpr std::size_t kShortRun = 7;
  std::size_t k = 0;
  while (runs.size() > 1 && k < runs.size()) {
    if (runs[k].size() > kShortRun) {
      ++k;
      continue;
    }
    auto moved = std::move(runs[k]);
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(k));
    if (k == 0) {
      runs[0].insert(runs[0].begin(), moved.begin(), moved.end());
    } else {
      runs[k - 1].insert(runs[k - 1].end(), moved.begin(), moved.end());
    }
  }
  return runs;
}

std::optional<Value> read_json_value(const fs::path& path) {
  auto text = vx_core::files::read_all(path);
  if (!text) return std::nullopt;
  auto value = vx_core::json::parse(*text);
  if (!value) return std::nullopt;
  return std::move(*value);
}

std::expected<void, JobError> write_json_value(const fs::path& path, const Value& value) {
  const fs::path folder = path.parent_path();
  if (auto made = vx_core::files::create_folders(folder, vx_core::files::Reach::everyone); !made)
    return std::unexpected(
        JobError::Io{folder, kAdding, "creating folder",
                     std::error_code(made.error().code, std::generic_category())});
  if (auto w = vx_acoustic::arrays::write_atomic(path, vx_core::json::write(value)); !w)
    return std::unexpected(JobError(std::move(w.error())));
  return {};
}

}  // namespace vx_jobs::project
