#include "enforce_frame.hpp"
#include "flagged_runs.hpp"
#include "on_topic_lines.hpp"
#include "parts_of_lines.hpp"
#include "speaker_checks.hpp"
#include "takes_of_line.hpp"
#include "unfinished_lines.hpp"

#include <map>

#include "vx_core/utf8.hpp"
#include "vx_retake/voice.hpp"
#include "vx_transcribe/words.hpp"

namespace vx_retake::fallback_takes {

namespace {

constexpr float kQuietAsideDb = -6.0f;
constexpr float kDeliveredVoicing = 0.5f;
constexpr std::uint32_t kLongPauseMs = 250;

}  // namespace

std::vector<std::string> topic_words(Stretch words) {
  std::vector<std::string> out;
  for (const auto& w : words)
    if (w.size() >= 3 && !rules::in(STOP_WORDS, w) && !rules::in(COMMON_WORDS, w)) out.push_back(w);
  return out;
}

Frame::Frame(std::span<const WordView> words, std::span<const Range> ranges)
    : words_(words),
      label_(words.size(), Label::Content),
      note_(words.size()),
      main_(voice::main_speaker(words)),
      filled_(voice::filled_speakers(words)) {
  norm_.reserve(words.size());
  for (const auto& w : words) norm_.push_back(vx_transcribe::words::normalize(w.text));

  std::map<std::uint32_t, std::size_t> first_at;
  for (std::size_t p = 0; p < words.size(); ++p) first_at.try_emplace(words[p].i, p);
  for (const auto& r : ranges) {
    for (auto it = first_at.lower_bound(r.first); it != first_at.end() && it->first <= r.last;
         ++it) {
      label_[it->second] = r.label;
      note_[it->second] = r.note;
    }
  }

  for (std::size_t p = 0, start = 0; p < words.size(); ++p) {
    const bool closes = p + 1 == words.size() || (ends_sentence(p) && !trimmed(p).ends_with("..."));
    if (closes) {
      sentences_.emplace_back(start, p);
      start = p + 1;
    }
  }
}

bool Frame::hesitation(std::size_t p) const {
  return rules::in(rules::HESITATIONS, norm_[p]);
}
bool Frame::real_word(std::size_t p) const {
  return !norm_[p].empty() && !hesitation(p);
}
bool Frame::take_reaction(std::size_t p) const {
  return rules::in(TAKE_REACTIONS, norm_[p]);
}
bool Frame::between_takes(std::size_t p) const {
  return take_reaction(p) || rules::in(BETWEEN_TAKES, norm_[p]);
}

std::string_view Frame::trimmed(std::size_t p) const {
  std::string_view t = words_[p].text;
  const auto kept = vx_core::utf8::trim_start(t);  // only the end is trimmed
  const auto inner = vx_core::utf8::trim(kept);
  return inner.empty() ? std::string_view() : t.substr(0, t.size() - kept.size() + inner.size());
}

bool Frame::ends_sentence(std::size_t p) const {
  const auto t = trimmed(p);
  return !t.empty() && (t.back() == '.' || t.back() == '!' || t.back() == '?');
}

bool Frame::trails_off(std::size_t p) const {
  const auto t = trimmed(p);
  return t.size() >= 3 && (t.ends_with("...") || t.ends_with("\u2026"));
}

bool Frame::long_pause(std::size_t p) const {
  return words_[p].pause_after_ms >= kLongPauseMs;
}

bool Frame::ends_line(std::size_t p) const {
  return ends_sentence(p) || trails_off(p) || long_pause(p);
}

std::optional<std::size_t> Frame::next_real_word(std::size_t p) const {
  for (; p < words_.size(); ++p)
    if (real_word(p)) return p;
  return std::nullopt;
}

bool Frame::sounds_delivered(std::span<const std::size_t> positions) const {
  if (main_)
    for (auto p : positions)
      if (filled_[p] && *filled_[p] != *main_) return false;
  if (auto level = voice::median(voice::levels_at(words_, positions));
      level && *level <= kQuietAsideDb)
    return false;
  auto voicing = voice::median(voice::voicings_at(words_, positions));
  return !voicing || *voicing > kDeliveredVoicing;
}

bool Frame::finished_line(std::size_t s, std::size_t e) const {
  if (!ends_sentence(e) || trails_off(e)) return false;
  std::vector<std::string> real;
  for (std::size_t p = s; p <= e; ++p) {
    if (!real_word(p)) continue;
    if (take_reaction(p)) return false;
    real.push_back(norm_[p]);
  }
  return real.size() > 3 && !has_stutter(real);
}

std::vector<Range> Frame::ranges() const {
  std::vector<Range> out;
  for (std::size_t p = 0; p < words_.size(); ++p) {
    const auto i = words_[p].i;
    if (!out.empty() && out.back().label == label_[p] && out.back().note == note_[p] &&
        std::uint64_t{out.back().last} + 1 == i) {
      out.back().last = i;
      continue;
    }
    out.push_back({i, i, label_[p], note_[p]});
  }
  return out;
}

Enforced enforce_flagged(std::span<const WordView> words, std::span<const Range> ranges) {
  Frame frame(words, ranges);
  Enforced out;
  // Each pass reads the labels the passes before it left; the flagged
  // records keep the order the passes make them in.
  flagged_run_repairs(frame, out);
  on_topic_lines(frame, out);
  carried_openings(frame, out);
  last_words_gone_on(frame, out);
  earlier_and_broken_takes(frame, out);
  last_complete_takes(frame, out);
  unfinished_lines(frame, out);
  hesitation_fillers(frame, out);
  restarted_openings(frame, out);
  whole_finished_lines(frame, out);
  other_speakers(frame, out);
  quiet_asides(frame, out);
  muttered_fragments(frame, out);
  out.ranges = frame.ranges();
  return out;
}

}  // namespace vx_retake::fallback_takes
