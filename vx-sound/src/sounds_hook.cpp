// The hook question asked of the AI service, its answer cache, and the
// assembled sound library (the built-in sounds measured once, the shipped
// pack, the user's own sounds).

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "vx_acoustic/arrays.hpp"
#include "vx_core/digest.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_sound/sounds_plan.hpp"
#include "vx_sound/sounds_render.hpp"

namespace vx_jobs::sounds {

namespace json = vx_core::json;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHookTask =
    "You read the words of a finished short vertical video (already edited), numbered, with "
    "their start times. Decide whether it opens with a hook: an opening line or two meant to "
    "grab attention before the main content starts (a bold claim, a question, a promise, a "
    "surprising fact). If it does, give the index of the hook's last word (the word just before "
    "the main content begins; usually within the first 10 seconds). If the video just starts "
    "its content with no hook, set has_hook to false and hook_end_word to 0.";

fs::path hook_path(const fs::path& job_dir, std::string_view key) {
  return job_dir / "sounds" / fmt::format("hook_{}.json", key);
}

}  // namespace

json::Value hook_schema() {
  return json::Object{
      {"type", "object"},
      {"additionalProperties", false},
      {"required", json::Array{json::Value("has_hook"), json::Value("hook_end_word")}},
      {"properties",
       json::Object{
           {"has_hook", json::Object{{"type", "boolean"}}},
           {"hook_end_word",
            json::Object{
                {"type", "integer"},
                {"description", "index of the last word of the hook (0 when there is none)"}}}}}};
}

json::Value hook_body(std::string_view model, std::string_view user_text) {
  return json::Object{
      {"model", std::string(model)},
      {"max_tokens", std::uint64_t{2000}},
      {"system", json::Array{json::Object{{"type", "text"}, {"text", std::string(kHookTask)}}}},
      {"messages",
       json::Array{json::Object{{"role", "user"}, {"content", std::string(user_text)}}}},
      {"output_config",
       json::Object{{"format", json::Object{{"type", "json_schema"}, {"schema", hook_schema()}}},
                    {"effort", "low"}}}};
}

std::expected<HookAnswer, std::string> ask_hook(const vx_retake::client::AiContext& ai,
                                                std::string_view user_text,
                                                std::size_t word_count) {
  auto reply =
      vx_retake::client::call(ai, hook_body(ai.model, user_text), std::chrono::seconds(120));
  if (!reply) return std::unexpected(reply.error());
  if (const auto* stop = reply->find("stop_reason");
      stop && stop->is_string() && stop->as_string() == "refusal")
    return std::unexpected("The AI edit declined");
  std::string text;
  if (const auto* content = reply->find("content"); content && content->is_array())
    for (const auto& block : content->as_array()) {
      const auto* type = block.find("type");
      const auto* t = block.find("text");
      if (type && type->is_string() && type->as_string() == "text" && t && t->is_string())
        text += t->as_string();
    }
  auto answer = json::parse(text);
  if (!answer) return std::unexpected("the hook answer didn't parse: " + answer.error().text());
  HookAnswer out;
  if (const auto* h = answer->find("has_hook"); h && h->is_bool()) out.has_hook = h->as_bool();
  if (const auto* e = answer->find("hook_end_word"); e && e->kind() == json::Value::Kind::PosInt)
    out.end = e->as_pos_int();
  out.has_hook = out.has_hook && out.end < word_count;
  return out;
}

double voice_db(const fs::path& rms_file, const vx_core::schema::speech::SpeechTrack& speech,
                const vx_core::schema::plan::EditPlan& plan) {
  auto array = vx_acoustic::arrays::read(rms_file);
  if (!array) return -20;
  const std::int64_t num = std::max<std::int64_t>(array->period.num, 1);
  const std::int64_t den = array->period.den;
  const auto count = static_cast<std::int64_t>(array->values.size());
  double sum = 0;
  std::size_t used = 0;
  for (const auto& region : speech.regions) {
    if (region.kind != vx_core::schema::speech::RegionKind::Speech) continue;
    for (const auto& keep : plan.keeps) {
      const std::int64_t a = std::max(region.start.value, keep.a_in.value);
      const std::int64_t b = std::min(region.end.value, keep.a_out.value);
      if (a >= b) continue;
      const std::int64_t last = std::min(b * den / num, count);
      for (std::int64_t k = std::max<std::int64_t>(a * den / num, 0); k < last; ++k) {
        const double v = array->values[static_cast<std::size_t>(k)];
        if (!std::isfinite(v) || v <= -80) continue;
        sum += std::pow(10.0, v / 10.0);
        ++used;
      }
    }
  }
  if (used == 0) return -20;
  return 10.0 * std::log10(sum / static_cast<double>(used));
}

std::string hook_key(std::string_view words_key) {
  return vx_core::digest::blake3_hex({"hook-v1", words_key}).substr(0, 32);
}

CachedHook load_hook(const fs::path& job_dir, std::string_view key) {
  auto text = vx_core::files::read_all(hook_path(job_dir, key));
  if (!text) return {};
  auto value = json::parse(*text);
  if (!value || !value->is_object()) return {};
  const auto* end = value->find("hook_end_word");
  if (end && end->kind() == json::Value::Kind::PosInt && end->as_pos_int() <= 0xffffffffu)
    return {true, true, static_cast<std::uint32_t>(end->as_pos_int())};
  return {true, false, 0};
}

std::expected<void, std::string> save_hook(const fs::path& job_dir, std::string_view key,
                                           std::optional<std::uint32_t> word) {
  const fs::path file = hook_path(job_dir, key);
  if (auto made = vx_core::files::create_folders(file.parent_path()); !made)
    return std::unexpected(made.error().text());
  const json::Value body = json::Object{
      {"hook_end_word", word ? json::Value(std::uint64_t{*word}) : json::Value(nullptr)}};
  if (auto written = vx_core::files::write_atomic(file, json::write(body, json::Layout::Compact));
      !written)
    return std::unexpected(written.error().text());
  return {};
}

}  // namespace vx_jobs::sounds
