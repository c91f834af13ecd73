#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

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

namespace {

// The conversation with the service over one window: what was said, what it
// cost, the model that answered last, and whether an answer has already been
// sent back for correction or the conversation started afresh.
struct Exchange {
  const AiContext& ai;
  bool editing_rules;
  std::span<const WordView> window;
  bool short_answer;
  const std::optional<std::filesystem::path>& recorded;
  std::string payload;
  std::string key;
  json::Array conversation{decide_message("user", payload)};
  Usage usage{};
  std::optional<std::string> named{};
  bool fresh_start = false;
  bool corrected = false;

  std::uint32_t first() const { return window.front().i; }
  std::uint32_t last() const { return window.back().i; }

  // One request over the conversation; a retry gets the larger budget.
  std::expected<json::Value, std::string> ask(std::uint32_t attempt) {
    const std::uint32_t budget = max_tokens_for(window.size(), short_answer, attempt > 0);
    auto body = cut_body(ai.model, ai.effort, ai.fallback, editing_rules, conversation);
    body.as_object()["max_tokens"] = budget;
    auto answer = call(ai, body, std::chrono::seconds(decide_timeout_s(budget, window)));
    if (!answer) return answer;
    usage += Usage::from_response(*answer);
    if (const auto* model = decide_string_at(*answer, "model")) named = *model;
    return answer;
  }
  void reject(std::uint32_t attempt, const json::Value& answer, std::string_view why) const {
    if (recorded) record_rejected(*recorded, key, attempt, answer, why);
  }
  Undecided undecided(std::string message) const {
    return Undecided{std::move(message), named, usage};
  }
  // Keeps the assistant's answer in the conversation and asks once more.
  void correct(const json::Value& answer, std::string request) {
    conversation.push_back(decide_message("assistant", decide_content(answer)));
    conversation.push_back(decide_message("user", std::move(request)));
    corrected = true;
  }
  // Forgets an empty answer: the words again, with a note on what is wanted.
  void start_afresh() {
    conversation =
        json::Array{decide_message("user", fmt::format("{}\n\n{}", payload, kEmptyNote))};
    fresh_start = true;
    corrected = false;
  }
};

// Why an answer ended before it was whole, as the undecided message; whether
// it is kept among the rejected answers.
struct Stopped {
  std::string message;
  bool rejected = false;
};

std::optional<Stopped> stopped(const json::Value& answer) {
  const auto* stop = decide_string_at(answer, "stop_reason");
  if (stop && *stop == "max_tokens")
    return Stopped{"The AI edit's answer ran past the token limit.", true};
  if (stop && *stop == "refusal") {
    const auto* details = answer.find("stop_details");
    const auto* category = details ? decide_string_at(*details, "category") : nullptr;
    return Stopped{fmt::format("The AI edit declined this transcript (refusal: {}).",
                               category ? *category : "unspecified")};
  }
  return std::nullopt;
}

// An answer whose ranges stop before the window's last word.
struct StoppedEarly {
  std::uint32_t end = 0;
  json::Value parsed;
};
// What an answer's text amounts to: a problem to send back, ranges that stop
// early, or an answer that passes.
using Verdict = std::variant<std::string, StoppedEarly, validate::ValidatedAnswer>;

Verdict judge(const std::string& text, std::uint32_t first, std::uint32_t last,
              bool editing_rules) {
  auto parsed = json::parse(text);
  if (!parsed) return fmt::format("not valid JSON: {}", parsed.error().text());
  auto checked = validate::validate(*parsed, first, last);
  if (auto* problem = std::get_if<validate::AnswerProblem>(&checked)) {
    if (auto* m = std::get_if<validate::AnswerProblem::Message>(&problem->kind)) return m->text;
    return StoppedEarly{std::get<validate::AnswerProblem::StoppedEarly>(problem->kind).end_word,
                        std::move(*parsed)};
  }
  auto accepted = std::move(std::get<validate::ValidatedAnswer>(checked));
  if (!editing_rules)
    for (const auto& r : accepted.ranges)
      if (!decide_stack_label(r.label))
        return fmt::format(
            "label \"{}\" is not one of content, retake, stumble, filler, off-camera, reaction",
            label_name(r.label));
  return accepted;
}

// A corrected answer that still stops short: what it decided stands, and the
// built-in rules decide the words after it.
Decision finish_by_rules(const Exchange& ex, const StoppedEarly& early) {
  auto shortened = validate::validate(early.parsed, ex.first(), early.end);
  auto* kept = std::get_if<validate::ValidatedAnswer>(&shortened);
  if (!kept)
    return ex.undecided(
        fmt::format("The AI edit's answer failed validation twice (ranges end at word {}, not {}).",
                    early.end, ex.last()));
  auto ranges = std::move(kept->ranges);
  const auto rest = std::find_if(ex.window.begin(), ex.window.end(),
                                 [&](const WordView& w) { return w.i > early.end; });
  for (auto& r : rules::rules(ex.window.subspan(rest - ex.window.begin())))
    ranges.push_back(std::move(r));
  auto warnings = std::move(kept->warnings);
  warnings.push_back(
      fmt::format("The AI edit's answer stopped at word {}; words {}\u2013{} were decided by the "
                  "built-in rules.",
                  early.end, early.end + 1, ex.last()));
  return Decided{std::move(ranges), std::move(kept->lines), ex.named.value_or(ex.ai.model),
                 std::move(warnings), ex.usage};
}

// A passing answer, kept for the next run of the same words.
Decision accept(const Exchange& ex, validate::ValidatedAnswer answer,
                std::vector<std::string> warnings) {
  Decided decided{std::move(answer.ranges), std::move(answer.lines), ex.named.value_or(ex.ai.model),
                  std::move(warnings), ex.usage};
  if (ex.recorded)
    record_answer(*ex.recorded, ex.key,
                  Cached{decided.ranges, decided.lines, decided.model, decided.warnings});
  log::emit(log::Level::Info, kLogTarget, "retake pass validated",
            {{"calls", std::to_string(ex.usage.calls)},
             {"ranges", std::to_string(decided.ranges.size())},
             {"cache_read", std::to_string(ex.usage.cache_read_input_tokens)}});
  return decided;
}

}  // namespace

