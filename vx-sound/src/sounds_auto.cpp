// The automatic placements of a video's sounds and the spoken amounts of
// money they ring on.

#include <algorithm>
#include <array>
#include <set>

#include "vx_sound/sounds_plan.hpp"
#include "vx_sound/sounds_render.hpp"

namespace vx_jobs::sounds {

namespace {

using Words = std::span<const vx_core::schema::transcript::Word>;

// The library's default sound for the role, else its first built-in one.
const Sound* sound_for(const Library& library, Role role) {
  if (const auto d = library.defaults.find(role); d != library.defaults.end())
    if (const Sound* s = find(library, d->second)) return s;
  for (const Sound& s : library.sounds)
    if (s.builtin && s.role == role) return &s;
  return nullptr;
}

Placement placement(std::string key, const Sound& sound, Role role, std::uint32_t word) {
  Placement p;
  p.key = std::move(key);
  p.sound = sound.id;
  p.role = role;
  p.word = word;
  return p;
}

std::string numbered(std::string_view prefix, std::uint32_t word) {
  return std::string(prefix) + std::to_string(word);
}

bool one_of(std::string_view token, std::span<const std::string_view> list) {
  return std::find(list.begin(), list.end(), token) != list.end();
}

constexpr std::array<std::string_view, 34> kNumbers = {
    "zero",     "one",      "two",     "three",     "four",     "five",     "six",
    "seven",    "eight",    "nine",    "ten",       "eleven",   "twelve",   "thirteen",
    "fourteen", "fifteen",  "sixteen", "seventeen", "eighteen", "nineteen", "twenty",
    "thirty",   "forty",    "fifty",   "sixty",     "seventy",  "eighty",   "ninety",
    "hundred",  "thousand", "million", "billion",   "half",     "couple"};
constexpr std::array<std::string_view, 9> kMultipliers = {
    "k", "m", "bn", "mil", "mill", "grand", "million", "billion", "thousand"};
constexpr std::array<std::string_view, 11> kCurrencies = {"usd",    "buck",    "bucks", "cent",
                                                          "cents",  "quid",    "euros", "grand",
                                                          "dollar", "dollars", "pounds"};
constexpr std::array<std::string_view, 38> kVerbs = {
    "earn",     "earned",   "earning", "earns",  "make",    "made",    "making",   "makes",
    "pay",      "paid",     "pays",    "paying", "cost",    "costs",   "spent",    "spend",
    "spending", "save",     "saved",   "saving", "charge",  "charged", "charging", "price",
    "priced",   "worth",    "revenue", "profit", "salary",  "budget",  "raised",   "raise",
    "invest",   "invested", "sold",    "sell",   "selling", "$"};
constexpr std::array<std::string_view, 11> kCounted = {"followers", "views", "subscribers", "likes",
                                                       "people",    "users", "steps",       "words",
                                                       "times",     "miles", "km"};

std::string_view trim_end(std::string_view s, std::string_view chars) {
  while (!s.empty() && chars.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool numeric(std::string_view token) {
  std::string rest(trim_end(token, ".,"));
  std::string_view r = rest;
  while (!r.empty() && r.front() == '$') r.remove_prefix(1);
  std::string digits;
  for (char c : r)
    if (c != ',') digits += c;
  std::string_view d = digits;
  while (!d.empty() &&
         ((d.back() >= 'a' && d.back() <= 'z') || (d.back() >= 'A' && d.back() <= 'Z')))
    d.remove_suffix(1);
  if (!d.empty() &&
      std::all_of(d.begin(), d.end(), [](char c) { return is_digit(c) || c == '.'; }) &&
      std::any_of(d.begin(), d.end(), is_digit))
    return true;
  const std::string_view bare = trim_end(token, ".,");
  if (one_of(bare, kNumbers)) return true;
  if (token.find('-') == std::string_view::npos) return false;
  std::size_t from = 0;
  while (true) {
    const std::size_t dash = token.find('-', from);
    if (!one_of(token.substr(from, dash - from), kNumbers)) return false;
    if (dash == std::string_view::npos) return true;
    from = dash + 1;
  }
}

}  // namespace

std::vector<std::uint32_t> money_words(Words words) {
  std::vector<std::string> texts;
  texts.reserve(words.size());
  for (const auto& w : words) texts.push_back(w.text);
  const std::vector<std::string> tokens = money_tokens(texts);
  const std::size_t n = tokens.size();
  auto at = [&](std::size_t k) { return k < n ? std::string_view(tokens[k]) : std::string_view(); };
  std::vector<std::uint32_t> out;
  std::size_t j = 0;
  while (j < n) {
    const std::string_view t = tokens[j];
    if (t.starts_with('$') && std::any_of(t.begin(), t.end(), is_digit)) {
      out.push_back(words[j].i);
      ++j;
      while (j < n && (numeric(tokens[j]) || one_of(tokens[j], kMultipliers))) ++j;
      continue;
    }
    std::size_t start = j;
    static constexpr std::array<std::string_view, 6> kAfterA = {"grand",   "couple",  "thousand",
                                                                "hundred", "million", "billion"};
    if ((t == "a" || t == "an") && one_of(at(j + 1), kAfterA)) start = j + 1;
    std::size_t t_end = start;
    bool any_numeric = false;
    while (t_end < n) {
      const std::string_view k = tokens[t_end];
      if (numeric(k)) {
        any_numeric = true;
      } else if (!(any_numeric && (one_of(k, kMultipliers) || k == "and"))) {
        break;
      }
      ++t_end;
    }
    if (!any_numeric) {
      ++j;
      continue;
    }
    while (t_end > j + 1 && tokens[t_end - 1] == "and") --t_end;
    const std::string_view last = at(t_end - 1);
    const std::string_view after = at(t_end);
    const std::string_view after2 = at(t_end + 1);
    const bool big = (last.ends_with('k') && !last.empty() && is_digit(last.front())) ||
                     one_of(last, kMultipliers);
    bool verb = false;
    for (std::size_t b = j >= 3 ? j - 3 : 0; b < j; ++b) verb = verb || one_of(tokens[b], kVerbs);
    static constexpr std::array<std::string_view, 4> kScales = {"k", "thousand", "million",
                                                                "billion"};
    const bool money = one_of(after, kCurrencies) ||
                       (one_of(after, kScales) && one_of(after2, kCurrencies)) || last == "grand" ||
                       (big && verb && !one_of(after, kCounted));
    if (money) out.push_back(words[j].i);
    j = std::max(j + 1, t_end);
  }
  return out;
}

std::vector<Placement> automatic(const Library& library, Words words, const Cues& cues) {
  std::vector<Placement> out;
  const Sound* riser = sound_for(library, Role::Riser);
  if (cues.hook_anchor && riser) {
    Placement p = placement("rise", *riser, Role::Riser, cues.hook_word);
    p.anchor = *cues.hook_anchor;
    out.push_back(std::move(p));
  }
  if (const Sound* swoosh = sound_for(library, Role::Swoosh)) {
    std::set<std::uint32_t> done;
    for (std::uint32_t w : cues.swoosh_words)
      if (done.insert(w).second)
        out.push_back(placement(numbered("swoosh:", w), *swoosh, Role::Swoosh, w));
  }
  const Sound* pop = sound_for(library, Role::Pop);
  if (pop) {
    std::set<std::uint32_t> done;
    std::map<std::string, std::size_t> uses;
    for (std::uint32_t w : cues.pop_words) {
      if (!done.insert(w).second) continue;
      const Sound* chosen = pop;
      std::optional<Sound> accent;
      if (const auto c = cues.accent_categories.find(w); c != cues.accent_categories.end()) {
        accent = accent_of(library.sounds, c->second, uses[c->second]++);
        if (accent) chosen = &*accent;
      }
      out.push_back(placement(numbered("pop:", w), *chosen, Role::Pop, w));
    }
    std::set<std::uint32_t> tapped;
    for (std::uint32_t w : cues.tap_words) {
      if (std::find(cues.pop_words.begin(), cues.pop_words.end(), w) != cues.pop_words.end() ||
          !tapped.insert(w).second)
        continue;
      Placement p = placement(numbered("tap:", w), *pop, Role::Pop, w);
      p.volume_db = -8;
      out.push_back(std::move(p));
    }
  }
  if (const Sound* ching = sound_for(library, Role::Ching)) {
    if (cues.chime) out.push_back(placement("chime", *ching, Role::Ching, cues.chime_word));
    for (std::uint32_t w : money_words(words))
      out.push_back(placement(numbered("ching:", w), *ching, Role::Ching, w));
  }
  return out;
}

}  // namespace vx_jobs::sounds
