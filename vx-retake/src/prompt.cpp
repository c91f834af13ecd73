#include "vx_retake/prompt.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "texts.hpp"
#include "vx_core/digest.hpp"
#include "vx_core/json.hpp"
#include "vx_core/utf8.hpp"
#include "vx_retake/voice.hpp"

namespace vx_retake::prompt {

namespace {

namespace utf8 = vx_core::utf8;

constexpr std::string_view kStackVersion = "stack-v13";

// Keeps every word on its own line and inside its column.
void append_word_text(std::string& out, std::string_view text) {
  while (!text.empty()) {
    auto d = utf8::decode(text);
    if (utf8::is_white_space(d.c))
      out += ' ';
    else
      out.append(text.substr(0, d.len));
    text.remove_prefix(d.len);
  }
}

std::string clip_header(std::span<const WordView* const> words) {
  std::string out = "<clips>";
  for (std::size_t k = 0; k < words.size();) {
    std::size_t e = k;
    while (e + 1 < words.size() && words[e + 1]->clip == words[k]->clip) ++e;
    if (k > 0) out += '\n';
    out += fmt::format("clip {}: words {}-{}", words[k]->clip, words[k]->i, words[e]->i);
    k = e + 1;
  }
  return out + "</clips>";
}

void append_times(std::string& out, const WordView& w) {
  out += fmt::format("{}\t{:.3f}\t{:.3f}\t", w.i, w.start_s, w.end_s);
}

std::string stack_payload(std::span<const WordView* const> words) {
  std::string out = clip_header(words);
  const auto main = voice::main_speaker(words);
  out += fmt::format(
      "\n<speakers>main speaker: {}; level_db = the word's loudness relative to the main "
      "speaker's normal delivery</speakers>",
      main ? fmt::format("S{}", *main) : std::string("unknown (not diarized)"));
  out += "\n<words>\ni\tstart_s\tend_s\tword\tspeaker\tlevel_db\n";
  for (const auto* w : words) {
    append_times(out, *w);
    append_word_text(out, w->text);
    out += '\t';
    out += w->speaker ? fmt::format("S{}", *w->speaker) : "-";
    out += '\t';
    // Halves round away from zero; the sign stays on a level that rounds to 0.
    out +=
        w->level_db ? fmt::format("{:+.0f}", std::round(static_cast<double>(*w->level_db))) : "-";
    out += '\n';
  }
  return out + "</words>";
}

constexpr std::string_view kShortKind[] = {"animal", "person", "noface", "away",
                                           "hand",   "jump",   "enter"};

std::string_view trim_cr(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

template <class F>
void each_line(std::string_view text, F f) {
  while (true) {
    auto nl = text.find('\n');
    if (!f(trim_cr(text.substr(0, nl)))) return;
    if (nl == std::string_view::npos) return;
    text.remove_prefix(nl + 1);
  }
}

std::size_t hashes_at_start(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] == '#') ++n;
  return n;
}

struct RuleSection {
  std::string_view key;
  std::string_view title;
};
constexpr RuleSection kRuleSections[] = {
    {"### R2", "R2. Pre-roll and post-roll"},
    {"### R3", "R3. Fillers and hesitations"},
    {"### R4", "R4. Stumbles, stutters and false starts"},
    {"### R5", "R5. Retakes and repeated lines"},
    {"### R6", "R6. Off-script asides"},
    {"### R7", "R7. Visual interruptions"},
    {"### R8", "R8. Reactions to mistakes and interruptions"},
};

struct Prompts {
  std::string stack;
  std::string rules;
  std::string rules_version;
};

const Prompts& prompts() {
  static const Prompts p = [] {
    Prompts out;
    out.stack = std::string(texts::stack_intro()) +
                editing_rules_for_prompt(texts::editing_rules()) +
                std::string(texts::stack_output());
    out.rules = system_prompt(texts::frozen_rules());
    out.rules_version = version_tag(texts::frozen_rules());
    return out;
  }();
  return p;
}

}  // namespace

std::string_view short_kind_name(vx_core::schema::visual::VisualKind kind) {
  const auto k = static_cast<std::size_t>(kind);
  return k < std::size(kShortKind) ? kShortKind[k] : std::string_view{};
}

std::vector<WordView> views(const vx_core::schema::transcript::Transcript& transcript,
                            std::uint32_t rate) {
  std::vector<WordView> out;
  out.reserve(transcript.words.size());
  const double per_second = rate;
  for (const auto& w : transcript.words) {
    WordView v;
    v.text = w.text + w.punct;
    v.speaker = w.speaker;
    v.start_s = static_cast<double>(w.start.value) / per_second;
    v.end_s = static_cast<double>(w.end.value) / per_second;
    v.i = w.i;
    v.pause_after_ms = w.pause_after_ms;
    v.clip = w.clip;
    v.is_filler = w.is_filler;
    out.push_back(std::move(v));
  }
  return out;
}

