#include "vx_core/log.hpp"

#include "vx_core/redact.hpp"

#include <fmt/format.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "vx_core/env.hpp"

namespace vx_core::log {
namespace {

int parse_level(std::string_view s) {
  std::string l(s);
  std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return std::tolower(c); });
  if (l == "off") return -1;
  if (l == "error") return static_cast<int>(Level::Error);
  if (l == "warn" || l == "warning") return static_cast<int>(Level::Warn);
  if (l == "info") return static_cast<int>(Level::Info);
  if (l == "debug") return static_cast<int>(Level::Debug);
  if (l == "trace") return static_cast<int>(Level::Trace);
  return -2;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A target is covered by a directive when it equals it or lies below it.
bool covers(std::string_view directive, std::string_view target) {
  if (directive.empty()) return true;
  if (!target.starts_with(directive)) return false;
  return target.size() == directive.size() || target.substr(directive.size()).starts_with("::");
}

struct Registry {
  std::shared_mutex mutex;
  Filter filter = Filter::parse(Filter::kDefault);
  std::vector<std::pair<int, Sink>> sinks;
  int next_id = 1;
};

Registry& registry() {
  static Registry r;
  return r;
}

// The length of the well-formed UTF-8 sequence at `at`, or 0 when the bytes
// there are not one.
std::size_t log_sequence_length(std::string_view s, std::size_t at) {
  auto lead = static_cast<unsigned char>(s[at]);
  std::size_t len = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
  if (len == 0 || s.size() - at < len) return 0;
  // The second byte's range excludes overlong forms, surrogates and code
  // points above U+10FFFF.
  auto second = static_cast<unsigned char>(s[at + 1]);
  unsigned char lo = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char hi = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (second < lo || second > hi) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if ((static_cast<unsigned char>(s[at + k]) & 0xC0) != 0x80) return 0;
  return len;
}

// Appends a message, name or value so that it cannot end the line or start a
// forged one, nor steer a terminal: control characters (C0, DEL, C1), the
// line and paragraph separators and bytes that are not UTF-8 become escapes;
// everything else, backslashes included, stays as written.
void append_log_escaped(std::string& out, std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t plain = i;
    while (plain < s.size()) {
      auto c = static_cast<unsigned char>(s[plain]);
      if (c < 0x20 || c == 0x7F) break;
      if (c < 0x80) {
        ++plain;
        continue;
      }
      std::size_t len = log_sequence_length(s, plain);
      if (len == 0) break;
      auto second = static_cast<unsigned char>(s[plain + 1]);
      bool c1 = c == 0xC2 && second < 0xA0;
      bool separator =
          c == 0xE2 && second == 0x80 && (s[plain + 2] == '\xA8' || s[plain + 2] == '\xA9');
      if (c1 || separator) break;
      plain += len;
    }
    out.append(s, i, plain - i);
    if (plain == s.size()) return;
    auto c = static_cast<unsigned char>(s[plain]);
    std::size_t len = c < 0x80 ? 1 : log_sequence_length(s, plain);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (len == 2) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned char>(s[plain + 1]));
    } else if (len == 3) {
      out += fmt::format("\\u20{:02x}", static_cast<unsigned char>(s[plain + 2]) - 0x80);
    } else {
      out += fmt::format("\\x{:02x}", c);
      len = 1;
    }
    i = plain + len;
  }
}

// The line before escaping. The separators it adds are printable, so
// escaping the whole line escapes each of its parts alone.
std::string unescaped_line(const Event& e) {
  std::string line;
  line.reserve(64);
  line += level_name(e.level);
  line += ' ';
  line += e.target;
  line += ": ";
  line += e.message;
  for (auto& f : e.fields) {
    line += ' ';
    line += f.name;
    line += '=';
    line += f.value;
  }
  return line;
}

void default_sink(const Event& e) {
  static const auto logger = [] {
    auto l = spdlog::stderr_color_mt("vantrel");
    l->set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %v", spdlog::pattern_time_type::utc);
    return l;
  }();
  // Redaction sees the raw text, so that a tab or line feed between a marker
  // and its secret still separates them; the escaping comes after.
  auto raw = unescaped_line(e);
  std::string line;
  append_log_escaped(line, redact::redact_log(raw).view());
  logger->log(spdlog::level::critical, "{}", line);
}

}  // namespace

