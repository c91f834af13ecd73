#include "vx_pipeline/project_remap.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "vx_core/json.hpp"
#include "vx_core/utf8.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_jobs/layers_json.hpp"
#include "vx_pipeline/project_compose.hpp"

namespace vx_jobs::project {

namespace fs = std::filesystem;
using vx_core::json::Value;

namespace {

constexpr std::int64_t kRemapI64Max = std::numeric_limits<std::int64_t>::max();

std::optional<std::int64_t> remap_int(const Value& v) {
  if (v.kind() == Value::Kind::NegInt) return v.as_neg_int();
  if (v.kind() == Value::Kind::PosInt && v.as_pos_int() <= static_cast<std::uint64_t>(kRemapI64Max))
    return static_cast<std::int64_t>(v.as_pos_int());
  return std::nullopt;
}

// A decimal unsigned 32-bit number, one leading "+" allowed.
std::optional<std::uint32_t> remap_decimal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint32_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

Value* remap_member(Value& v, std::string_view key) {
  if (!v.is_object()) return nullptr;
  auto it = v.as_object().find(key);
  return it == v.as_object().end() ? nullptr : &it->second;
}

template <class F>
void remap_each(Value& v, std::string_view key, F&& f) {
  Value* list = remap_member(v, key);
  if (!list || !list->is_array()) return;
  for (auto& element : list->as_array()) f(element);
}

template <class F>
void remap_with_history(Value& v, F&& rule) {
  rule(v);
  for (std::string_view list : {"undo", "redo"}) remap_each(v, list, rule);
}

// Rebuilds an object with every key mapped and every value ruled; when two
// keys meet, the later one wins.
template <class K, class F>
void remap_object(Value& v, std::string_view key, K&& map_key, F&& rule) {
  Value* object = remap_member(v, key);
  if (!object || !object->is_object()) return;
  vx_core::json::Object rebuilt;
  for (auto& [k, value] : object->as_object()) {
    Value moved = std::move(value);
    rule(moved);
    rebuilt.insert_or_assign(map_key(k), std::move(moved));
  }
  *object = Value(std::move(rebuilt));
}

void remap_word_member(Value& v, std::string_view key, const Remap& remap) {
  if (Value* m = remap_member(v, key)) remap.word(*m);
}

void remap_edit_list(Value& edits, std::string_view key, const Remap& remap) {
  Value* list = remap_member(edits, key);
  if (!list || !list->is_array()) return;
  vx_core::json::Array rebuilt;
  for (auto& element : list->as_array()) {
    const Value* a_in = element.find("a_in");
    const Value* a_out = element.find("a_out");
    const auto from = a_in ? remap_int(*a_in) : std::nullopt;
    const auto to = a_out ? remap_int(*a_out) : std::nullopt;
    if (!from || !to) {
      rebuilt.push_back(std::move(element));
      continue;
    }
    std::optional<std::array<std::uint32_t, 2>> range;
    if (const Value* wr = element.find("word_range");
        wr && wr->is_array() && wr->as_array().size() == 2 &&
        std::all_of(wr->as_array().begin(), wr->as_array().end(),
                    [](const Value& n) { return n.is_number(); })) {
      std::array<std::uint32_t, 2> r{};
      for (std::size_t k = 0; k < 2; ++k) {
        const Value& n = wr->as_array()[k];
        r[k] = n.kind() == Value::Kind::PosInt && n.as_pos_int() <= 0xffffffffu
                   ? static_cast<std::uint32_t>(n.as_pos_int())
                   : 0;
      }
      range = r;
    }
    const auto spans = remap.span(*from, *to);
    for (std::size_t k = 0; k < spans.size(); ++k) {
      Value copy = element;
      copy.as_object().insert_or_assign("a_in", Value(spans[k].first));
      copy.as_object().insert_or_assign("a_out", Value(spans[k].second));
      if (range) {
        auto [first, last] = *range;
        std::array<std::uint32_t, 2> moved{};
        if (spans.size() == 1) {
          moved = {remap.word(first), remap.word(last)};
        } else if (k == 0) {
          const std::uint32_t before = remap.first_word == 0 ? 0 : remap.first_word - 1;
          moved = {first, std::min(last, before)};
        } else {
          moved = {remap.words + std::max(first, remap.first_word), remap.word(last)};
        }
        copy.as_object().insert_or_assign(
            "word_range", Value(vx_core::json::Array{Value(moved[0]), Value(moved[1])}));
      }
      rebuilt.push_back(std::move(copy));
    }
  }
  *list = Value(std::move(rebuilt));
}

void remap_motion_item(Value& item, const Remap& remap) {
  remap_word_member(item, "word", remap);
  if (Value* end = remap_member(item, "end_src")) remap.end(*end);
  remap_each(item, "keys", [&](Value& key) {
    if (Value* src = remap_member(key, "src")) remap.start(*src);
  });
}

// The word lists of slides hold 32-bit word numbers; a larger one reads as
// word 0, so it moves as word 0 does.
void remap_listed_word(Value& n, const Remap& remap) {
  if (n.kind() == Value::Kind::PosInt && n.as_pos_int() > 0xffffffffu) n = Value(std::uint64_t{0});
  remap.word(n);
}

void remap_slide_parts(Value& holder, const Remap& remap) {
  remap_word_member(holder, "word", remap);
  remap_each(holder, "elements", [&](Value& element) {
    remap_word_member(element, "word", remap);
    remap_each(element, "item_words", [&](Value& n) { remap_listed_word(n, remap); });
  });
}

void remap_span_pair(std::int64_t& a_in, std::int64_t& a_out, const Remap& remap) {
  a_in = remap.start(a_in);
  a_out = remap.end(a_out);
}

template <class Doc>
void remap_layer_state(Doc& d, const Remap& remap) {
  for (auto& layer : d.layers)
    for (auto& item : layer.items)
      if (item.anchor_src) item.anchor_src = remap.start(*item.anchor_src);
  for (auto& c : d.clip_volumes) remap_span_pair(c.a_in, c.a_out, remap);
  for (auto& c : d.clip_places) remap_span_pair(c.a_in, c.a_out, remap);
  for (auto& c : d.clip_styles) remap_span_pair(c.a_in, c.a_out, remap);
  for (auto& compound : d.compounds) {
    for (auto& clip : compound.clips) remap_span_pair(clip[0], clip[1], remap);
    for (auto& key : compound.sounds) key = remap.key(key);
    for (auto& line : compound.lines)
      for (auto& n : line) n = remap.word(n);
  }
}

constexpr std::array<std::string_view, 10> kRemapReviewFiles = {
    "edits.json",  "history.json",     "sounds.json", "motion.json", "captions.json",
    "slides.json", "transitions.json", "music.json",  "style.json",  "layers.json"};

}  // namespace

std::uint32_t Remap::word(std::uint32_t n) const {
  return n < first_word ? n : n + words;  // wraps modulo 2^32
}

std::int64_t Remap::start(std::int64_t t) const {
  return t < at ? t : t + length;
}

std::int64_t Remap::end(std::int64_t t) const {
  return t <= at ? t : t + length;
}

std::string Remap::key(std::string_view key) const {
  static constexpr std::array<std::string_view, 6> kinds = {"pop",   "slow",  "list",
                                                            "punch", "ching", "swoosh"};
  const auto colon = key.find(':');
  if (colon == std::string_view::npos) return std::string(key);
  const auto kind = key.substr(0, colon);
  if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) return std::string(key);
  const auto n = remap_decimal(key.substr(colon + 1));
  if (!n) return std::string(key);
  return std::string(kind) + ":" + std::to_string(word(*n));
}

