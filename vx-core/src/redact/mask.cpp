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
constexpr std::size_t kSecretFamilyRun = detail::kSecretKeyStart.size() + 16;
constexpr std::size_t kWebTokenRun = 3 + 8 + 1 + 8 + 1 + 8;
constexpr std::size_t kAccountsRun = detail::kAccountsKeyPrefix.size() + 8;
constexpr std::size_t kMarkedValueRun = 16;

// Which values of a step's matches are masked.
enum class MaskWhen {
  // Those that hold a digit, which keeps prose such as "authorization:
  // required-for-export" readable.
  Digit,
  // All: a URL's password, the credentials of basic authorization.
  Anything,
  // All but a plain word after a colon and a space, which is how prose goes
  // on after the word ("Choose a stronger password: at least 8 characters").
  NoWordAfterColon,
};

bool masks_value(MaskWhen when, std::string_view separator, std::string_view value) {
  switch (when) {
    case MaskWhen::Digit:
      return has_digit(value);
    case MaskWhen::Anything:
      return true;
    case MaskWhen::NoWordAfterColon: {
      bool after_colon = separator.find(':') != separator.npos &&
                         (separator.back() == ' ' || separator.back() == '\t');
      auto is_letter = [](char c) {
        return detail::is_ascii_alnum(c) && !detail::is_ascii_digit(c);
      };
      return !after_colon || !std::all_of(value.begin(), value.end(), is_letter);
    }
  }
  return true;
}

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

  // What a match keeps: nothing, or the text up to the end of a group (the
  // marker and separator of a marked value); the rest of the match is the
  // value. Besides the values that `when` spares, one masked already stays.
  void mask_values(const Pattern& pattern, int kept_group, MaskWhen when) {
    apply(pattern, [&](std::string& out, const Match& m) {
      auto text = current();
      auto from = kept_group ? m.end(kept_group) : m.start();
      auto value = text.substr(from, m.end() - from);
      auto separator = kept_group ? m.group(text, kept_group) : std::string_view{};
      if (value == kPlaceholder || !masks_value(when, separator, value)) {
        out += text.substr(m.start(), m.end() - m.start());
        return false;
      }
      out += text.substr(m.start(), from - m.start());
      out += kPlaceholder;
      return true;
    });
  }

  Text result() && { return made_ ? Text(std::move(*made_)) : Text(input_); }

 private:
  std::string_view input_;
  std::optional<std::string> made_;
};

enum class CredentialMember { Plain, Key, Password };

// Whether a member name ends in a marker as a word of its own: the whole
// name, after a separator ("api_key", "x-api-key", "MORVANE_API_KEY") or as
// the capitalised last word of a camelCase name ("accessToken").
bool ends_in_marker(std::string_view key, std::string_view marker) {
  if (key.size() < marker.size()) return false;
  auto tail = key.substr(key.size() - marker.size());
  bool same = std::equal(tail.begin(), tail.end(), marker.begin(),
                         [](char a, char b) { return detail::ascii_lower(a) == b; });
  if (!same) return false;
  if (tail.size() == key.size()) return true;
  char before = key[key.size() - marker.size() - 1];
  if (!detail::is_ascii_alnum(before) && static_cast<unsigned char>(before) < 0x80) return true;
  bool camel = (detail::is_ascii_digit(before) || (before >= 'a' && before <= 'z')) &&
               tail[0] >= 'A' && tail[0] <= 'Z';
  return camel;
}

// JSON member names under which a string value is a credential: the key and
// password markers of the text rules.
CredentialMember member_kind(std::string_view key) {
  static constexpr std::pair<std::string_view, CredentialMember> kMarkers[] = {
      {"apikey", CredentialMember::Key},        {"api_key", CredentialMember::Key},
      {"api-key", CredentialMember::Key},       {"authorization", CredentialMember::Key},
      {"token", CredentialMember::Key},         {"secret", CredentialMember::Key},
      {"password", CredentialMember::Password}, {"passwd", CredentialMember::Password}};
  for (auto [marker, kind] : kMarkers)
    if (ends_in_marker(key, marker)) return kind;
  return CredentialMember::Plain;
}

