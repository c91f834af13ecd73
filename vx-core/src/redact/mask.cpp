// Secret and e-mail masking of texts and JSON values.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "redact/patterns.hpp"
#include "redact/prefilter.hpp"
#include "vx_core/json_value.hpp"
#include "vx_core/redact.hpp"

namespace vx_core::redact {
namespace {

using detail::Match;
using detail::Pattern;
using detail::replace_all;

constexpr std::string_view kPlaceholder = "[key]";

bool has_digit(std::string_view s) {
  return std::any_of(s.begin(), s.end(), detail::is_ascii_digit);
}

// The least run of value characters each secret form needs.
constexpr std::size_t kProviderRun = detail::kProviderKeyPrefix.size() + 8;
constexpr std::size_t kWebTokenRun = 3 + 8 + 1 + 8 + 1 + 8;
constexpr std::size_t kAccountsRun = detail::kAccountsKeyPrefix.size() + 8;
constexpr std::size_t kMarkedValueRun = 16;

// Applies one replacement step to the current form of a text.
class Steps {
 public:
  explicit Steps(std::string_view input) : input_(input) {}

  std::string_view current() const { return made_ ? std::string_view(*made_) : input_; }

  template <class Write>
  void apply(const Pattern& pattern, Write&& write) {
    if (auto out = replace_all(pattern, current(), write)) made_ = std::move(out);
  }

  void mask_all(const Pattern& pattern) {
    apply(pattern, [](std::string& out, const Match&) {
      out += kPlaceholder;
      return true;
    });
  }

  // Marker (group 1) and separator (group 2) stay as written; the value
  // after them is masked only when it holds a digit, which keeps prose such
  // as "authorization: required-for-export" readable.
  void mask_marked_values(const Pattern& pattern) {
    apply(pattern, [this](std::string& out, const Match& m) {
      auto text = current();
      auto value = text.substr(m.end(2), m.end() - m.end(2));
      if (!has_digit(value)) {
        out += text.substr(m.start(), m.end() - m.start());
        return false;
      }
      out += text.substr(m.start(1), m.end(2) - m.start(1));
      out += kPlaceholder;
      return true;
    });
  }

  Text result() && { return made_ ? Text(std::move(*made_)) : Text(input_); }

 private:
  std::string_view input_;
  std::optional<std::string> made_;
};

// JSON member names under which a string value is a credential: the key
// markers of the text rules, alone or as the last word of a longer name
// ("api_key", "x-api-key", "MORVANE_API_KEY", "access_token").
bool is_key_member(std::string_view key) {
  static constexpr std::string_view kMarkers[] = {"apikey",        "api_key", "api-key",
                                                  "authorization", "token",   "secret"};
  for (auto marker : kMarkers) {
    if (key.size() < marker.size()) continue;
    auto tail = key.substr(key.size() - marker.size());
    bool same = std::equal(tail.begin(), tail.end(), marker.begin(),
                           [](char a, char b) { return detail::ascii_lower(a) == b; });
    if (!same) continue;
    if (tail.size() == key.size()) return true;
    char before = key[key.size() - marker.size() - 1];
    if (!detail::is_ascii_alnum(before) && static_cast<unsigned char>(before) < 0x80) return true;
  }
  return false;
}

// A key member's value masked the way the text rules mask what follows a key
// marker: its leading run of value characters, when long enough and holding
// a digit.
bool mask_key_member_value(std::string& value) {
  auto run = static_cast<std::size_t>(
      std::find_if_not(value.begin(), value.end(), detail::is_value_char) - value.begin());
  if (run < kMarkedValueRun || !has_digit(std::string_view(value).substr(0, run))) return false;
  value.replace(0, run, kPlaceholder);
  return true;
}

void redact_string(std::string& s) {
  auto r = redact(s);
  if (r.changed()) s = std::move(r).str();
}

}  // namespace

Text redact(std::string_view text) {
  // The provider key is the shortest secret form; most texts, log lines
  // among them, hold no run of value characters that long.
  if (text.size() <= 15 || !detail::has_value_run(text, kProviderRun)) return Text(text);
  if (!detail::has_ascii_alnum(text)) return Text(text);
  // Each step runs its pattern only when the current text passes that
  // pattern's cheap necessary test.
  Steps steps(text);
  auto holds = [&](std::string_view piece) { return steps.current().find(piece) != text.npos; };
  auto has_run = [&](std::size_t len) { return detail::has_value_run(steps.current(), len); };
  if (holds(detail::kProviderKeyPrefix)) steps.mask_all(detail::provider_key());
  if (holds("eyJ") && has_run(kWebTokenRun)) steps.mask_all(detail::web_token());
  if (holds(detail::kAccountsKeyPrefix) && has_run(kAccountsRun))
    steps.mask_all(detail::accounts_key());
  if (has_run(kMarkedValueRun)) {
    auto markers = detail::marker_words(steps.current());
    if (markers & (detail::kToken | detail::kBearer))
      steps.mask_marked_values(detail::bearer_value());
    if (markers & (detail::kKey | detail::kAuthorization | detail::kToken | detail::kSecret))
      steps.mask_marked_values(detail::key_value());
  }
  // Exactly 40 digits between word boundaries is a maximal run of 40.
  if (detail::has_hex_run_of_40(steps.current())) steps.mask_all(detail::hex40());
  return std::move(steps).result();
}

Text redact_log(std::string_view text) {
  auto r = redact(text);
  if (r.view().find('@') == std::string_view::npos) return r;
  auto masked = replace_all(detail::email(), r.view(), [&](std::string& out, const Match& m) {
    out += m.group(r.view(), 1);
    out += "\u2022\u2022\u2022@";
    out += m.group(r.view(), 2);
    return true;
  });
  if (!masked) return r;
  return Text(std::move(*masked));
}

void redact_json(json::Value& value) {
  switch (value.kind()) {
    case json::Value::Kind::String:
      redact_string(value.as_string());
      break;
    case json::Value::Kind::Array:
      for (auto& v : value.as_array()) redact_json(v);
      break;
    case json::Value::Kind::Object:
      for (auto& [key, v] : value.as_object()) {
        if (v.is_string() && is_key_member(key)) mask_key_member_value(v.as_string());
        redact_json(v);
      }
      break;
    default:
      break;
  }
}

}  // namespace vx_core::redact