std::vector<std::pair<std::int64_t, std::int64_t>> Remap::span(std::int64_t s,
                                                               std::int64_t e) const {
  if (s < at && at < e) return {{s, at}, {at + length, e + length}};
  return {{s < at ? s : s + length, at < e ? e + length : e}};
}

void Remap::word(Value& v) const {
  if (v.kind() == Value::Kind::PosInt && v.as_pos_int() <= 0xffffffffu)
    v = Value(std::uint64_t{word(static_cast<std::uint32_t>(v.as_pos_int()))});
}

void Remap::start(Value& v) const {
  if (auto t = remap_int(v)) v = Value(start(*t));
}

void Remap::end(Value& v) const {
  if (auto t = remap_int(v)) v = Value(end(*t));
}

std::vector<std::pair<std::string, Value>> remap_keys(const vx_core::json::Object& object,
                                                      std::uint32_t threshold,
                                                      std::uint32_t shift) {
  const Remap words{.first_word = threshold, .words = shift};
  std::vector<std::pair<std::string, Value>> out;
  out.reserve(object.size());
  for (const auto& [k, v] : object) {
    const auto n = remap_decimal(k);
    out.emplace_back(n ? std::to_string(words.word(*n)) : k, v);
  }
  return out;
}

std::vector<std::int64_t> remap_positions(const vx_core::json::Array& array, std::int64_t threshold,
                                          std::int64_t shift) {
  const Remap times{.at = threshold, .length = shift};
  std::vector<std::int64_t> out;
  for (const auto& v : array) {
    const auto n = remap_int(v);
    if (!n) continue;
    out.push_back(*n);
    if (*n == threshold)
      out.push_back(threshold + shift);
    else
      out.back() = times.start(*n);
  }
  return out;
}

