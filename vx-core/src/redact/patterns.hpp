#pragma once
// The fixed regular expressions of redaction and the matching machinery they
// share. Each pattern is compiled (and JIT-compiled) the first time it is
// needed and then shared read-only by every thread; the scratch space of a
// match lives per thread, so matching takes no lock.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vx_core/utf8.hpp"

namespace vx_core::redact::detail {

// One match: byte offsets of the whole match (group 0) and of its numbered
// groups. Valid until the next search on the same thread.
class Match {
 public:
  std::size_t start(int group = 0) const { return ovector_[2 * group]; }
  std::size_t end(int group = 0) const { return ovector_[2 * group + 1]; }
  std::string_view group(std::string_view subject, int n) const {
    return subject.substr(start(n), end(n) - start(n));
  }

 private:
  friend class Pattern;
  const std::size_t* ovector_ = nullptr;
};

class Pattern {
 public:
  explicit Pattern(std::string_view expression);
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // The leftmost match that starts at or after `from`. Bytes that are not
  // valid UTF-8 take part in no match.
  bool find(std::string_view subject, std::size_t from, Match& match) const;
  bool matches(std::string_view subject) const {
    Match m;
    return find(subject, 0, m);
  }

 private:
  void* code_;
};

// The fixed texts with which the AI provider's secret API keys and the
// accounts server platform's secret service keys begin, and the start that
// other providers' secret keys share.
inline constexpr std::string_view kProviderKeyPrefix = "sk-ant-";
inline constexpr std::string_view kSecretKeyStart = "sk-";
inline constexpr std::string_view kAccountsKeyPrefix = "sb_secret_";

const Pattern& provider_key();
const Pattern& secret_key_family();
const Pattern& web_token();
const Pattern& accounts_key();
const Pattern& bearer_value();
// The marked-value patterns: group 1 is the marker, group 2 what stands
// between the marker and the value, the rest of the match is the value.
const Pattern& key_value();
const Pattern& password_value();
const Pattern& basic_credentials();
// Group 1 is what stays before the password: the "//", the user and ":".
const Pattern& url_password();
const Pattern& hex40();
const Pattern& email();
const Pattern& service_names();
const Pattern& file_name();
// The whole text is one of the known file extensions.
const Pattern& file_extension();
const Pattern& leading_file_name();

// Path pieces that mark the application's own folders: the macOS caches,
// application data and temporary folders, and their Linux (XDG) equivalents.
inline constexpr std::array<std::string_view, 7> kAppFolders = {"/Library/Caches/",
                                                                "/Library/Application Support/",
                                                                "/private/",
                                                                "/var/folders/",
                                                                "/tmp/",
                                                                "/.cache/",
                                                                "/.local/share/"};

// Builds a new text from the stretches between the matches of `pattern` and
// what `write` appends for each match; `write` returns whether it appended
// anything other than the match itself. Gives nothing when no match changed
// the text, so an untouched text is never copied. A match shares its thread's
// scratch space, so `write` may run another pattern only after it has read
// all it needs of the match.
template <class Write>
std::optional<std::string> replace_all(const Pattern& pattern, std::string_view subject,
                                       Write&& write) {
  Match m;
  if (!pattern.find(subject, 0, m)) return std::nullopt;
  std::string out;
  out.reserve(subject.size());
  std::size_t copied = 0;
  bool changed = false;
  do {
    std::size_t start = m.start(), end = m.end();
    out.append(subject, copied, start - copied);
    changed |= write(out, m);
    copied = end;
    // No expression here matches the empty text; the step only guards
    // against looping on one if it ever did.
    std::size_t next = end;
    if (end == start) {
      if (next == subject.size()) break;
      do ++next;
      while (next < subject.size() &&
             utf8::is_continuation(static_cast<unsigned char>(subject[next])));
    }
    if (!pattern.find(subject, next, m)) break;
  } while (true);
  if (!changed) return std::nullopt;
  out.append(subject, copied);
  return out;
}

}  // namespace vx_core::redact::detail
