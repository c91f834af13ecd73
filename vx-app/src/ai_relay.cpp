#include "vx_app/accounts/ai_relay.hpp"

#include <cmath>

#include "vx_app/estimate.hpp"
#include "vx_core/env.hpp"
#include "vx_core/json.hpp"
#include "vx_core/redact.hpp"
#include "vx_core/schema/visual_json.hpp"
#include "vx_retake/result_json.hpp"

namespace vx_app::ai {

namespace json = vx_core::json;
using json::Value;

std::string_view production_relay() {
  return VANTREL_RELAY_URL;
}

std::string_view engine_id() {
  return VANTREL_ENGINE_ID;
}

std::optional<Worker> Worker::for_app(std::shared_ptr<WorkerAccounts> accounts, Told told,
                                      bool production) {
  auto http = std::make_shared<BlockingWorker>();
  if (auto named = vx_core::env::var("MORVANE_WORKER_URL"))
    return Worker::make(*named, std::move(accounts), std::move(http), std::move(told),
                        std::string(engine_id()));
  if (!production) return std::nullopt;
  return Worker::make(production_relay(), std::move(accounts), std::move(http), std::move(told),
                      std::string(engine_id()));
}

namespace {

Value number_or_null(double v) {
  return std::isfinite(v) ? Value(v) : Value();
}

Value word_row(const vx_retake::WordView& w) {
  auto visual = json::to_value(w.visual);
  return json::Object{
      {"i", Value(std::uint64_t{w.i})},
      {"text", Value(w.text)},
      {"start_s", number_or_null(w.start_s)},
      {"end_s", number_or_null(w.end_s)},
      {"is_filler", Value(w.is_filler)},
      {"speaker", w.speaker ? Value(std::uint64_t{*w.speaker}) : Value()},
      {"visual", visual ? std::move(*visual) : Value(json::Array{})},
      {"pause_after_ms", Value(std::uint64_t{w.pause_after_ms})},
      {"clip", Value(std::uint64_t{w.clip})},
      {"level_db", w.level_db ? Value(static_cast<double>(*w.level_db)) : Value()},
      {"voicing", w.voicing ? Value(static_cast<double>(*w.voicing)) : Value()},
  };
}

}  // namespace

std::expected<vx_retake::RetakeResult, std::string> RelayAi::cut(
    std::span<const vx_retake::WordView> words, bool trim_opening_okay) {
  json::Array rows;
  std::uint64_t bytes = 0;
  for (const auto& w : words) {
    rows.push_back(word_row(w));
    bytes += w.text.size();
  }
  const auto cap = static_cast<std::int64_t>(estimate::cut_cap(words.size(), bytes));
  const Value body =
      json::Object{{"words", std::move(rows)}, {"trim_opening_okay", Value(trim_opening_okay)}};
  auto answer = worker_->post_json("/v1/cut", body, 300, cap);
  if (!answer) return std::unexpected(answer.error());
  auto result = vx_retake::read_cut_reply(std::move(*answer));
  if (!result)
    return std::unexpected(vx_core::redact::service_failure(
        "AI service", "the cut's answer: " + result.error().text()));
  return std::move(*result);
}

std::expected<std::optional<std::string>, std::string> RelayAi::title(std::string_view text) {
  const auto cap = static_cast<std::int64_t>(estimate::title_cap(text.size()));
  auto answer =
      worker_->post_json("/v1/title", json::Object{{"text", Value(std::string(text))}}, 60, cap);
  if (!answer) return std::unexpected(answer.error());
  if (const auto* title = answer->find("title"); title && title->is_string())
    return title->as_string();
  return std::nullopt;
}

}  // namespace vx_app::ai
