#include "vx_pipeline/project.hpp"

#include <algorithm>

#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_core/utf8.hpp"

namespace vx_jobs::project {

namespace fs = std::filesystem;
using vx_core::json::Value;
using vx_core::schema::transcript::Word;

namespace {

double real_of(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::PosInt:
      return static_cast<double>(v.as_pos_int());
    case Value::Kind::NegInt:
      return static_cast<double>(v.as_neg_int());
    default:
      return v.as_float();
  }
}

// A word that ends before it starts counts at its start.
std::int64_t word_midpoint(const Word& w) {
  return (w.start.value + std::max(w.start.value, w.end.value)) / 2;
}

}  // namespace

PartWindow window_of(const combine::Part& part, std::uint32_t project_rate) {
  const std::int64_t big_r = std::max<std::uint32_t>(project_rate, 1);
  const std::int64_t r = std::max<std::uint32_t>(part.src_rate, 1);
  PartWindow w;
  w.src_at = part.src_at;
  w.len = (part.at[1] - part.at[0]) * static_cast<std::int64_t>(part.src_rate) / big_r;
  w.at_start = part.at[0];
  w.at_end = part.at[1];
  w.lo = static_cast<double>(part.src_at) / static_cast<double>(r);
  w.hi = static_cast<double>(part.src_at + w.len) / static_cast<double>(r);
  w.from = static_cast<double>(part.at[0]) / static_cast<double>(big_r);
  w.to = static_cast<double>(part.at[1]) / static_cast<double>(big_r);
  w.offset = w.from - w.lo;
  return w;
}

bool job_key(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::optional<fs::path> part_folder(const fs::path& project_job, std::string_view source) {
  if (!job_key(source)) return std::nullopt;
  const fs::path parent = project_job.parent_path();
  if (parent.empty() || parent == project_job) return std::nullopt;
  const fs::path root = parent.parent_path();
  if (root.empty() || root == parent) return std::nullopt;
  return root / "jobs" / fs::path(std::string(source));
}

std::vector<fs::path> answer_files(const fs::path& folder, std::string_view prefix) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name =
        vx_core::utf8::repaired(it->path().filename().string(), vx_core::utf8::Repair::EachPiece);
    if (name.size() > 4 && name.starts_with(prefix) && name.ends_with(".json"))
      out.push_back(it->path());
  }
  return out;
}

std::optional<Value> newest_answer(const fs::path& folder, std::string_view prefix) {
  auto files = answer_files(folder, prefix);
  std::sort(files.begin(), files.end());
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    auto text = vx_core::files::read_all(*it);
    if (!text) continue;
    if (auto v = vx_core::json::parse(*text)) return std::move(*v);
  }
  return std::nullopt;
}

std::span<const Value> answer_words(const Value& answer, Recogniser recogniser) {
  const Value* at = &answer;
  if (recogniser == Recogniser::Cloud) {
    for (std::string_view key : {"results", "channels", "alternatives"}) {
      at = at->find(key);
      if (!at) return {};
      if (key != "results") {
        if (!at->is_array() || at->as_array().empty()) return {};
        at = &at->as_array().front();
      }
    }
  }
  const Value* words = at->find("words");
  if (!words || !words->is_array()) return {};
  return words->as_array();
}

Value shift_word(const Value& word, const PartWindow& window) {
  Value out = word;
  if (!out.is_object()) return out;
  for (std::string_view key : {"start", "end"}) {
    auto it = out.as_object().find(key);
    if (it == out.as_object().end() || !it->second.is_number()) continue;
    it->second = Value(std::clamp(real_of(it->second) + window.offset, window.from, window.to));
  }
  return out;
}

std::vector<Value> words_in_window(std::span<const Value> words, const PartWindow& window) {
  std::vector<Value> out;
  for (const auto& w : words) {
    const Value* s = w.find("start");
    const Value* e = w.find("end");
    if (!s || !e || !s->is_number() || !e->is_number()) continue;
    const double start = real_of(*s);
    const double mid = (start + std::max(start, real_of(*e))) / 2;
    if (window.lo <= mid && mid < window.hi) out.push_back(shift_word(w, window));
  }
  return out;
}

std::vector<WordRef> project_words_in_span(std::span<const Word> words, const PartWindow& window) {
  std::vector<WordRef> out;
  for (const auto& w : words) {
    const auto m = word_midpoint(w);
    if (window.at_start <= m && m < window.at_end) out.emplace_back(w);
  }
  return out;
}

std::vector<WordRef> part_words_in_window(std::span<const Word> words, const PartWindow& window) {
  std::vector<WordRef> out;
  for (const auto& w : words) {
    const auto m = word_midpoint(w);
    if (window.src_at <= m && m < window.src_at + window.len) out.emplace_back(w);
  }
  return out;
}

std::vector<std::pair<std::int64_t, std::int64_t>> clip_ranges(
    std::span<const std::pair<std::int64_t, std::int64_t>> ranges, const PartWindow& window) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  for (auto [s, e] : ranges) {
    s = std::max(s, window.src_at);
    e = std::min(e, window.src_at + window.len);
    if (s < e) out.emplace_back(s, e);
  }
  return out;
}

}  // namespace vx_jobs::project
