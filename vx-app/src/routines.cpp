// The core's small shared routines.

#include "vx_app/routines.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vx_core/spawn.hpp"
#include "vx_core/utf8.hpp"
#include "vx_pipeline/combine.hpp"

namespace vx_app {
namespace {

using vx_core::json::Value;

std::string join_range(std::span<const std::string> terms, char separator) {
  if (terms.size() == 1) return terms.front();
  std::size_t half = terms.size() / 2;
  std::string out = "(";
  out += join_range(terms.first(half), separator);
  out += separator;
  out += join_range(terms.subspan(half), separator);
  out += ')';
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The standard output of "/bin/date +%z"; empty when it cannot be run.
std::string date_zone() {
  auto ran = vx_core::spawn::collect({"/bin/date", "+%z"});
  return ran ? std::move(ran->out) : std::string();
}

}  // namespace

std::string join_balanced(std::span<const std::string> terms, char separator,
                          std::string_view empty) {
  if (terms.empty()) return std::string(empty);
  return join_range(terms, separator);
}

void acquire(Gate& gate) {
  std::unique_lock lock(gate.mutex);
  gate.cv.wait(lock, [&] { return gate.busy < gate.max; });
  ++gate.busy;
}

void release(Gate& gate) {
  {
    std::lock_guard lock(gate.mutex);
    if (gate.busy > 0) --gate.busy;
  }
  gate.cv.notify_one();
}

void current_first(std::vector<std::string>& ids, std::string_view current) {
  std::stable_partition(ids.begin(), ids.end(),
                        [&](const std::string& id) { return id == current; });
}

std::int64_t start_of(const Value& object) {
  const Value* start = object.find("start");
  if (!start) return 0;
  switch (start->kind()) {
    case Value::Kind::PosInt: {
      auto v = start->as_pos_int();
      return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                 ? 0
                 : static_cast<std::int64_t>(v);
    }
    case Value::Kind::NegInt:
      return start->as_neg_int();
    default:
      return 0;
  }
}

void sort_by_start(std::vector<Value>& objects) {
  std::stable_sort(objects.begin(), objects.end(),
                   [](const Value& a, const Value& b) { return start_of(a) < start_of(b); });
}

bool timed_before(const TimedName& a, const TimedName& b) {
  if (a.time.has_value() != b.time.has_value()) return a.time.has_value();
  if (a.time && std::abs(*a.time - *b.time) > 0.001) return *a.time < *b.time;
  return vx_jobs::combine::natural_cmp(a.name, b.name) < 0;
}

bool clip_before(const ClipOrder& a, const ClipOrder& b) {
  if (a.clip_index.has_value() != b.clip_index.has_value()) return a.clip_index.has_value();
  if (a.clip_index && *a.clip_index != *b.clip_index) return *a.clip_index < *b.clip_index;
  return a.id < b.id;
}

ai::Told ai::Told::emitting(std::shared_ptr<Emitter> emitter) {
  Told told;
  told.update_required = [emitter] {
    emitter->emit("account://update-required", Value(vx_core::json::Object{}));
  };
  told.consent_required = [emitter] {
    emitter->emit("account://consent-required", Value(vx_core::json::Object{}));
  };
  told.offline = [emitter](bool offline) {
    emitter->emit("account://offline", Value(vx_core::json::Object{{"offline", Value(offline)}}));
  };
  return told;
}

std::optional<std::string> batch_id(Value value) {
  if (!value.is_object()) return std::nullopt;
  const Value* id = value.find("id");
  if (!id || !id->is_string()) return std::nullopt;
  return id->as_string();
}

std::optional<std::string> query_value(std::string_view query, std::string_view name) {
  std::optional<std::string_view> raw;
  while (!raw) {
    auto amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    auto eq = piece.find('=');
    if (eq != std::string_view::npos && piece.substr(0, eq) == name) raw = piece.substr(eq + 1);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  if (!raw) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < raw->size(); ++i) {
    char c = (*raw)[i];
    if (c == '+') {
      bytes += ' ';
    } else if (c == '%' && i + 2 < raw->size() && hex_value((*raw)[i + 1]) >= 0 &&
               hex_value((*raw)[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_value((*raw)[i + 1]) * 16 + hex_value((*raw)[i + 2]));
      i += 2;
    } else {
      bytes += c;
    }
  }
  return vx_core::utf8::repaired(bytes, vx_core::utf8::Repair::EachPiece);
}

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::int64_t offset_of_zone(std::string_view text) {
  auto trimmed = vx_core::utf8::trim(text);
  bool negative = trimmed.starts_with('-');
  std::string digits;
  for (char c : trimmed) {
    if (c >= '0' && c <= '9') digits += c;
  }
  if (digits.size() < 4) return 0;
  std::int64_t hours = (digits[0] - '0') * 10 + (digits[1] - '0');
  std::int64_t minutes = (digits[2] - '0') * 10 + (digits[3] - '0');
  std::int64_t seconds = hours * 3600 + minutes * 60;
  return negative ? -seconds : seconds;
}

std::int64_t local_offset() {
  static const std::int64_t offset = [] {
    return offset_of_zone(vx_core::utf8::repaired(date_zone(), vx_core::utf8::Repair::EachPiece));
  }();
  return offset;
}

namespace cues {

std::string key_for(std::string_view input, const Wanted& wanted) {
  auto flag = [](bool b) { return b ? "true" : "false"; };
  return "cues:" + std::string(input) + ":" + flag(wanted.hook) + ":" + flag(wanted.punches) + ":" +
         flag(wanted.lists);
}

Readiness readiness(const Entry* entry, std::string_view input, std::string_view key,
                    const Wanted& wanted, const Stored& stored) {
  auto have = [&](bool want, const std::function<bool(std::string_view)>& is_stored) {
    return !want || (is_stored && is_stored(input));
  };
  if (have(wanted.hook, stored.hook) && have(wanted.punches, stored.punches) &&
      have(wanted.lists, stored.lists)) {
    return Ready{};
  }
  if (!entry) return Start{std::string(key)};
  if (const auto* running = std::get_if<Running>(entry)) {
    std::string same = "cues:" + std::string(input);
    if (running->key.starts_with(same)) return AlreadyRunning{};
    return Start{std::string(key)};
  }
  const auto& failed = std::get<Failed>(*entry);
  if (failed.key == key) return FailedBefore{failed.message};
  return Start{std::string(key)};
}

}  // namespace cues

}  // namespace vx_app
