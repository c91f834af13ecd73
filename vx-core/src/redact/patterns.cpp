#include "redact/patterns.hpp"

#include <fmt/format.h>

#include <pcre2.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace vx_core::redact::detail {
namespace {

// Enough pairs for the most groups any expression here has.
constexpr std::uint32_t kOvectorPairs = 8;

struct MatchDataFree {
  void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};

pcre2_match_data* scratch() {
  thread_local std::unique_ptr<pcre2_match_data, MatchDataFree> data(
      pcre2_match_data_create(kOvectorPairs, nullptr));
  return data.get();
}

pcre2_code* code_of(void* p) {
  return static_cast<pcre2_code*>(p);
}

// Case-insensitive file extensions, inserted into the two file-name
// expressions.
#define VX_FILE_EXTENSIONS                                                                   \
  R"((?i:mov|mp4|m4v|mkv|mxf|avi|webm|mts|m2ts|wav|m4a|mp3|flac|aif|aiff|caf|ogg|opus|aac|)" \
  R"(png|jpe?g|webp|heic|heif|tiff?|gif|svg|txt|json|ass|srt|zip|fcpxml|xml|otio|edl|cube|)" \
  R"(ttf|otf|woff2?|pdf))"

}  // namespace

Pattern::Pattern(std::string_view expression) {
  // Invalid UTF-8 in a subject is allowed: such bytes simply match nothing,
  // so any byte string can be redacted without a validation pass.
  int error = 0;
  PCRE2_SIZE offset = 0;
  auto* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                    PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
  if (!code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    std::fprintf(stderr, "redaction pattern does not compile at %zu: %s\n",
                 static_cast<std::size_t>(offset), reinterpret_cast<const char*>(message));
    std::abort();
  }
  // Without JIT support matching falls back to the interpreter, with the
  // same results.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  code_ = code;
}

bool Pattern::find(std::string_view subject, std::size_t from, Match& match) const {
  auto* data = scratch();
  int rc = pcre2_match(code_of(code_), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                       from, 0, data, nullptr);
  if (rc < 0) return false;
  match.ovector_ = pcre2_get_ovector_pointer(data);
  return true;
}

// Each pattern is built once, on first use, behind its own guard, and is
// never released: threads may still log while the process ends. The
// expressions are written out character for character; the notes say where
// one deliberately goes beyond its plain form.

const Pattern& provider_key() {
  static const Pattern p(fmt::format("{}{}", kProviderKeyPrefix, R"([A-Za-z0-9_\-]{8,})"));
  return p;
}

// Other providers' secret keys share the "sk-" start: a kind word and a
// dash ("sk-proj-") or none, then the key. The run is possessive so that a
// file name such as "sk-roadmap-final-cut-v2.mov" is refused whole rather than
// matched short of its extension.
const Pattern& secret_key_family() {
  static const Pattern p(R"(\bsk-[A-Za-z0-9_\-]{16,}+(?!\.)" VX_FILE_EXTENSIONS R"(\b))");
  return p;
}

const Pattern& web_token() {
  static const Pattern p(R"(\beyJ[A-Za-z0-9_\-]{8,}\.[A-Za-z0-9_\-]{8,}\.[A-Za-z0-9_\-]{8,})");
  return p;
}

const Pattern& accounts_key() {
  static const Pattern p(fmt::format("{}{}", kAccountsKeyPrefix, R"([A-Za-z0-9_\-]{8,})"));
  return p;
}

// Only the marker words ignore case: a case-insensitive UTF class would let
// "[A-Za-z]" take the Kelvin sign and the long s, and the value classes are
// meant to be ASCII.
const Pattern& bearer_value() {
  static const Pattern p(R"(\b((?i:token|bearer))(\s+)[A-Za-z0-9._\-]{16,})");
  return p;
}

// Where a marker word may begin: at a word boundary, after "_" (as in an
// environment line "MORVANE_API_KEY=...") or as the capitalised last word of
// a camelCase name ("accessToken"). The last test stands outside the
// case-insensitive marker so that it keeps its meaning.
#define VX_MARKER_START R"((?:\b|(?<=_)|(?<=[a-z0-9])(?=[A-Z])))"