void set_visual(std::span<WordView> words,
                const vx_core::schema::transcript::Transcript& transcript,
                const vx_core::schema::visual::VisualTrack& track) {
  for (auto& view : words) {
    view.visual.clear();
    auto it = std::find_if(transcript.words.begin(), transcript.words.end(),
                           [&](const auto& w) { return w.i == view.i; });
    if (it == transcript.words.end()) continue;
    for (const auto& ev : track.events)
      if (ev.start.value < it->end.value && it->start.value < ev.end.value)
        view.visual.push_back(ev.kind);
    std::stable_sort(view.visual.begin(), view.visual.end());
    view.visual.erase(std::unique(view.visual.begin(), view.visual.end()), view.visual.end());
  }
}

std::string payload_for(bool editing_rules, std::span<const WordView* const> words) {
  return editing_rules ? payload(words) : stack_payload(words);
}

std::string payload(std::span<const WordView* const> words) {
  std::string out = clip_header(words);
  out += "\n<words>\ni\tstart_s\tend_s\tword\tflags\n";
  for (const auto* w : words) {
    append_times(out, *w);
    append_word_text(out, w->text);
    out += '\t';
    std::vector<std::string> flags;
    if (w->is_filler) flags.emplace_back("F");
    if (w->pause_after_ms >= 250) flags.push_back(fmt::format("P{}", w->pause_after_ms));
    if (w->speaker) flags.push_back(fmt::format("S{}", *w->speaker));
    if (!w->visual.empty()) {
      std::string v = "V:";
      for (std::size_t k = 0; k < w->visual.size(); ++k) {
        if (k > 0) v += '+';
        v += short_kind_name(w->visual[k]);
      }
      flags.push_back(std::move(v));
    }
    out += fmt::format("{}", fmt::join(flags, " "));
    out += '\n';
  }
  return out + "</words>";
}

std::string_view schema_text(bool editing_rules) {
  return editing_rules ? texts::rules_schema() : texts::stack_schema();
}

vx_core::json::Value schema_for(bool editing_rules) {
  auto parsed = vx_core::json::parse(schema_text(editing_rules));
  if (!parsed) {
    std::fputs("frozen schema is valid JSON\n", stderr);
    std::abort();
  }
  return std::move(*parsed);
}

std::string_view system_prompt_for(bool editing_rules) {
  return editing_rules ? prompts().rules : prompts().stack;
}

std::string_view prompt_version_for(bool editing_rules) {
  return editing_rules ? std::string_view(prompts().rules_version) : kStackVersion;
}

std::pair<std::string, std::string> hashes_for(bool editing_rules) {
  return {vx_core::digest::blake3_hex({system_prompt_for(editing_rules)}),
          vx_core::digest::blake3_hex({schema_text(editing_rules)})};
}

std::string editing_rules_for_prompt(std::string_view document) {
  constexpr std::string_view kStart = "<!-- prompt:start -->", kEnd = "<!-- prompt:end -->";
  if (auto at = document.find(kStart); at != std::string_view::npos)
    document.remove_prefix(at + kStart.size());
  if (auto at = document.find(kEnd); at != std::string_view::npos)
    document = document.substr(0, at);
  return std::string(utf8::trim(document));
}

std::string section(std::string_view document, std::string_view heading) {
  const std::size_t level = hashes_at_start(heading);
  std::string out;
  bool inside = false, first = true;
  each_line(document, [&](std::string_view line) {
    const std::size_t hashes = hashes_at_start(line);
    if (inside && hashes >= 1 && hashes <= level) return false;
    if (inside) {
      if (!first) out += '\n';
      out += line;
      first = false;
    }
    if (utf8::trim_start(line).starts_with(heading)) inside = true;
    return true;
  });
  return std::string(utf8::trim(out));
}

std::string system_prompt(std::string_view document) {
  std::string out(texts::rules_opening());
  out += "## The core idea\n" + section(document, "## 1.") + "\n\n";
  for (const auto& s : kRuleSections)
    out += fmt::format("## {}\n{}\n\n", s.title, section(document, s.key));
  out += "## Always keep\n" + section(document, "## 3.");
  out += texts::rules_closing();
  return out;
}

std::string version_tag(std::string_view document) {
  constexpr std::string_view kMark = "Version:";
  std::string tag = "rules-unversioned";
  each_line(document, [&](std::string_view line) {
    auto at = line.find(kMark);
    if (at == std::string_view::npos) return true;
    auto rest = line.substr(at + kMark.size());
    rest = rest.substr(0, rest.find(kMark));
    while (!rest.empty()) {
      auto cut = rest.find_first_of(" .;");
      auto piece = rest.substr(0, cut);
      if (piece.starts_with("rules-v")) {
        tag = std::string(piece);
        break;
      }
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 1);
    }
    return false;
  });
  return tag;
}

}  // namespace vx_retake::prompt
