#include <algorithm>

#include "vx_app/settings/hear_about_json.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/text.hpp"

namespace vx_app::hear_about {

using namespace vx_core::record;
namespace json = vx_core::json;

const Kind& describe(Of<Answer>) {
  static const Kind k = record<Answer>("Answer", unknown::skip,
                                       {
                                           required("source", &Answer::source),
                                           optional("detail", &Answer::detail),
                                           required("app_version", &Answer::app_version),
                                           required("answered_at", &Answer::answered_at),
                                           defaulted("local", &Answer::local),
                                           defaulted("sent_at", &Answer::sent_at),
                                           defaulted("refused", &Answer::refused),
                                       });
  return k;
}

std::expected<void, std::string> check_source(std::string_view source) {
  if (std::find(kSources.begin(), kSources.end(), source) != kSources.end()) return {};
  return std::unexpected("not a choice: " + std::string(source));
}

std::optional<std::string> clean_detail(std::string_view source,
                                        std::optional<std::string_view> detail) {
  if (source != "other" || !detail) return std::nullopt;
  std::string joined;
  for (auto piece : vx_jobs::text::split_white(*detail)) {
    if (!joined.empty()) joined += ' ';
    joined += piece;
  }
  auto kept = vx_jobs::text::trim(vx_jobs::text::first_chars(joined, 200));
  if (kept.empty()) return std::nullopt;
  return std::string(kept);
}

Answer answer(std::string_view source, std::optional<std::string_view> detail,
              std::string app_version, std::int64_t now_ms, bool local) {
  return {std::string(source),
          clean_detail(source, detail),
          std::move(app_version),
          now_ms,
          local,
          std::nullopt,
          false};
}

Condition condition(const Answer& a) {
  if (a.local) return Condition::Local;
  if (a.sent_at) return Condition::Sent;
  if (a.refused) return Condition::Refused;
  return Condition::Waiting;
}

std::optional<Answer> read_stored(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  auto a = json::parse_json_bytes<Answer>(*text);
  if (!a) return std::nullopt;
  return std::move(*a);
}

std::string stored_text(const Answer& a) {
  return *json::to_json(a, Layout::Compact);
}

json::Value summary(const std::optional<Answer>& a) {
  if (!a) return json::Value(json::Object{{"asked", json::Value(false)}});
  return json::Value(json::Object{{"asked", json::Value(true)},
                                  {"source", json::Value(a->source)},
                                  {"sent", json::Value(a->sent_at.has_value())},
                                  {"local", json::Value(a->local)},
                                  {"waiting", json::Value(condition(*a) == Condition::Waiting)}});
}

json::Value send_body(const Answer& a) {
  return json::Value(json::Object{{"source", json::Value(a.source)},
                                  {"detail", a.detail ? json::Value(*a.detail) : json::Value()},
                                  {"app_version", json::Value(a.app_version)}});
}

bool record_attempt(Answer& a, std::optional<int> status, std::int64_t now_ms) {
  if (!status) return false;
  int s = *status;
  if (s >= 200 && s <= 299) {
    a.sent_at = now_ms;
    return true;
  }
  if (s == 401 || s == 408 || s == 429 || s >= 500) return false;
  a.refused = true;
  return true;
}

}  // namespace vx_app::hear_about
