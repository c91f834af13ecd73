#include <algorithm>
#include <array>
#include <utility>

#include "vx_app/edits/history_json.hpp"
#include "vx_app/loaders.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"

namespace vx_app::history {

using namespace vx_core::record;
namespace json = vx_core::json;

const Kind& describe(Of<Entry>) {
  static const Kind k = record<Entry>("Entry", unknown::skip,
                                      {
                                          required("id", &Entry::id),
                                          required("label", &Entry::label),
                                          required("store", &Entry::store),
                                          required("at", &Entry::at),
                                      });
  return k;
}

const Kind& describe(Of<Log>) {
  static const Kind k = record<Log>("Log", unknown::skip,
                                    {
                                        defaulted("next", &Log::next),
                                        defaulted("undo", &Log::undo),
                                        defaulted("redo", &Log::redo),
                                    });
  return k;
}

std::optional<std::string_view> store_file(std::string_view store) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kStores = {{
      {"plan", "history.json"},
      {"music", "music.json"},
      {"broll", "broll.json"},
      {"color", "color.json"},
      {"sounds", "sounds.json"},
      {"motion", "motion.json"},
      {"layers", "layers.json"},
      {"slides", "slides.json"},
      {"animate", "animate.json"},
      {"captions", "captions.json"},
      {"strength", "strength.json"},
      {"voiceover", ""},
  }};
  for (auto [name, file] : kStores)
    if (name == store) return file;
  return std::nullopt;
}

Action action_of(std::string_view op) {
  if (op == "undo") return Action::Undo;
  if (op == "redo") return Action::Redo;
  return Action::Step;
}

Mark mark_of(const std::optional<json::Value>& state) {
  if (!state) return {};
  const json::Value* undo = state->find("undo");
  if (!undo || !undo->is_array()) return {};
  const auto& a = undo->as_array();
  if (a.empty()) return {};
  return {a.size(), json::write(a.back(), Layout::Compact)};
}

namespace {

// Moves the newest entry of `store` from one list to the end of the other.
bool move_newest(std::vector<Entry>& from, std::vector<Entry>& to, std::string_view store) {
  auto it =
      std::find_if(from.rbegin(), from.rend(), [&](const Entry& e) { return e.store == store; });
  if (it == from.rend()) return false;
  to.push_back(std::move(*it));
  from.erase(std::next(it).base());
  return true;
}

void record_step(Log& log, std::string_view store, std::string_view label, std::uint64_t now) {
  ++log.next;
  log.undo.push_back({log.next, std::string(label), std::string(store), now});
  std::erase_if(log.redo, [&](const Entry& e) { return e.store == store; });
  if (log.undo.size() > kMaxUndo) log.undo.erase(log.undo.begin());
}

}  // namespace

bool update(Log& log, std::string_view store, Action action, std::string_view label,
            const Mark& before, const Mark& after, std::uint64_t now) {
  if (after.length > before.length) {
    if (action == Action::Step) {
      record_step(log, store, label, now);
      return true;
    }
    if (action == Action::Redo) return move_newest(log.redo, log.undo, store);
    return false;
  }
  if (after.length == before.length) {
    if (action == Action::Step && before.length > 0 && before.last != after.last) {
      record_step(log, store, label, now);
      return true;
    }
    return false;
  }
  if (action == Action::Undo) return move_newest(log.undo, log.redo, store);
  return false;
}

std::optional<Side> side_of(const Log& log, std::uint64_t id) {
  auto has = [&](const std::vector<Entry>& list) {
    return std::any_of(list.begin(), list.end(), [&](const Entry& e) { return e.id == id; });
  };
  if (has(log.undo)) return Side::Undo;
  if (has(log.redo)) return Side::Redo;
  return std::nullopt;
}

bool drop(Log& log, std::uint64_t id) {
  auto n = std::erase_if(log.undo, [&](const Entry& e) { return e.id == id; }) +
           std::erase_if(log.redo, [&](const Entry& e) { return e.id == id; });
  return n > 0;
}

Log load(const std::filesystem::path& review_dir) {
  return vx_jobs::loaders::load_or_empty<Log>(loaders::rows::undo_history, review_dir / kFile);
}

void save(const std::filesystem::path& review_dir, const Log& log) {
  // The log is an aid to the stores' own undo lists; a log that cannot be
  // written is rebuilt by the next edits.
  (void)vx_core::files::save_json(review_dir / kFile, log, {Layout::Compact});
}

json::Value listing(const Log& log) {
  auto newest_first = [](const std::vector<Entry>& list) {
    json::Array out;
    for (auto it = list.rbegin(); it != list.rend(); ++it) out.push_back(*json::to_value(*it));
    return json::Value(std::move(out));
  };
  return json::Value(
      json::Object{{"undo", newest_first(log.undo)}, {"redo", newest_first(log.redo)}});
}

}  // namespace vx_app::history
