// The two system blocks every short-clip question of a run carries: the
// finder's standing instructions, and the long video's transcript as the
// numbered sentences the answers name.

#include <fmt/core.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "vx_looks/clips_request.hpp"
#include "vx_looks/clips_text.hpp"

namespace vx_jobs::clips {

namespace json = vx_core::json;

namespace text {

namespace {

std::string clock(double seconds) {
  const auto whole = static_cast<std::int64_t>(std::max(0.0, seconds));
  if (whole < 3600) return fmt::format("{:02}:{:02}", whole / 60, whole % 60);
  return fmt::format("{}:{:02}:{:02}", whole / 3600, whole / 60 % 60, whole % 60);
}

}  // namespace

std::string transcript_block(std::span<const Sentence> sentences, std::uint32_t rate) {
  const double per_second = rate < 2 ? 1.0 : static_cast<double>(rate);
  std::string out;
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    const auto& s = sentences[i];
    out += fmt::format("[s{:03} {}] {}\n", s.n, clock(static_cast<double>(s.start) / per_second),
                       s.text);
    if (i + 1 == sentences.size()) break;
    const double silence = static_cast<double>(sentences[i + 1].start - s.end) / per_second;
    if (silence >= 0.7) out += fmt::format("[pause {:.1f}s]\n", silence);
  }
  return out;
}

}  // namespace text

namespace find {

namespace {

constexpr std::string_view kFinderVersion = "clips-find-v1";

std::string instructions(bool hook_first) {
  std::string out = fmt::format(
      "You are a short-form video editor working inside Morvane (clip finder {}). You turn one "
      "long talking-head video into standalone vertical clips.\n",
      kFinderVersion);
  out +=
      "The transcript comes as numbered sentences, one line each in the form \"[s042 03:12] "
      "text\", with \"[pause 1.2s]\" markers between them. Code turns the sentence and word IDs "
      "you return into times and checks everything you return, so never write timestamps.\n"
      "\n"
      "Finding clips:\n"
      "- A clip is one contiguous stretch that works on its own: a viewer who saw nothing else "
      "understands it.\n"
      "- It starts on the first word of a sentence and ends at the end of a sentence (T1); never "
      "mid-thought.\n"
      "- It carries one idea with a payoff (a claim and its reason, a story and its point, a tip "
      "and why it works).\n"
      "- Prefer a strong opening line (a hook) and energy; penalize asides unrelated to the "
      "video's main topic (T12), inside jokes, and openings that point at something outside the "
      "clip (\"he\", \"as I said\", \"that's why\") (T10).\n"
      "- Score each candidate 1-5 on hook, standalone, single_idea, payoff and energy, honestly; "
      "give a one-sentence reason that a busy editor would accept; no virality claims.\n"
      "- Candidates must not overlap each other or any span you are told is taken; spread them "
      "across different topics.\n"
      "- Copy first_words (3-6 words) and last_words (3-6 words) exactly from the transcript, so "
      "that code can check the range.\n"
      "\n"
      "Tightening a clip, only with the owner's approved rules:\n"
      "- T4 (locked): deletion only; kept words keep their order; nothing is added, reworded or "
      "repeated.\n"
      "- T2/T3: drop lead-in filler (\"So\", \"Yeah\", \"Um\", \"Okay so\") before the first "
      "real statement, and trail-off after the payoff (\"you know\", \"so yeah\", \"anyway\").\n"
      "- T5: cut only between words where there is a real gap, at a clause or sentence "
      "boundary.\n"
      "- T6: never join one sentence's subject to another sentence's predicate.\n"
      "- T7 (locked): never drop negations, qualifiers or attributions (\"not\", \"never\", "
      "\"sometimes\", \"I used to\", \"my coach said\") unless their whole sentence goes.\n"
      "- T8: at most 4 cuts per 15 seconds.\n"
      "- T10: if the clip opens with a reference to something outside it, keep what it refers to "
      "or say so in dropped_summary.\n"
      "\n";
  out += hook_first ? "- T11 (on): you may name one hook line (hook_range) that would be stronger "
                      "first; it is shown to the owner, never moved by you."
                    : "- T11 is off: hook_range is always null.";
  return out;
}

json::Value text_block(std::string text, json::Object cache) {
  return json::Object{
      {"type", "text"}, {"text", std::move(text)}, {"cache_control", std::move(cache)}};
}

}  // namespace

json::Value system(bool hook_first, std::string_view transcript) {
  // Both blocks are marked for the service's prompt cache, so the finding
  // question and every tightening of the run reuse them; the instructions
  // never change within the hour.
  return json::Array{
      text_block(instructions(hook_first), json::Object{{"type", "ephemeral"}, {"ttl", "1h"}}),
      text_block(fmt::format("<transcript>\n{}</transcript>", transcript),
                 json::Object{{"type", "ephemeral"}})};
}

}  // namespace find

}  // namespace vx_jobs::clips
