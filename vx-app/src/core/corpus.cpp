// The cache keys that the evaluation corpus refers to: its clips' media and
// the raw recordings of its pairs. Their job folders are kept at start even
// when no job names them.

#include "vx_app/app_core.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"

namespace vx_app {
namespace {

using vx_core::json::Value;

std::optional<Value> read_json(const std::filesystem::path& file) {
  auto text = vx_core::files::read_all(file);
  if (!text) return std::nullopt;
  auto value = vx_core::json::parse(*text);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// A record's field in its object form, or its value at `index` in its array
// form.
const Value* field(const Value& record, std::string_view key, std::size_t index) {
  if (record.is_object()) return record.find(key);
  if (record.is_array() && index < record.as_array().size()) return &record.as_array()[index];
  return nullptr;
}

void add_text(const Value* v, std::set<std::string, std::less<>>& out) {
  if (v && v->is_string()) out.insert(v->as_string());
}

}  // namespace

std::set<std::string, std::less<>> AppCore::corpus_keys() const {
  std::set<std::string, std::less<>> keys;
  if (config_.corpus_path.empty()) return keys;
  if (auto corpus = read_json(config_.corpus_path)) {
    const Value* clips = field(*corpus, "clips", 2);
    if (clips && clips->is_array()) {
      for (const auto& clip : clips->as_array()) add_text(field(clip, "media_blake3", 0), keys);
    }
  }
  if (auto registry = read_json(config_.corpus_path.parent_path() / "pairs" / "registry.json");
      registry && registry->is_array()) {
    for (const auto& item : registry->as_array()) {
      if (item.is_object()) add_text(item.find("raw_blake3"), keys);
    }
  }
  return keys;
}

}  // namespace vx_app