vx_core::json::Array json_integers(std::span<const std::int64_t> values) {
  vx_core::json::Array out;
  out.reserve(values.size());
  for (auto n : values) out.emplace_back(n);
  return out;
}

void remap_edits(Value& edits, const Remap& remap) {
  remap_edit_list(edits, "disabled", remap);
  remap_edit_list(edits, "added", remap);
  if (Value* exact = remap_member(edits, "exact"); exact && exact->is_array()) {
    auto values = remap_positions(exact->as_array(), remap.at, remap.length);
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    *exact = Value(json_integers(values));
  }
  remap_each(edits, "gaps", [&](Value& gap) {
    if (Value* at = remap_member(gap, "at")) remap.start(*at);
  });
  remap_each(edits, "order", [&](Value& t) { remap.start(t); });
}

void remap_sounds(Value& sounds, const Remap& remap) {
  remap_object(
      sounds, "changed", [&](const std::string& k) { return remap.key(k); },
      [&](Value& v) { remap_word_member(v, "word", remap); });
  for (std::string_view list : {"added", "kept"})
    remap_each(sounds, list, [&](Value& element) {
      remap_word_member(element, "word", remap);
      if (Value* key = remap_member(element, "key"); key && key->is_string())
        *key = Value(remap.key(key->as_string()));
    });
}

void remap_motion(Value& motion, const Remap& remap) {
  remap_object(
      motion, "changed", [&](const std::string& k) { return remap.key(k); },
      [&](Value& v) { remap_motion_item(v, remap); });
  remap_each(motion, "added", [&](Value& item) { remap_motion_item(item, remap); });
}

void remap_caption_fixes(Value& captions, const Remap& remap) {
  if (Value* fixes = remap_member(captions, "fixes"); fixes && fixes->is_object()) {
    vx_core::json::Object rebuilt;
    for (auto& [k, v] : remap_keys(fixes->as_object(), remap.first_word, remap.words))
      rebuilt.insert_or_assign(std::move(k), std::move(v));
    *fixes = Value(std::move(rebuilt));
  }
  remap_each(captions, "sections", [&](Value& section) {
    remap_each(section, "words", [&](Value& n) { remap.word(n); });
  });
}

void remap_slides(Value& slides, const Remap& remap) {
  remap_word_member(slides, "grow", remap);
  remap_each(slides, "deleted", [&](Value& n) { remap_listed_word(n, remap); });
  remap_each(slides, "slides", [&](Value& slide) {
    remap_word_member(slide, "from", remap);
    for (std::string_view part : {"slide", "claude"})
      if (Value* holder = remap_member(slide, part)) remap_slide_parts(*holder, remap);
  });
}

void remap_layers(layers::Layers& document, const Remap& remap) {
  remap_layer_state(document, remap);
  for (auto& s : document.undo) remap_layer_state(s, remap);
  for (auto& s : document.redo) remap_layer_state(s, remap);
}

