#include "vx_retake/detect.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "regroup.hpp"

#include "vx_core/log.hpp"
#include "vx_retake/chunk.hpp"
#include "vx_retake/last_take.hpp"
#include "vx_retake/policy.hpp"
#include "vx_retake/prompt.hpp"
#include "vx_retake/rules.hpp"
#include "vx_retake/second_sign.hpp"

namespace vx_retake {

namespace {

constexpr std::uint32_t kOverCutPercent = 60;
constexpr std::string_view kFallbackNote =
    "Retakes were found by the built-in rules instead of the AI edit (see the note above).";
constexpr std::string_view kCoverageNote =
    "Internal check: the merged decisions didn't cover every word once.";

// One word's decision on the AI road, from the window in which it lies
// deepest.
struct DetectSlot {
  bool filled = false;
  Label label = Label::Content;
  std::string note;
  std::size_t depth = 0;
  std::size_t window = 0;
};

struct Guarded {
  std::vector<Range> ranges;
  std::vector<Flagged> flagged;
};

Guarded guard_passes(std::span<const WordView> words, std::vector<Range> ranges,
                     std::span<const TakeLine> takes, const DetectOptions& options) {
  if (options.policy) ranges = policy::apply(words, ranges, *options.policy);
  auto last = last_take::enforce_with_takes(words, ranges, takes);
  if (!last.notes.empty())
    vx_core::log::emit(vx_core::log::Level::Debug, "vx_retake",
                       "last-take check swapped a kept fragment and a cut complete take",
                       {{"swaps", std::to_string(last.notes.size())}});
  auto signed_cuts = second_sign::apply(words, last.ranges);
  Guarded g;
  g.flagged = std::move(last.flagged);
  for (auto& f : signed_cuts.flagged) g.flagged.push_back(std::move(f));
  g.ranges =
      options.editing_rules ? std::move(signed_cuts.ranges) : to_stack_labels(signed_cuts.ranges);
  return g;
}

bool covers_every_word(const std::vector<Range>& ranges, std::size_t count) {
  if (ranges.empty() || ranges.front().first != 0) return false;
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    if (ranges[k].last < ranges[k].first) return false;
    if (k > 0 && std::uint64_t{ranges[k - 1].last} + 1 != ranges[k].first) return false;
  }
  return std::uint64_t{ranges.back().last} + 1 == count;
}

struct Asked {
  bool asked = false;
  std::vector<std::string> warnings;
  client::Usage usage;
  std::optional<std::string> model;
};

RetakeResult rules_road(std::span<const WordView> words, Asked asked,
                        const DetectOptions& options) {
  auto guarded = guard_passes(words, rules::rules(words), {}, options);
  RetakeResult r;
  if (asked.asked) asked.warnings.emplace_back(kFallbackNote);
  r.rules_ranges = guarded.ranges;
  r.ranges = std::move(guarded.ranges);
  r.source = Source::Rules;
  r.fallback_used = asked.asked;
  r.llm_model = std::move(asked.model);
  if (asked.asked)
    r.prompt_version = std::string(prompt::prompt_version_for(options.editing_rules));
  r.warnings = std::move(asked.warnings);
  r.usage = asked.usage;
  r.suggest_spans = std::move(guarded.flagged);
  r.visual_words = visual_words(words);
  return r;
}

}  // namespace

std::vector<Range> to_stack_labels(std::span<const Range> ranges) {
  std::vector<Range> out;
  for (const auto& r : ranges) {
    Range c = r;
    switch (r.label) {
      case Label::PreRoll:
      case Label::PostRoll:
      case Label::Visual:
        c.label = Label::Content;
        c.note.clear();
        break;
      case Label::FalseStart:
        c.label = Label::Stumble;
        break;
      case Label::RepeatedCta:
        c.label = Label::Retake;
        break;
      default:
        break;
    }
    if (!out.empty() && out.back().label == c.label && out.back().note == c.note &&
        std::uint64_t{out.back().last} + 1 == c.first)
      out.back().last = c.last;
    else
      out.push_back(std::move(c));
  }
  return out;
}

