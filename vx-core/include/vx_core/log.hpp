#pragma once
// Structured logging: every event has a level, a target (the module path that
// raised it, such as "timing" or "vx_media::runner"), a message and named
// fields. A filter in the syntax of VANTREL_LOG ("info,ort=warn") decides per
// target which levels pass. Events go to the installed sinks; the default
// sink writes a redacted, escaped line to standard error through spdlog.

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx_core::log {

enum class Level { Error, Warn, Info, Debug, Trace };

struct Field {
  std::string_view name;
  std::string value;
};

struct Event {
  Level level;
  std::string_view target;
  std::string_view message;
  std::span<const Field> fields;
};

// A filter: a default level (or off) plus per-target levels. A directive for
// a target applies to that target and to every target below it ("vx_media"
// covers "vx_media::runner"); the longest matching directive wins.
class Filter {
 public:
  // Parses "level", "target=level" and "target" (all levels) directives,
  // comma separated. Unknown levels and empty directives are skipped.
  static Filter parse(std::string_view text);
  bool enabled(Level level, std::string_view target) const;
  // The default filter of the application: "info,ort=warn".
  static constexpr std::string_view kDefault = "info,ort=warn";

 private:
  struct Directive {
    std::string target;  // empty: the default
    int max_level;       // -1: off; otherwise the highest Level that passes
  };
  std::vector<Directive> directives_;
};

using Sink = std::function<void(const Event&)>;

// Replaces the process filter (thread-safe).
void set_filter(Filter filter);
// Installs the process filter from VANTREL_LOG, or Filter::kDefault when it is
// unset, empty or not UTF-8.
void init_from_env();
bool enabled(Level level, std::string_view target);
void emit(Level level, std::string_view target, std::string_view message,
          std::initializer_list<Field> fields = {});
void emit(const Event& event);

// Adds a sink; returns an id for remove_sink. With no sink added, events go
// to the default standard-error sink.
int add_sink(Sink sink);
void remove_sink(int id);

// The one-line text form of an event: "LEVEL target: message name=value ...".
// Control characters, the line and paragraph separators and bytes that are
// not UTF-8 are escaped in every part ("\n", "\t", "\x1b", "\u2028"), so no
// part can end the line or start another.
std::string format_line(const Event& event);
std::string_view level_name(Level level);

// Records every event while alive (for tests and diagnostics), with the
// filter given; restores the previous filter when it ends.
class Capture {
 public:
  explicit Capture(std::string_view filter = "trace");
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  struct Record {
    Level level;
    std::string target;
    std::string message;
    std::vector<std::pair<std::string, std::string>> fields;
    const std::string* field(std::string_view name) const;
  };
  std::vector<Record> records() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  int sink_id_;
};

}  // namespace vx_core::log