Decision decide(const AiContext& ai, bool editing_rules, std::span<const WordView> window,
                const std::optional<std::filesystem::path>& recorded, bool short_answer) {
  if (window.empty()) return Decided{{}, {}, ai.model, {}, {}};

  std::vector<const WordView*> pointers;
  pointers.reserve(window.size());
  for (const auto& w : window) pointers.push_back(&w);
  std::string payload = prompt::payload_for(editing_rules, pointers);
  std::string key = cache_key(editing_rules, payload, ai.model, ai.effort);
  if (recorded) {
    if (auto cached = recorded_answer(*recorded, key, window.front().i, window.back().i))
      return Decided{std::move(cached->ranges),
                     std::move(cached->lines),
                     std::move(cached->model),
                     std::move(cached->warnings),
                     {}};
  }
  Exchange ex{ai,       editing_rules,      window,        short_answer,
              recorded, std::move(payload), std::move(key)};
  const std::uint32_t first = ex.first(), last = ex.last();

  // At most one fresh start after an empty answer and one correction.
  for (std::uint32_t attempt = 0; attempt < kRequests; ++attempt) {
    auto answer = ex.ask(attempt);
    if (!answer) return ex.undecided(answer.error());
    if (auto stop = stopped(*answer)) {
      if (stop->rejected) ex.reject(attempt, *answer, "max_tokens");
      return ex.undecided(std::move(stop->message));
    }

    const std::string text = decide_answer_text(*answer);
    if (!ex.fresh_start && !ex.corrected && decide_is_empty(text)) {
      ex.reject(attempt, *answer, "an empty answer");
      log::emit(log::Level::Info, kLogTarget, "retake response was empty; asked again");
      ex.start_afresh();
      continue;
    }

    auto verdict = judge(text, first, last, editing_rules);
    if (auto* early = std::get_if<StoppedEarly>(&verdict)) {
      if (ex.corrected) return finish_by_rules(ex, *early);
      const auto why = fmt::format("ranges must end at word {}; they end at {}", last, early->end);
      ex.reject(attempt, *answer, why);
      log::emit(log::Level::Info, kLogTarget,
                "retake response stopped early; one corrective retry");
      ex.correct(*answer,
                 fmt::format("Your answer failed validation: {}. Return a corrected answer: "
                             "ranges that partition ALL words {}-{} exactly (every clip, "
                             "contiguous, ascending, no gaps or overlaps), \"keep\" only with "
                             "label \"content\".",
                             why, first, last));
      continue;
    }

    if (auto* accepted = std::get_if<validate::ValidatedAnswer>(&verdict)) {
      auto warnings = std::move(accepted->warnings);
      if (auto contradiction = validate::inconsistent(*accepted)) {
        if (!ex.corrected) {
          ex.reject(attempt, *answer, *contradiction);
          log::emit(log::Level::Info, kLogTarget,
                    "retake response contradicts its own grouping; one corrective retry");
          ex.correct(*answer,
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
      return accept(ex, std::move(*accepted), std::move(warnings));
    }

    const std::string& problem = std::get<std::string>(verdict);
    if (ex.corrected)
      return ex.undecided(
          fmt::format("The AI edit's answer failed validation twice ({}).", problem));
    ex.reject(attempt, *answer, problem);
    log::emit(log::Level::Info, kLogTarget,
              "retake response failed validation; one corrective retry");
    ex.correct(*answer, fmt::format("Your answer failed validation: {}. Return a corrected answer: "
                                    "ranges that partition words {}-{} exactly (contiguous, "
                                    "ascending, no gaps or overlaps), \"keep\" only with label "
                                    "\"content\".",
                                    problem, first, last));
  }
  // Three requests are made only after an empty answer and a correction, and
  // the third always ends above.
  return ex.undecided("The AI edit's answer failed validation twice (no answer).");
}

}  // namespace vx_retake::client