// What joins a marker to its value: ":" or "=" with optional white space,
// where a quotation mark or apostrophe, escaped or not, may close the marker
// and open the value (JSON text '"api_key": "..."', or that text escaped
// inside another string).
#define VX_MARKER_SEPARATOR R"(\\?["']?\s*[:=]\s*\\?["']?)"

// Token and secret markers count with ":" or "=" too ("access_token=...",
// "client_secret: ..."). Each of the marker forms would otherwise leave the
// key itself in the clear.
const Pattern& key_value() {
  static const Pattern p("(" VX_MARKER_START
                         R"((?i:x-api-key|api[_-]?key|authorization|token|secret)|(?i:[?&]key)))"
                         "(" VX_MARKER_SEPARATOR
                         ")"
                         R"([A-Za-z0-9._\-]{16,})");
  return p;
}

// A password's value runs to the quotation mark that closes it (an escaped
// one when it was opened by one) or, unquoted, to white space or the next
// separator of a list or query.
const Pattern& password_value() {
  static const Pattern p(
      "(" VX_MARKER_START R"((?i:pass(?:word|wd))))"
      "(" VX_MARKER_SEPARATOR
      ")"
      R"((?:(?<=\\")(?:[^\\\n]|\\(?!"))+|(?<=")(?:[^"\\\n]|\\.)+|(?<=')[^'\n]+|[^\s"'\\&,;]+))");
  return p;
}

// The credentials of basic authorization are a user and password in base64,
// however short.
const Pattern& basic_credentials() {
  static const Pattern p("(" VX_MARKER_START R"((?i:authorization)))"
                         "(" VX_MARKER_SEPARATOR R"((?i:basic)\s+))"
                         R"([A-Za-z0-9+/=._~\-]+)");
  return p;
}

// The password of a URL's user information: everything between the user's
// ":" and the last "@" of the authority. The match begins at the "//" after
// the scheme, whose fixed first character keeps the search fast.
const Pattern& url_password() {
  static const Pattern p(R"((?<=[A-Za-z0-9+.\-]:)(//[^\s/?#@:]*:))"
                         R"([^\s/?#]+(?=@[^\s/?#@]*(?![^\s/?#])))");
  return p;
}

const Pattern& hex40() {
  static const Pattern p(R"(\b[0-9a-fA-F]{40}\b)");
  return p;
}

const Pattern& email() {
  static const Pattern p(
      R"(\b([A-Za-z0-9])[A-Za-z0-9._%+\-]*@([A-Za-z0-9\-]+(?:\.[A-Za-z0-9\-]+)*\.[A-Za-z]{2,})\b)");
  return p;
}

const Pattern& service_names() {
  static const Pattern p(
      R"((?i)\bdeepgram\b|\banthropic\b|\bclaude\b|\bwhisperx\b)"
      R"(|\bclaude-[a-z0-9.\-]*(sonnet|opus|haiku|fable)|\bnova-?3\b|\bapi\.[a-z]+\.com)");
  return p;
}

// The look-behind starts a match only where a run of name characters
// begins. It changes no result: a name found from inside a run is also found
// from the run's start, and the greedy run then reaches the last extension of
// the run. It keeps long runs without a name linear instead of quadratic.
const Pattern& file_name() {
  static const Pattern p(R"((?<![^\s/\\"'()\[\]])[^\s/\\"'()\[\]]+\.)" VX_FILE_EXTENSIONS R"(\b)");
  return p;
}

const Pattern& file_extension() {
  static const Pattern p(R"(\A)" VX_FILE_EXTENSIONS R"(\z)");
  return p;
}

const Pattern& leading_file_name() {
  static const Pattern p(R"(^[^:\n/]{1,200}\.)" VX_FILE_EXTENSIONS ":");
  return p;
}

}  // namespace vx_core::redact::detail

#undef VX_FILE_EXTENSIONS
#undef VX_MARKER_START
#undef VX_MARKER_SEPARATOR