Filter Filter::parse(std::string_view text) {
  Filter f;
  while (!text.empty()) {
    auto comma = text.find(',');
    auto item = trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (item.empty()) continue;
    auto eq = item.find('=');
    if (eq == std::string_view::npos) {
      int lvl = parse_level(item);
      if (lvl != -2) {
        f.directives_.push_back({"", lvl});
      } else {
        f.directives_.push_back({std::string(item), static_cast<int>(Level::Trace)});
      }
      continue;
    }
    int lvl = parse_level(trim(item.substr(eq + 1)));
    if (lvl == -2) continue;
    f.directives_.push_back({std::string(trim(item.substr(0, eq))), lvl});
  }
  return f;
}

bool Filter::enabled(Level level, std::string_view target) const {
  const Directive* best = nullptr;
  for (auto& d : directives_) {
    if (!covers(d.target, target)) continue;
    // The longest match wins; among equal ones the later directive.
    if (!best || d.target.size() >= best->target.size()) best = &d;
  }
  // Without any directive for it, only errors pass (as with an empty filter).
  int max = best ? best->max_level : static_cast<int>(Level::Error);
  return static_cast<int>(level) <= max;
}

void set_filter(Filter filter) {
  auto& r = registry();
  std::unique_lock lock(r.mutex);
  r.filter = std::move(filter);
}

void init_from_env() {
  auto text = env::var("VANTREL_LOG");
  bool usable = text && !trim(*text).empty();
  set_filter(Filter::parse(usable ? std::string_view(*text) : Filter::kDefault));
}

bool enabled(Level level, std::string_view target) {
  auto& r = registry();
  std::shared_lock lock(r.mutex);
  return r.filter.enabled(level, target);
}

void emit(const Event& event) {
  auto& r = registry();
  std::vector<Sink> sinks;
  {
    std::shared_lock lock(r.mutex);
    if (!r.filter.enabled(event.level, event.target)) return;
    for (auto& [id, s] : r.sinks) sinks.push_back(s);
  }
  if (sinks.empty()) {
    default_sink(event);
    return;
  }
  for (auto& s : sinks) s(event);
}

void emit(Level level, std::string_view target, std::string_view message,
          std::initializer_list<Field> fields) {
  emit(Event{level, target, message, std::span<const Field>(fields.begin(), fields.size())});
}

int add_sink(Sink sink) {
  auto& r = registry();
  std::unique_lock lock(r.mutex);
  int id = r.next_id++;
  r.sinks.emplace_back(id, std::move(sink));
  return id;
}

void remove_sink(int id) {
  auto& r = registry();
  std::unique_lock lock(r.mutex);
  std::erase_if(r.sinks, [id](auto& p) { return p.first == id; });
}

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error:
      return "ERROR";
    case Level::Warn:
      return "WARN";
    case Level::Info:
      return "INFO";
    case Level::Debug:
      return "DEBUG";
    case Level::Trace:
      return "TRACE";
  }
  return "?";
}

std::string format_line(const Event& e) {
  std::string line;
  append_log_escaped(line, unescaped_line(e));
  return line;
}

struct Capture::State {
  std::mutex mutex;
  std::vector<Record> records;
  Filter previous;
};

const std::string* Capture::Record::field(std::string_view name) const {
  for (auto& [k, v] : fields)
    if (k == name) return &v;
  return nullptr;
}

Capture::Capture(std::string_view filter) : state_(std::make_shared<State>()) {
  auto& r = registry();
  {
    std::unique_lock lock(r.mutex);
    state_->previous = r.filter;
    r.filter = Filter::parse(filter);
  }
  sink_id_ = add_sink([s = state_](const Event& e) {
    Record rec{e.level, std::string(e.target), std::string(e.message), {}};
    for (auto& f : e.fields) rec.fields.emplace_back(std::string(f.name), f.value);
    std::lock_guard lock(s->mutex);
    s->records.push_back(std::move(rec));
  });
}

Capture::~Capture() {
  remove_sink(sink_id_);
  set_filter(state_->previous);
}

std::vector<Capture::Record> Capture::records() const {
  std::lock_guard lock(state_->mutex);
  return state_->records;
}

}  // namespace vx_core::log
