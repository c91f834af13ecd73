#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_retake/client.hpp"
#include "vx_retake/prompt.hpp"
#include "vx_retake/rules.hpp"
#include "vx_retake/validate.hpp"

namespace vx_retake::client {

namespace {

namespace json = vx_core::json;
namespace log = vx_core::log;

constexpr std::string_view kLogTarget = "vx_retake";
constexpr std::uint32_t kLargestBudget = 32000;
constexpr int kRequests = 3;

constexpr std::string_view kEmptyNote =
    "Your previous answer was empty (no ranges). Answer again with the full answer: ranges that "
    "partition every word.";

// Every text block of the answer's content, in order, joined as one text.
std::string decide_answer_text(const json::Value& answer) {
  std::string text;
  const auto* content = answer.find("content");
  if (!content || !content->is_array()) return text;
  for (const auto& block : content->as_array()) {
    const auto* type = block.find("type");
    const auto* t = block.find("text");
    if (type && type->is_string() && type->as_string() == "text" && t && t->is_string())
      text += t->as_string();
  }
  return text;
}

const std::string* decide_string_at(const json::Value& v, std::string_view key) {
  const auto* found = v.find(key);
  return found && found->is_string() ? &found->as_string() : nullptr;
}

// A parsed answer whose ranges are missing, not a list, or an empty list.
bool decide_is_empty(const std::string& text) {
  auto parsed = json::parse(text);
  if (!parsed) return false;
  const auto* ranges = parsed->find("ranges");
  return !ranges || !ranges->is_array() || ranges->as_array().empty();
}

bool decide_stack_label(Label l) {
  return l == Label::Content || l == Label::Retake || l == Label::Stumble || l == Label::Filler ||
         l == Label::OffCamera || l == Label::Reaction;
}

json::Value decide_message(std::string_view role, json::Value content) {
  return json::Object{{"role", std::string(role)}, {"content", std::move(content)}};
}

// The answer's content as received, to stand as the assistant's turn.
json::Value decide_content(const json::Value& answer) {
  const auto* content = answer.find("content");
  return content ? *content : json::Value();
}

std::uint64_t decide_timeout_s(std::uint32_t budget, std::span<const WordView> window) {
  const double span_s = window.back().end_s - window.front().start_s;
  const std::uint64_t floor = span_s > 180.0 ? 180 : 90;
  return std::max<std::uint64_t>(60 + budget / 100, floor);
}

}  // namespace

std::uint32_t max_tokens_for(std::uint64_t words, bool short_answer, bool retry) {
  std::uint64_t budget = 0;
  if (short_answer) {
    budget = words <= 300 ? 2500 : 8000;
  } else {
    const std::uint64_t most = std::numeric_limits<std::uint32_t>::max();
    budget = words > most / 8 ? most : words * 8;
    budget = std::clamp<std::uint64_t>(budget, 8000, kLargestBudget);
  }
  if (retry) budget = std::min<std::uint64_t>(budget * 2, kLargestBudget);
  return static_cast<std::uint32_t>(budget);
}

json::Value cut_body(std::string_view model, std::string_view effort, bool fallback,
                     bool editing_rules, const json::Array& conversation) {
  json::Object system_block{{"type", "text"},
                            {"text", std::string(prompt::system_prompt_for(editing_rules))},
                            {"cache_control", json::Object{{"type", "ephemeral"}, {"ttl", "1h"}}}};
  json::Object body{
      {"model", std::string(model)},
      {"max_tokens", 8000},
      {"system", json::Array{std::move(system_block)}},
      {"messages", conversation},
      {"output_config",
       json::Object{{"format", json::Object{{"type", "json_schema"},
                                            {"schema", prompt::schema_for(editing_rules)}}},
                    {"effort", std::string(effort)}}}};
  if (fallback) body.emplace("fallbacks", "default");
  return body;
}

Decision decide(const AiContext& ai, bool editing_rules, std::span<const WordView> window,
                const std::optional<std::filesystem::path>& recorded, bool short_answer) {
  if (window.empty()) return Decided{{}, {}, ai.model, {}, {}};

  std::vector<const WordView*> pointers;
  pointers.reserve(window.size());
  for (const auto& w : window) pointers.push_back(&w);
  const std::string payload = prompt::payload_for(editing_rules, pointers);
  const std::uint32_t first = window.front().i;
  const std::uint32_t last = window.back().i;

  const std::string key = cache_key(editing_rules, payload, ai.model, ai.effort);
  if (recorded) {
    if (auto cached = recorded_answer(*recorded, key, first, last))
      return Decided{std::move(cached->ranges),
                     std::move(cached->lines),
                     std::move(cached->model),
                     std::move(cached->warnings),
                     {}};
  }
  auto reject = [&](std::uint32_t attempt, const json::Value& answer, std::string_view why) {
    if (recorded) record_rejected(*recorded, key, attempt, answer, why);
  };

  json::Array conversation{decide_message("user", payload)};
  Usage usage;
  std::optional<std::string> named;
  bool fresh_start = false;
  bool corrected = false;
  std::vector<std::string> warnings;

  auto undecided = [&](std::string message) { return Undecided{std::move(message), named, usage}; };
  // Keeps the assistant's answer in the conversation and asks once more.
  auto correct = [&](const json::Value& answer, std::string request) {
    conversation.push_back(decide_message("assistant", decide_content(answer)));
    conversation.push_back(decide_message("user", std::move(request)));
    corrected = true;
  };

  for (std::uint32_t attempt = 0; attempt < kRequests; ++attempt) {
    const std::uint32_t budget = max_tokens_for(window.size(), short_answer, attempt > 0);
    auto body = cut_body(ai.model, ai.effort, ai.fallback, editing_rules, conversation);
    body.as_object()["max_tokens"] = budget;
    const auto timeout = std::chrono::seconds(decide_timeout_s(budget, window));

    auto answer = call(ai, body, timeout);
    if (!answer) return undecided(answer.error());
    usage += Usage::from_response(*answer);
    if (const auto* model = decide_string_at(*answer, "model")) named = *model;

    const auto* stop = decide_string_at(*answer, "stop_reason");
    if (stop && *stop == "max_tokens") {
      reject(attempt, *answer, "max_tokens");
      return undecided("The AI edit's answer ran past the token limit.");
    }
    if (stop && *stop == "refusal") {
      const auto* details = answer->find("stop_details");
      const auto* category = details ? decide_string_at(*details, "category") : nullptr;
      return undecided(fmt::format("The AI edit declined this transcript (refusal: {}).",
                                   category ? *category : "unspecified"));
    }

    const std::string text = decide_answer_text(*answer);
    if (!fresh_start && !corrected && decide_is_empty(text)) {
      reject(attempt, *answer, "an empty answer");
      log::emit(log::Level::Info, kLogTarget, "retake response was empty; asked again");
      conversation =
          json::Array{decide_message("user", fmt::format("{}\n\n{}", payload, kEmptyNote))};
      fresh_start = true;
      corrected = false;
      continue;
    }

    std::string problem;
    std::optional<validate::ValidatedAnswer> accepted;
    auto parsed = json::parse(text);
    if (!parsed) {
      problem = fmt::format("not valid JSON: {}", parsed.error().text());
    } else {
      auto checked = validate::validate(*parsed, first, last);
      if (auto* stopped = std::get_if<validate::AnswerProblem>(&checked)) {
        if (auto* m = std::get_if<validate::AnswerProblem::Message>(&stopped->kind)) {
          problem = m->text;
        } else {
          const auto end = std::get<validate::AnswerProblem::StoppedEarly>(stopped->kind).end_word;
          if (!corrected) {
            const auto why = fmt::format("ranges must end at word {}; they end at {}", last, end);
            reject(attempt, *answer, why);
            log::emit(log::Level::Info, kLogTarget,
                      "retake response stopped early; one corrective retry");
            correct(*answer,
                    fmt::format("Your answer failed validation: {}. Return a corrected answer: "
                                "ranges that partition ALL words {}-{} exactly (every clip, "
                                "contiguous, ascending, no gaps or overlaps), \"keep\" only with "
                                "label \"content\".",
                                why, first, last));
            continue;
          }
          // The second answer also stops short: keep what it decided and let
          // the built-in rules decide the words after it.
          auto shortened = validate::validate(*parsed, first, end);
          auto* kept = std::get_if<validate::ValidatedAnswer>(&shortened);
          if (!kept)
            return undecided(fmt::format(
                "The AI edit's answer failed validation twice (ranges end at word {}, not {}).",
                end, last));
          auto ranges = std::move(kept->ranges);
          const auto rest = std::find_if(window.begin(), window.end(),
                                         [&](const WordView& w) { return w.i > end; });
          for (auto& r : rules::rules(window.subspan(rest - window.begin())))
            ranges.push_back(std::move(r));
          warnings = std::move(kept->warnings);
          warnings.push_back(fmt::format(
              "The AI edit's answer stopped at word {}; words {}\u2013{} were decided by the "
              "built-in rules.",
              end, end + 1, last));
          return Decided{std::move(ranges), std::move(kept->lines), named.value_or(ai.model),
                         std::move(warnings), usage};
        }
      } else {
        accepted = std::move(std::get<validate::ValidatedAnswer>(checked));
        if (!editing_rules)
          for (const auto& r : accepted->ranges)
            if (!decide_stack_label(r.label)) {
              problem = fmt::format(
                  "label \"{}\" is not one of content, retake, stumble, filler, off-camera, "
                  "reaction",
                  label_name(r.label));
              accepted.reset();
              break;
            }
      }
    }

    if (accepted) {
      warnings = std::move(accepted->warnings);
      if (auto contradiction = validate::inconsistent(*accepted)) {
        if (!corrected) {
          reject(attempt, *answer, *contradiction);
          log::emit(log::Level::Info, kLogTarget,
                    "retake response contradicts its own grouping; one corrective retry");
          correct(*answer,
                  fmt::format("Your ranges contradict your own lines: {}. Keep the whole last "
                              "complete attempt of each line (cutting only fillers or a stutter "
                              "inside it) and cut every earlier attempt. Return the full "
                              "corrected answer.",
                              *contradiction));
          continue;
        }
        warnings.push_back(fmt::format(
            "The AI edit's keep/cut didn't fully follow its own grouping of the takes ({}).",
            *contradiction));
      }
      Decided decided{std::move(accepted->ranges), std::move(accepted->lines),
                      named.value_or(ai.model), std::move(warnings), usage};
      if (recorded)
        record_answer(*recorded, key,
                      Cached{decided.ranges, decided.lines, decided.model, decided.warnings});
      log::emit(log::Level::Info, kLogTarget, "retake pass validated",
                {{"calls", std::to_string(usage.calls)},
                 {"ranges", std::to_string(decided.ranges.size())},
                 {"cache_read", std::to_string(usage.cache_read_input_tokens)}});
      return decided;
    }

    if (corrected)
      return undecided(fmt::format("The AI edit's answer failed validation twice ({}).", problem));
    reject(attempt, *answer, problem);
    log::emit(log::Level::Info, kLogTarget,
              "retake response failed validation; one corrective retry");
    correct(*answer, fmt::format("Your answer failed validation: {}. Return a corrected answer: "
                                 "ranges that partition words {}-{} exactly (contiguous, "
                                 "ascending, no gaps or overlaps), \"keep\" only with label "
                                 "\"content\".",
                                 problem, first, last));
  }
  // Three requests are made only after an empty answer and a correction, and
  // the third always ends above.
  return undecided("The AI edit's answer failed validation twice (no answer).");
}

}  // namespace vx_retake::client