std::expected<void, analyze::JobError> remap_job_files(const cache::JobDir& old_job,
                                                       const cache::JobDir& new_job,
                                                       const Remap& remap) {
  const fs::path source = old_job.user_stage("review");
  const fs::path target = new_job.user_stage("review");
  const auto with_history = [&](void (*rule)(Value&, const Remap&)) {
    return [&remap, rule](Value& v) {
      remap_with_history(v, [&](Value& state) { rule(state, remap); });
    };
  };
  const std::pair<std::string_view, std::function<void(Value&)>> files[] = {
      {"edits.json", [&](Value& v) { remap_edits(v, remap); }},
      {"history.json",
       [&](Value& v) {
         for (std::string_view list : {"undo", "redo"})
           remap_each(v, list, [&](Value& state) {
             if (Value* edits = remap_member(state, "edits")) remap_edits(*edits, remap);
           });
       }},
      {"sounds.json", with_history(remap_sounds)},
      {"motion.json", with_history(remap_motion)},
      {"captions.json", with_history(remap_caption_fixes)},
      {"slides.json",
       [&](Value& v) {
         remap_slides(v, remap);
         for (std::string_view list : {"undo", "redo"})
           remap_each(v, list, [&](Value& state) {
             if (Value* snap = remap_member(state, "snap")) remap_slides(*snap, remap);
           });
       }},
      {"transitions.json",
       [&](Value& v) {
         remap_each(v, "items", [&](Value& item) {
           if (Value* a = remap_member(item, "a_out")) remap.end(*a);
           if (Value* b = remap_member(item, "b_in")) remap.start(*b);
         });
       }},
      // The music was fitted to the old length.
      {"music.json",
       [](Value& v) {
         if (v.is_object()) v.as_object().insert_or_assign("end", Value(nullptr));
       }},
      {"style.json", [](Value&) {}},
  };
  for (const auto& [name, rule] : files) {
    auto value = read_json_value(source / name);
    if (!value) continue;
    rule(*value);
    if (auto w = write_json_value(target / name, *value); !w) return w;
  }

  if (auto value = read_json_value(source / "layers.json")) {
    if (auto document = vx_core::json::from_value<layers::Layers>(*value)) {
      remap_layers(*document, remap);
      auto back = vx_core::json::to_value(*document);
      if (!back) {
        // A document that was read always has a JSON form again.
        std::fputs("serializes\n", stderr);
        std::abort();
      }
      if (auto w = write_json_value(target / "layers.json", *back); !w) return w;
    }
  }

  if (source.lexically_normal() != target.lexically_normal()) {
    for (auto name : kRemapReviewFiles) {
      std::error_code ec;
      if (!fs::exists(source / name, ec)) fs::remove(target / name, ec);
    }
  }
  return {};
}

std::expected<void, analyze::JobError> copy_cached_answers(const cache::JobDir& old_job,
                                                           const cache::JobDir& new_job,
                                                           const Remap& remap) {
  static constexpr std::array<std::string_view, 6> prefixes = {"hook_",  "plan_",  "punch_",
                                                               "lists_", "words_", "vibe_"};
  for (std::string_view folder : {"sounds", "motion", "explainer", "music", "reel"}) {
    const fs::path from = old_job.stage(folder);
    std::error_code ec;
    fs::directory_iterator it(from, ec);
    if (ec) continue;
    std::vector<fs::path> entries;
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec))
      entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
      const std::string name =
          vx_core::utf8::repaired(entry.filename().string(), vx_core::utf8::Repair::EachPiece);
      if (!name.ends_with(".json") ||
          std::none_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view p) { return name.starts_with(p); }))
        continue;
      auto value = read_json_value(entry);
      if (!value) continue;
      if (name.starts_with("hook_")) remap_word_member(*value, "hook_end_word", remap);
      if (auto w = write_json_value(new_job.stage(folder) / entry.filename(), *value); !w) return w;
    }
  }
  return {};
}

}  // namespace vx_jobs::project
