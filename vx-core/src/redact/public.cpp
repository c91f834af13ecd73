// What the user may see: error texts, interface payloads and failed calls to
// outside services, with warnings in the private log where a provider's name
// or a failure's detail would otherwise be lost or shown.

#include <blake3.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "redact/patterns.hpp"
#include "vx_core/json_value.hpp"
#include "vx_core/log.hpp"
#include "vx_core/redact.hpp"

namespace vx_core::redact {
namespace {

constexpr std::string_view kPrivateTarget = "morvane::private";

// How `for_ui` treats a value, decided by the key it sits under.
enum class FieldKind { Plain, Message, Name };

constexpr std::array<std::string_view, 14> kMessageKeys = {
    "message", "messages", "error",   "errors", "warning", "warnings", "note",
    "notes",   "reason",   "reasons", "detail", "hint",    "why",      "left_out"};
constexpr std::array<std::string_view, 7> kNameKeys = {"service", "model",    "engine",     "from",
                                                       "sources", "heard_by", "transcriber"};
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kKeyRenames = {{
    {"claude", "ai"},
    {"anthropic", "ai_service"},
    {"deepgram", "transcription"},
    {"whisperx", "transcriber_2"},
}};
constexpr std::string_view kRemovedKey = "llm_model";

constexpr std::array<std::string_view, 9> kOwnStops = {
    "You're out of tokens",
    "This run would",
    "Daily limit reached.",
    "This version of Morvane is too old for AI features. Update to keep editing with them; "
    "everything else works as before.",
    "Please sign in again to use AI features.",
    "This is too long for the AI features in one go.",
    "The AI service isn't set up in this version of Morvane.",
    "Allow AI processing in Settings \u2192 Account to use AI features.",
    "You're offline: AI features need an internet connection.",
};

bool listed(std::string_view key, auto const& list) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

FieldKind kind_of(std::string_view key) {
  if (listed(key, kMessageKeys)) return FieldKind::Message;
  if (listed(key, kNameKeys)) return FieldKind::Name;
  return FieldKind::Plain;
}

bool key_changes(std::string_view key) {
  return key == kRemovedKey || std::any_of(kKeyRenames.begin(), kKeyRenames.end(),
                                           [&](auto& r) { return key.find(r.first) != key.npos; });
}

std::string renamed(std::string key) {
  for (auto [from, to] : kKeyRenames) {
    for (auto at = key.find(from); at != key.npos; at = key.find(from, at + to.size()))
      key.replace(at, from.size(), to);
  }
  return key;
}

// The neutral word for a provider or model name; other values stay.
std::string_view neutral_word(std::string_view v) {
  if (v.size() < 6) return v;
  if (v == "claude" || v == "anthropic") return "ai";
  if (v == "deepgram" || v == "deepgram_nova3") return "transcriber_1";
  if (v == "whisperx") return "transcriber_2";
  if (v.starts_with("claude-")) return "ai";
  if (v.ends_with("nova-3")) return "transcriber_1";
  return v;
}

void walk(json::Value& value, FieldKind kind);

void walk_object(json::Object& object, FieldKind kind) {
  auto child_kind = [kind](std::string_view key) {
    return kind == FieldKind::Message ? FieldKind::Message : kind_of(key);
  };
  bool keys_change = std::any_of(object.begin(), object.end(),
                                 [](auto& entry) { return key_changes(entry.first); });
  if (!keys_change) {
    for (auto& [key, v] : object) walk(v, child_kind(key));
    return;
  }
  // Entries go back in ascending order of their old keys, so when two keys
  // meet after renaming, the later one's value is the one kept.
  json::Object old = std::exchange(object, {});
  for (auto& [key, v] : old) {
    if (key == kRemovedKey) continue;
    walk(v, child_kind(key));
    object.insert_or_assign(renamed(key), std::move(v));
  }
}

void walk(json::Value& value, FieldKind kind) {
  switch (value.kind()) {
    case json::Value::Kind::String:
      if (kind == FieldKind::Message) {
        flag(value.as_string(), "a message for the UI");
      } else if (kind == FieldKind::Name) {
        auto& name = value.as_string();
        if (auto word = neutral_word(name); word != name) name = std::string(word);
      }
      break;
    case json::Value::Kind::Array:
      for (auto& v : value.as_array()) walk(v, kind);
      break;
    case json::Value::Kind::Object:
      walk_object(value.as_object(), kind);
      break;
    default:
      break;
  }
}

// The first six lowercase hexadecimal digits of the BLAKE3 digest.
std::string reference_of(std::string_view text) {
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  blake3_hasher_update(&hasher, text.data(), text.size());
  std::uint8_t digest[3];
  blake3_hasher_finalize(&hasher, digest, sizeof digest);
  return fmt::format("{:02x}{:02x}{:02x}", digest[0], digest[1], digest[2]);
}

// Logs the failure's redacted detail under a reference and gives the
// reference, which is all the user's sentence carries of it.
std::string log_failure(std::string_view message, std::string_view service,
                        std::string_view detail) {
  auto r = redact(detail);
  auto reference = reference_of(r.view());
  if (log::enabled(log::Level::Warn, kPrivateTarget)) {
    log::emit(log::Level::Warn, kPrivateTarget, message,
              {{"reference", reference},
               {"service", std::string(service)},
               {"detail", std::string(r.view())}});
  }
  return reference;
}

}  // namespace

bool names_a_service(std::string_view text) {
  auto spans = name_spans(text);
  if (spans.empty()) return detail::service_names().matches(text);
  std::string rest;
  rest.reserve(text.size());
  std::size_t copied = 0;
  for (auto s : spans) {
    rest.append(text, copied, s.start - copied);
    rest += ' ';
    copied = s.end;
  }
  rest.append(text, copied);
  return detail::service_names().matches(rest);
}

bool flag(std::string_view text, std::string_view what) {
  bool names = names_a_service(text);
  if (names && log::enabled(log::Level::Warn, kPrivateTarget)) {
    log::emit(log::Level::Warn, kPrivateTarget, "a provider name would reach the UI",
              {{"what", std::string(what)}, {"text", std::string(text)}});
  }
  return names;
}

std::string public_text(std::string_view text) {
  auto r = std::move(redact(text)).str();
  flag(r, "an error");
  return r;
}

std::string public_quiet(std::string_view text) {
  return std::move(redact(text)).str();
}

void for_ui(json::Value& value) {
  redact_json(value);
  walk(value, FieldKind::Plain);
}

bool is_own_stop(std::string_view text) {
  return std::any_of(kOwnStops.begin(), kOwnStops.end(),
                     [&](std::string_view stop) { return text.starts_with(stop); });
}

std::string service_failure(std::string_view service, std::string_view detail) {
  auto reference = log_failure("a service call failed", service, detail);
  if (detail.find(kCertificateRefused) != std::string_view::npos)
    return fmt::format(
        "The {} couldn't be reached safely: its certificate wasn't accepted. Check that this "
        "computer's date and time are right and that no network filter or proxy is in the way, "
        "then try again. (ref {})",
        service, reference);
  return fmt::format("The {} couldn't finish this step. Try again in a moment. (ref {})", service,
                     reference);
}

std::string service_key_refused(std::string_view service, std::string_view detail) {
  auto reference = log_failure("a service refused the key", service, detail);
  return fmt::format("The {} isn't set up on this computer (it refused the key). (ref {})", service,
                     reference);
}

}  // namespace vx_core::redact