std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> over_cut_clips(
    std::span<const WordView> words, std::span<const Range> ranges) {
  struct Clip {
    std::uint32_t smallest = 0, largest = 0, count = 0, cut = 0;
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cuts;  // (first, last), by first
  for (const auto& r : ranges)
    if (r.label != Label::Content && r.first <= r.last) cuts.emplace_back(r.first, r.last);
  std::sort(cuts.begin(), cuts.end());
  // The furthest end among cuts starting at or before each one, so one
  // search answers whether any cut holds a word.
  std::vector<std::uint32_t> reach(cuts.size());
  for (std::size_t k = 0; k < cuts.size(); ++k)
    reach[k] = k == 0 ? cuts[k].second : std::max(reach[k - 1], cuts[k].second);
  auto is_cut = [&](std::uint32_t n) {
    auto it = std::upper_bound(cuts.begin(), cuts.end(),
                               std::pair{n, std::numeric_limits<std::uint32_t>::max()});
    return it != cuts.begin() && reach[it - cuts.begin() - 1] >= n;
  };

  std::map<std::uint32_t, Clip> clips;
  for (const auto& w : words) {
    auto [it, fresh] = clips.try_emplace(w.clip, Clip{w.i, w.i, 0, 0});
    auto& c = it->second;
    c.smallest = std::min(c.smallest, w.i);
    c.largest = std::max(c.largest, w.i);
    ++c.count;
    if (is_cut(w.i)) ++c.cut;
  }
  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> out;
  for (const auto& [_, c] : clips)
    if (std::uint64_t{c.cut} * 100 > std::uint64_t{c.count} * kOverCutPercent)
      out.emplace_back(c.smallest, c.largest,
                       static_cast<std::uint32_t>(std::uint64_t{c.cut} * 100 / c.count));
  return out;
}

RetakeResult detect(std::span<const WordView> words, const client::AiContext* client,
                    const std::optional<std::filesystem::path>& recorded, DetectOptions options) {
  if (words.empty()) return RetakeResult{};
  if (!client) return rules_road(words, {}, options);

  const auto windows = chunk::windows(words);
  const auto positions = word_positions(words);
  std::uint32_t top = 0;
  for (const auto& w : words) top = std::max(top, w.i);
  std::vector<DetectSlot> slots(words.size());
  Asked asked{true, {}, {}, {}};
  std::vector<std::pair<TakeLine, std::size_t>> tagged;
  // Where the words left without an answer begin, when a window failed after
  // earlier windows were decided.
  std::optional<std::size_t> undecided_from;

  for (std::size_t k = 0; k < windows.size(); ++k) {
    const auto [start, end] = windows[k];
    auto decision =
        client::decide(*client, options.editing_rules, words.subspan(start, end - start), recorded,
                       options.short_answer);
    if (auto* failed = std::get_if<client::Undecided>(&decision)) {
      asked.warnings.push_back(std::move(failed->message));
      asked.usage += failed->usage;
      if (failed->model) asked.model = std::move(failed->model);
      // Nothing was decided yet: the whole run is the rules'. Otherwise the
      // windows already answered keep their decisions and the rules decide
      // only the words no answer reached.
      if (k == 0) return rules_road(words, std::move(asked), options);
      undecided_from = start;
      break;
    }
    auto& d = std::get<client::Decided>(decision);
    asked.usage += d.usage;
    asked.model = std::move(d.model);
    for (auto& w : d.warnings) asked.warnings.push_back(std::move(w));
    for (auto& line : d.lines) tagged.emplace_back(std::move(line), k);
    for (const auto& r : d.ranges) {
      if (r.first > r.last) continue;
      for (std::uint64_t n = r.first; n <= std::min(r.last, top); ++n) {
        auto at = positions.find(static_cast<std::uint32_t>(n));
        if (at == positions.end()) continue;
        const std::size_t p = at->second;
        const std::size_t depth = std::min(p - start, end - 1 - p);
        auto& slot = slots[p];
        if (slot.filled && slot.depth >= depth) continue;
        slot = DetectSlot{true, r.label, r.note, depth, k};
      }
    }
  }

  std::vector<Flagged> rules_decided;
  if (undecided_from) {
    // The rules see the whole recording so that a line begun in an answered
    // window is judged with its start; their labels land only in empty slots,
    // and those words are marked as theirs.
    std::vector<DetectSlot> from_rules(words.size());
    for (const auto& r : rules::rules(words))
      for (std::uint64_t n = r.first; n <= std::min(r.last, top); ++n)
        if (auto at = positions.find(static_cast<std::uint32_t>(n)); at != positions.end())
          from_rules[at->second] = DetectSlot{true, r.label, r.note, 0, windows.size()};
    for (std::size_t p = *undecided_from; p < words.size(); ++p) {
      if (slots[p].filled) continue;
      slots[p] = from_rules[p];
      const std::uint32_t n = words[p].i;
      if (!rules_decided.empty() && std::uint64_t{rules_decided.back().last} + 1 == n)
        rules_decided.back().last = n;
      else
        rules_decided.push_back(Flagged{n, n, std::string(kRulesDecided)});
    }
  }

  std::vector<Range> merged;
  for (std::size_t p = 0; p < words.size(); ++p)
    regroup::extend(merged, words[p].i, slots[p].filled ? slots[p].label : Label::Content,
                    slots[p].note);
  if (!covers_every_word(merged, words.size())) {
    asked.warnings.emplace_back(kCoverageNote);
    return rules_road(words, std::move(asked), options);
  }
  if (undecided_from)
    asked.warnings.push_back(fmt::format(
        "Retakes from word {} on were found by the built-in rules instead of the AI edit (see "
        "the note above).",
        words[*undecided_from].i));

  std::vector<TakeLine> takes;
  for (auto& [line, k] : tagged) {
    bool keep = line.attempts.empty();
    if (!keep) {
      auto at = positions.find(line.attempts.front().first);
      keep = at == positions.end() || !slots[at->second].filled || slots[at->second].window == k;
    }
    if (keep) takes.push_back(std::move(line));
  }

  RetakeResult r;
  r.llm_ranges = options.editing_rules ? merged : to_stack_labels(merged);
  auto guarded = guard_passes(words, std::move(merged), takes, options);
  r.ranges = std::move(guarded.ranges);
  r.suggest_spans = std::move(guarded.flagged);
  for (const auto& line : takes) {
    if (!line.unsure || line.attempts.empty()) continue;
    std::uint32_t first = line.attempts.front().first, last = line.attempts.front().last;
    for (const auto& a : line.attempts) {
      first = std::min(first, a.first);
      last = std::max(last, a.last);
    }
    r.suggest_spans.push_back(
        Flagged{first, last, "unsure: a retake or a deliberate repeat? The AI edit kept it"});
  }
  if (options.guard) {
    for (const auto& [first, last, percent] : over_cut_clips(words, r.ranges)) {
      asked.warnings.push_back(
          fmt::format("The AI edit would cut {}% of a clip (words {}\u2013{}, more than {}%). Its "
                      "cuts are kept but flagged for review.",
                      percent, first, last, kOverCutPercent));
      r.suggest_spans.push_back(Flagged{first, last, "guard: most of this clip would be cut"});
    }
  }
  // Answers came back, so the result is the AI edit's; the words no answer
  // reached are named as the rules'.
  r.source = Source::Llm;
  r.llm_model = std::move(asked.model);
  r.prompt_version = std::string(prompt::prompt_version_for(options.editing_rules));
  r.fallback_used = false;
  for (auto& span : rules_decided) r.suggest_spans.push_back(std::move(span));
  r.warnings = std::move(asked.warnings);
  r.usage = asked.usage;
  r.rules_ranges = guard_passes(words, rules::rules(words), {}, options).ranges;
  r.takes = std::move(takes);
  r.visual_words = visual_words(words);
  return r;
}

}  // namespace vx_retake
