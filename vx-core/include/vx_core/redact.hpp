#pragma once
// Keeps secrets, e-mail addresses and file-system paths out of what the system
// logs, sends to the interface and stores as error text, and decides what an
// error or a failed outside-service call may show the user.
//
// Every text is UTF-8 and every position counts bytes. Nothing here fails or
// blocks (apart from the first compile of a pattern), and every operation may
// be called from any thread at once.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx_core::json {
class Value;
}

namespace vx_core::redact {

// What an operation that may change a text gives back: either a view of the
// caller's input, untouched and not copied, or a new text of its own. A view
// lives only as long as the input it refers to.
class Text {
 public:
  explicit Text(std::string_view input) : input_(input) {}
  explicit Text(std::string made) : made_(std::move(made)), is_new_(true) {}

  std::string_view view() const { return is_new_ ? std::string_view(made_) : input_; }
  operator std::string_view() const { return view(); }
  // True when this is a new text (its content then differs from the input).
  bool changed() const { return is_new_; }
  // The content as a string of its own: the new text moved out, or a copy of
  // the untouched input.
  std::string str() && { return is_new_ ? std::move(made_) : std::string(input_); }
  std::string str() const& { return std::string(view()); }

  friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }

 private:
  std::string_view input_;
  std::string made_;
  bool is_new_ = false;
};

// A half-open byte range [start, end) of a text, on character boundaries.
struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

// The text with secrets replaced by "[key]": provider and accounts-server
// secret keys and other "sk-" keys, JSON web tokens, long values after
// token, bearer, key, authorization and secret markers (only when they hold a
// digit), strings of exactly 40 hexadecimal digits, and whatever follows a
// password marker ("password=", "passwd: ", '"password": "..."'), the
// credentials of basic authorization and the password in a URL
// ("https://user:[key]@host"). Markers count in camelCase names
// ("accessToken") and in JSON escaped inside a text. Texts of at most 15
// bytes, or without an ASCII letter or digit, come back untouched without any
// pattern running.
Text redact(std::string_view text);

// `redact`, then every e-mail address cut to its first character, "•••@" and
// its domain. The user of a URL ("https://jane@host") and a file name whose
// "domain" ends in a file extension ("logo@2x.png") are not addresses. The
// form of every log line.
Text redact_log(std::string_view text);

// Replaces every string value at any depth by its `redact` form; keys,
// numbers, booleans and null stay. A string member whose key is a key marker
// ("api_key", "authorization", "access_token", "accessToken", ...) also has a
// leading secret-like value masked, as the same member written as text would;
// a password member ("password", "newPassword", "db_passwd") is masked whole.
void redact_json(json::Value& value);

// The file-name and path spans of a text, sorted by start, overlapping and
// touching spans merged.
std::vector<Span> name_spans(std::string_view text);

// The text with every path cut to its last component; untouched when no span
// holds a "/".
Text without_paths(std::string_view text);

// True when a path in the text points into one of the application's own
// folders (caches, data, temporary folders).
bool names_an_app_file(std::string_view text);

// A new text without the paths into the application's own folders (and the
// ": " behind each), trimmed, with the remaining paths cut.
std::string without_app_paths(std::string_view text);

// The text that an error may show or store: its `redact` form. Warns (target
// "morvane::private") when that form names an outside provider.
std::string public_text(std::string_view text);
// `public_text` without the warning.
std::string public_quiet(std::string_view text);

// True when the text names an outside provider or model anywhere outside its
// paths and file names.
bool names_a_service(std::string_view text);

// `names_a_service` of the text; when true, logs the warning "a provider name
// would reach the UI" with `what` (what the text is) and the text.
bool flag(std::string_view text, std::string_view what);

// Prepares a payload for the interface: masks every string, drops
// "llm_model", renames keys that hold a provider's name, replaces provider
// and model names in name fields by neutral words and warns about message
// fields that name a provider.
void for_ui(json::Value& value);

// True when the text begins with one of the system's own stop messages,
// which callers pass on as written.
bool is_own_stop(std::string_view text);

// The words with which the HTTPS client reports a server certificate that it
// did not accept. Trying again at once does not help then: the sentence for
// a failure whose detail holds them says what may be wrong instead.
inline constexpr std::string_view kCertificateRefused = "the server's certificate wasn't accepted";

// The sentence for a failed call to an outside service, with a six-digit
// reference that also appears in the warning logged with the redacted detail.
std::string service_failure(std::string_view service, std::string_view detail);
// The same for a service that refused the key.
std::string service_key_refused(std::string_view service, std::string_view detail);

}  // namespace vx_core::redact
