#include "vx_looks/clips_ask.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_looks/clips_request.hpp"

namespace vx_jobs::clips::ask {

namespace json = vx_core::json;
using namespace std::chrono_literals;

namespace {

std::string text_of(const json::Value& v) {
  return v.is_string() ? v.as_string() : std::string();
}

}  // namespace

std::expected<json::Value, std::string> answer_json(const json::Value& reply) {
  if (const auto* stop = reply.find("stop_reason"); stop && stop->is_string()) {
    if (stop->as_string() == "max_tokens")
      return std::unexpected("The AI edit's answer was cut off.");
    if (stop->as_string() == "refusal") return std::unexpected("The AI edit declined.");
  }
  std::string joined;
  if (const auto* content = reply.find("content"); content && content->is_array())
    for (const auto& block : content->as_array()) {
      const auto* type = block.find("type");
      if (!type || !type->is_string() || type->as_string() != "text") continue;
      if (const auto* t = block.find("text")) joined += text_of(*t);
    }
  auto value = json::parse(joined);
  if (!value) return std::unexpected("The AI edit's answer isn't JSON: " + value.error().text());
  return std::move(*value);
}

std::uint32_t find_tokens(std::uint32_t wanted) {
  return wanted < 2 ? 4000 : 8000;
}

double longest_candidate(const text::LengthRange& length) {
  return std::max(1.8 * length.target_s, 18.0);
}

json::Value find_body(std::string_view model, const json::Value& system, std::uint32_t wanted,
                      const text::LengthRange& length,
                      std::span<const std::pair<std::uint32_t, std::uint32_t>> taken,
                      bool adaptive) {
  return find::request(model, system, find::find_ask(wanted, length, taken), find::find_schema(),
                       find_tokens(wanted), adaptive);
}

json::Value tighten_body(std::string_view model, const json::Value& system,
                         const json::Array& messages, bool adaptive) {
  json::Value body = find::request(model, system, "", tighten::schema(), 3000, adaptive);
  body.as_object().insert_or_assign("messages", messages);
  return body;
}

std::expected<Found, std::string> find_candidates(
    const vx_retake::client::AiContext& ai, const json::Value& body, std::string_view user_text,
    std::uint32_t wanted, const std::function<Found(const json::Value&)>& check,
    const std::function<Found(Found)>& rank) {
  json::Value request = body;
  for (int attempt = 0;; ++attempt) {
    auto reply = vx_retake::client::call(ai, request, 300s);
    if (!reply) return std::unexpected(reply.error());
    auto answer = answer_json(*reply);
    if (!answer) return std::unexpected(answer.error());
    Found found = check(*answer);
    const auto* candidates = answer->find("candidates");
    const bool all_dropped = candidates && candidates->is_array() &&
                             !candidates->as_array().empty() && found.kept.empty();
    if (wanted < 2 || attempt > 0 || !all_dropped) return rank(std::move(found));
    vx_core::log::emit(vx_core::log::Level::Info, "vx_jobs",
                       "clips: the find answer had no usable moment; asked again",
                       {{"dropped", std::to_string(found.dropped.size())}});
    request = body;
    if (auto* messages = request.is_object() ? &request.as_object()["messages"] : nullptr;
        messages && messages->is_array() && !messages->as_array().empty() &&
        messages->as_array().front().is_object())
      messages->as_array().front().as_object()["content"] =
          json::Value(fmt::format("{}\n\n{}", user_text, kFindAgain));
  }
}

std::expected<tighten::Tightened, std::string> tighten_clip(
    const vx_retake::client::AiContext& ai, std::string_view prompt,
    const std::function<json::Value(const json::Array&)>& body_for,
    const std::function<std::expected<tighten::Tightened, std::string>(const json::Value&)>&
        check) {
  json::Array conversation{
      json::Object{{"role", json::Value("user")}, {"content", json::Value(prompt)}}};
  for (int attempt = 0;; ++attempt) {
    auto reply = vx_retake::client::call(ai, body_for(conversation), 180s);
    if (!reply) return std::unexpected(reply.error());
    std::string problem;
    if (auto answer = answer_json(*reply)) {
      auto checked = check(*answer);
      if (checked) return std::move(*checked);
      problem = checked.error();
    } else {
      problem = answer.error();
    }
    if (attempt > 0) return std::unexpected(problem);
    const auto* content = reply->find("content");
    conversation.push_back(json::Object{{"role", json::Value("assistant")},
                                        {"content", content ? *content : json::Value()}});
    conversation.push_back(json::Object{
        {"role", json::Value("user")},
        {"content",
         json::Value(fmt::format(
             "That answer breaks a rule: {}. Answer again with the whole tightening, fixed.",
             problem))}});
  }
}

}  // namespace vx_jobs::clips::ask
