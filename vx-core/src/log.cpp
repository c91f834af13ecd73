#include "vx_core/log.hpp"

#include "vx_core/redact.hpp"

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

void default_sink(const Event& e) {
  static const auto logger = [] {
    auto l = spdlog::stderr_color_mt("vantrel");
    l->set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %v", spdlog::pattern_time_type::utc);
    return l;
  }();
  auto line = format_line(e);
  logger->log(spdlog::level::critical, "{}", redact::redact_log(line).view());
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
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "?";
}

std::string format_line(const Event& e) {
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