// A key member's value masked the way the text rules mask what follows a key
// marker: its leading run of value characters, when long enough and holding
// a digit. A password member's value is masked whole, whatever it holds.
void mask_member_value(CredentialMember kind, std::string& value) {
  if (kind == CredentialMember::Password) {
    if (!value.empty()) value = kPlaceholder;
    return;
  }
  auto run = static_cast<std::size_t>(
      std::find_if_not(value.begin(), value.end(), detail::is_value_char) - value.begin());
  if (run < kMarkedValueRun || !has_digit(std::string_view(value).substr(0, run))) return;
  value.replace(0, run, kPlaceholder);
}

void redact_string(std::string& s) {
  auto r = redact(s);
  if (r.changed()) s = std::move(r).str();
}

}  // namespace

Text redact(std::string_view text) {
  if (text.size() <= 15 || !detail::has_ascii_alnum(text)) return Text(text);
  // The provider key is the shortest secret form of its own; most texts, log
  // lines among them, hold no run of value characters that long. Passwords
  // and basic credentials may be short, but come after a marker word or in
  // a URL.
  bool long_run = detail::has_value_run(text, kProviderRun);
  bool url_user = text.find('@') != text.npos && text.find("://") != text.npos;
  // Masking only puts in "[key]", which completes no marker word, so the
  // words of the input stand for those of every later form.
  auto markers = long_run ? detail::marker_words(text) : detail::short_value_markers(text);
  if (!long_run && !url_user && !markers) return Text(text);
  // Each step runs its pattern only when the current text passes that
  // pattern's cheap necessary test.
  Steps steps(text);
  auto holds = [&](std::string_view piece) { return steps.current().find(piece) != text.npos; };
  auto has_run = [&](std::size_t len) { return detail::has_value_run(steps.current(), len); };
  if (long_run) {
    if (holds(detail::kProviderKeyPrefix)) steps.mask_all(detail::provider_key());
    if (holds(detail::kSecretKeyStart) && has_run(kSecretFamilyRun))
      steps.mask_values(detail::secret_key_family(), 0, MaskWhen::Digit);
    if (holds("eyJ") && has_run(kWebTokenRun)) steps.mask_all(detail::web_token());
    if (holds(detail::kAccountsKeyPrefix) && has_run(kAccountsRun))
      steps.mask_all(detail::accounts_key());
    if (has_run(kMarkedValueRun)) {
      if (markers & (detail::kToken | detail::kBearer))
        steps.mask_values(detail::bearer_value(), 2, MaskWhen::Digit);
      if (markers & (detail::kKey | detail::kAuthorization | detail::kToken | detail::kSecret))
        steps.mask_values(detail::key_value(), 2, MaskWhen::Digit);
    }
    // Exactly 40 digits between word boundaries is a maximal run of 40.
    if (detail::has_hex_run_of_40(steps.current())) steps.mask_all(detail::hex40());
  }
  if (url_user) steps.mask_values(detail::url_password(), 1, MaskWhen::Anything);
  if (markers & detail::kPassword)
    steps.mask_values(detail::password_value(), 2, MaskWhen::NoWordAfterColon);
  if (markers & detail::kAuthorization)
    steps.mask_values(detail::basic_credentials(), 2, MaskWhen::Anything);
  return std::move(steps).result();
}

Text redact_log(std::string_view text) {
  auto r = redact(text);
  if (r.view().find('@') == std::string_view::npos) return r;
  auto masked = replace_all(detail::email(), r.view(), [&](std::string& out, const Match& m) {
    auto text = r.view();
    auto whole = m.group(text, 0), first = m.group(text, 1), domain = m.group(text, 2);
    // A user in a URL ("https://jane@host") is no address, and a name such
    // as "logo@2x.png" is a file whose extension only looks like a domain.
    bool url_user = text.substr(0, m.start()).ends_with("://");
    if (url_user || detail::file_extension().matches(domain.substr(domain.rfind('.') + 1))) {
      out += whole;
      return false;
    }
    out += first;
    out += "\u2022\u2022\u2022@";
    out += domain;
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
        if (v.is_string()) {
          if (auto kind = member_kind(key); kind != CredentialMember::Plain)
            mask_member_value(kind, v.as_string());
        }
        redact_json(v);
      }
      break;
    default:
      break;
  }
}

}  // namespace vx_core::redact
