#pragma once
// The user's answer to "how did you hear about us", kept under the settings
// key "hear_about" and sent once to the accounts server unless it was given
// in local-only mode.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vx_core/json_value.hpp"

namespace vx_app::hear_about {

struct Answer {
  std::string source;                 // one of kSources
  std::optional<std::string> detail;  // the cleaned free text of "other"
  std::string app_version;
  std::int64_t answered_at = 0;  // milliseconds since the Unix epoch
  bool local = false;            // given in local-only mode: never sent
  std::optional<std::int64_t> sent_at;
  bool refused = false;  // refused for good by the server
  friend bool operator==(const Answer&, const Answer&) = default;
};

inline constexpr std::string_view kKey = "hear_about";
inline constexpr std::array<std::string_view, 7> kSources = {
    "x", "other", "reddit", "google", "friend", "youtube", "skipped"};

// A source given by the interface, compared exactly; else "not a choice: "
// and the source.
std::expected<void, std::string> check_source(std::string_view source);
// The detail kept for "other": white-space runs joined by one space, the
// first 200 characters, trimmed; none for other sources or an empty result.
std::optional<std::string> clean_detail(std::string_view source,
                                        std::optional<std::string_view> detail);

// A new answer (not yet stored or sent).
Answer answer(std::string_view source, std::optional<std::string_view> detail,
              std::string app_version, std::int64_t now_ms, bool local);

// Only a waiting answer is ever sent.
enum class Condition { Waiting, Local, Sent, Refused };
Condition condition(const Answer& answer);

// The stored answer (none: no row, or text that does not read as one).
std::optional<Answer> read_stored(std::optional<std::string_view> text);
std::string stored_text(const Answer& answer);

// What the interface sees: {"asked": false}, or {"asked": true, "source",
// "sent", "local", "waiting"}.
vx_core::json::Value summary(const std::optional<Answer>& answer);
// The body sent to the server: {"source", "detail", "app_version"}.
vx_core::json::Value send_body(const Answer& answer);

// The outcome of a sending attempt, from the server's HTTP status (none: no
// token could be had, or no reply): 2xx accepted; 401, 408, 429, 5xx and no
// reply try again later; anything else refused for good. Returns whether
// the answer changed.
bool record_attempt(Answer& answer, std::optional<int> status, std::int64_t now_ms);

}  // namespace vx_app::hear_about
