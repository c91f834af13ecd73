#include "vx_looks/clips_request.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

namespace vx_jobs::clips {

namespace json = vx_core::json;

namespace {

json::Value strings(std::initializer_list<std::string_view> names) {
  json::Array out;
  for (auto n : names) out.emplace_back(std::string(n));
  return out;
}

json::Value typed(std::string_view type) {
  return json::Object{{"type", std::string(type)}};
}

json::Value closed_object(json::Object properties, json::Value required) {
  return json::Object{{"type", "object"},
                      {"additionalProperties", false},
                      {"required", std::move(required)},
                      {"properties", std::move(properties)}};
}

json::Value array_of(json::Value items) {
  return json::Object{{"type", "array"}, {"items", std::move(items)}};
}

}  // namespace

namespace find {

std::string find_ask(std::uint32_t wanted, const text::LengthRange& length,
                     std::span<const std::pair<std::uint32_t, std::uint32_t>> taken) {
  // The window is speech before pauses, fillers and retakes come out, so it
  // is asked longer than the clip; its ends stay where a finder can work.
  const double low = std::max(length.target_s * 1.4, 18.0);
  const double high = std::min(length.max_s * 2.4, 55.0);
  std::string out = fmt::format(
      "Find the {} best candidate clips in this video, best first. Each is a window of about "
      "{:.0f}-{:.0f} seconds of speech: after its pauses, fillers and retakes are cut and it is "
      "tightened, it must make a {:.0f}-{:.0f} second clip (target {:.0f} s).",
      wanted, low, high, length.min_s, length.max_s, length.target_s);
  if (!taken.empty()) {
    std::string spans;
    for (const auto& label : taken_labels(taken)) {
      if (!spans.empty()) spans += ", ";
      spans += label;
    }
    out += fmt::format(
        " These spans are taken: {}. Don't overlap any of them; prefer other topics.", spans);
  }
  return out;
}

json::Value find_schema() {
  json::Object scores;
  for (auto name : {"hook", "standalone", "single_idea", "payoff", "energy"})
    scores.emplace(name, typed("integer"));
  json::Object candidate;
  for (auto name :
       {"start_id", "end_id", "first_words", "last_words", "hook_quote", "topic", "reason"})
    candidate.emplace(name, typed("string"));
  candidate.emplace(
      "scores", closed_object(std::move(scores),
                              strings({"hook", "standalone", "single_idea", "payoff", "energy"})));
  return closed_object(
      json::Object{{"candidates", array_of(closed_object(
                                      std::move(candidate),
                                      strings({"start_id", "end_id", "first_words", "last_words",
                                               "hook_quote", "topic", "scores", "reason"})))}},
      strings({"candidates"}));
}

void thinking_fields(json::Object& body, bool adaptive) {
  body.insert_or_assign("thinking", typed(adaptive ? "adaptive" : "between_tools"));
}

json::Value request(std::string_view model, const json::Value& system, std::string_view user_text,
                    const json::Value& schema, std::uint32_t max_tokens, bool adaptive) {
  json::Object body{
      {"model", std::string(model)},
      {"max_tokens", std::uint64_t{max_tokens}},
      {"system", system},
      {"messages",
       json::Array{json::Object{{"role", "user"}, {"content", std::string(user_text)}}}},
      {"output_config",
       json::Object{{"format", json::Object{{"type", "json_schema"}, {"schema", schema}}},
                    {"effort", "low"}}}};
  thinking_fields(body, adaptive);
  return body;
}

}  // namespace find

namespace tighten {

std::string ask(std::span<const vx_core::schema::transcript::Word> words,
                std::span<const std::size_t> clip, const text::LengthRange& length,
                std::uint32_t rate, double current_s) {
  const double ticks = rate < 2 ? 1.0 : static_cast<double>(rate);
  std::string list;
  for (std::size_t k = 0; k < clip.size(); ++k) {
    const auto& w = words[clip[k]];
    list += fmt::format("w{:05}:{}{}", clip[k], w.text, w.punct);
    if (k + 1 == clip.size()) break;
    list += ' ';
    const double gap = static_cast<double>(words[clip[k + 1]].start.value - w.end.value) / ticks;
    if (gap >= 0.3) list += fmt::format("|{:.1f}s| ", gap);
  }
  // Four cuts for every 15 seconds asked for, and always room for one.
  const auto cuts = std::max<std::int64_t>(std::llround(length.target_s * 4.0 / 15.0), 1);
  return fmt::format(
      "Tighten this clip. It is {:.1f} s now and must be {:.0f}-{:.0f} s (target {:.0f} s) with "
      "at most {} cuts. Return keep_ranges as pairs of word IDs from the words below (deletion "
      "only), hook_range, and a short dropped_summary.\n{}",
      current_s, length.min_s, length.max_s, length.target_s, cuts, list);
}

json::Value schema() {
  const json::Value ids = array_of(typed("string"));
  return closed_object(
      json::Object{{"keep_ranges", array_of(ids)},
                   {"hook_range", json::Object{{"anyOf", json::Array{typed("null"), ids}}}},
                   {"dropped_summary", typed("string")}},
      strings({"keep_ranges", "hook_range", "dropped_summary"}));
}

}  // namespace tighten

}  // namespace vx_jobs::clips
