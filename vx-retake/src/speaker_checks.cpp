#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "speaker_checks.hpp"
#include "vx_core/json.hpp"
#include "vx_retake/voice.hpp"

namespace vx_retake::fallback_takes {

namespace {

constexpr float kLoudRunDb = -6.0f;
constexpr float kAsideDb = -10.0f;
constexpr float kSoftAsideDb = -6.0f;
constexpr float kAsideVoicing = 0.65f;
constexpr float kClearAsideDb = -12.0f;
constexpr float kClearAsideVoicing = 0.5f;
constexpr std::uint32_t kMutterPauseMs = 450;
constexpr std::size_t kMutterLongest = 3;
constexpr float kMutterDb = -10.0f;
constexpr std::size_t kFewestMeasured = 3;

constexpr std::string_view kCheckOtherSpeakerNote =
    "another speaker (owner rule: only the main on-camera speaker is kept)";
constexpr std::string_view kCheckMutteredNote =
    "a muttered fragment, not a delivered line (owner rule)";

std::vector<std::size_t> check_spoken(const Frame& f) {
  std::vector<std::size_t> r;
  for (std::size_t p = 0; p < f.size(); ++p)
    if (!f.norm(p).empty()) r.push_back(p);
  return r;
}

bool check_other_speaker(const Frame& f, std::size_t p) {
  const auto main = f.main_speaker();
  const auto s = f.speaker(p);
  return main && s && *s != *main;
}

std::string check_texts(const Frame& f, const std::vector<std::size_t>& at) {
  std::string out;
  for (std::size_t k = 0; k < at.size(); ++k) out += (k ? " " : "") + f.word(at[k]).text;
  return out;
}

bool ends_with_stop_mark(std::string_view t) {
  return t.ends_with('.') || t.ends_with('!') || t.ends_with('?') || t.ends_with("\u2026");
}

}  // namespace

void hesitation_fillers(Frame& f, Enforced& out) {
  std::vector<std::string> kept;
  for (std::size_t p = 0; p < f.size(); ++p) {
    if (f.label(p) != Label::Filler || f.word(p).is_filler || f.norm(p).empty()) continue;
    if (rules::in(HESITATION_SOUNDS, f.norm(p))) continue;
    f.label(p) = Label::Content;
    f.note(p).clear();
    kept.push_back(
        vx_core::json::write(vx_core::json::Value(f.word(p).text), vx_core::json::Layout::Compact));
  }
  if (!kept.empty())
    out.notes.push_back(
        fmt::format("kept [{}]: only hesitation sounds are cut as fillers", fmt::join(kept, ", ")));
}

void other_speakers(Frame& f, Enforced& out) {
  if (!f.main_speaker()) return;
  const auto r = check_spoken(f);
  for (std::size_t k = 0; k < r.size();) {
    if (!check_other_speaker(f, r[k])) {
      ++k;
      continue;
    }
    std::size_t j = k;
    while (j + 1 < r.size() && check_other_speaker(f, r[j + 1])) ++j;
    const bool apart =
        (k == 0 || f.ends_line(r[k - 1])) && (f.ends_line(r[j]) || j + 1 == r.size());
    std::vector<std::size_t> run(r.begin() + static_cast<std::ptrdiff_t>(k),
                                 r.begin() + static_cast<std::ptrdiff_t>(j) + 1);
    std::vector<std::size_t> kept;
    for (auto p : run)
      if (f.label(p) == Label::Content) kept.push_back(p);
    if ((run.size() > 1 || apart) && !kept.empty()) {
      for (auto p : kept) {
        f.label(p) = Label::OffCamera;
        f.note(p) = std::string(kCheckOtherSpeakerNote);
      }
      const auto level = voice::median(voice::levels_at(f.words(), run));
      if (run.size() == 1 || (level && *level >= kLoudRunDb))
        out.flagged.push_back(
            {f.word(kept.front()).i, f.word(kept.back()).i,
             "check: another speaker by diarization, but it sounds like the main speaker"});
      out.notes.push_back(fmt::format("cut another speaker's words \"{}\"", check_texts(f, kept)));
    }
    k = j + 1;
  }
}

void quiet_asides(Frame& f, Enforced& out) {
  const auto r = check_spoken(f);
  const bool with_main = f.main_speaker().has_value();
  for (std::size_t k = 0; k < r.size();) {
    std::size_t j = k;
    while (true) {
      const std::size_t p = r[j];
      if (j + 1 >= r.size() || f.ends_sentence(p) || f.trails_off(p) || f.long_pause(p)) break;
      if (with_main && check_other_speaker(f, r[j + 1]) != check_other_speaker(f, r[k])) break;
      ++j;
    }
    const std::vector<std::size_t> d(r.begin() + static_cast<std::ptrdiff_t>(k),
                                     r.begin() + static_cast<std::ptrdiff_t>(j) + 1);
    k = j + 1;
    if (with_main && check_other_speaker(f, d.front())) continue;
    std::vector<std::size_t> measured;
    for (auto p : d)
      if (!f.hesitation(p) && f.word(p).level_db) measured.push_back(p);
    if (measured.size() < kFewestMeasured) continue;
    const float v = voice::median(voice::levels_at(f.words(), measured)).value_or(0.0f);
    const float u = voice::median(voice::voicings_at(f.words(), measured)).value_or(1.0f);
    if (!(v <= kAsideDb || (v <= kSoftAsideDb && u <= kAsideVoicing))) continue;
    std::vector<std::size_t> kept;
    for (auto p : d)
      if (f.label(p) == Label::Content) kept.push_back(p);
    if (kept.empty()) continue;

    std::size_t start = 0;
    for (std::size_t p = d.front(); p-- > 0;)
      if (ends_with_stop_mark(f.trimmed(p))) {
        start = p + 1;
        break;
      }
    std::optional<std::size_t> end;
    for (std::size_t p = d.front(); p < f.size() && !end; ++p)
      if (ends_with_stop_mark(f.trimmed(p))) end = p;
    std::vector<std::size_t> before;
    for (std::size_t p = start; p < d.front(); ++p)
      if (f.real_word(p)) before.push_back(p);
    const bool inside =
        end && before.size() >= 2 && f.sounds_delivered(before) && f.finished_line(start, *end);
    const auto first_i = f.word(kept.front()).i, last_i = f.word(kept.back()).i;
    if (inside) {
      out.flagged.push_back(
          {first_i, last_i,
           fmt::format("check: quieter than the delivery ({:.0f} dB) inside a finished line, "
                       "kept whole",
                       v)});
      continue;
    }
    const char* descriptor = u <= kAsideVoicing && v > kClearAsideDb ? "whispered" : "quiet";
    for (auto p : kept) {
      f.label(p) = Label::OffCamera;
      f.note(p) = fmt::format("an aside ({}), {} dB below the speaker's delivery (owner rule)",
                              descriptor, std::lround(std::fabs(v)));
    }
    const bool clear = v <= kClearAsideDb || (v <= kSoftAsideDb && u <= kClearAsideVoicing);
    if (!clear)
      out.flagged.push_back(
          {first_i, last_i,
           fmt::format("check: quieter than the delivery ({:.0f} dB, voicing {:.2f}), cut as an "
                       "aside",
                       v, u)});
    out.notes.push_back(fmt::format("cut the aside \"{}\" ({:.0f} dB)", check_texts(f, kept), v));
  }
}

void muttered_fragments(Frame& f, Enforced& out) {
  const auto r = check_spoken(f);
  for (std::size_t k = 0; k < r.size();) {
    std::size_t j = k;
    while (j + 1 < r.size() && f.word(r[j]).pause_after_ms < kMutterPauseMs) ++j;
    std::vector<std::size_t> frag;
    for (std::size_t e = k; e <= j; ++e)
      if (!f.hesitation(r[e])) frag.push_back(r[e]);
    k = j + 1;
    if (frag.empty() || frag.size() > kMutterLongest) continue;
    const bool quiet = std::any_of(frag.begin(), frag.end(), [&](std::size_t p) {
      return f.word(p).level_db && *f.word(p).level_db <= kMutterDb;
    });
    const bool others = std::any_of(frag.begin(), frag.end(),
                                    [&](std::size_t p) { return check_other_speaker(f, p); });
    if (!quiet || others) continue;
    std::vector<std::size_t> kept;
    for (auto p : frag)
      if (f.label(p) == Label::Content) kept.push_back(p);
    if (kept.empty()) continue;
    for (auto p : kept) {
      f.label(p) = Label::OffCamera;
      f.note(p) = std::string(kCheckMutteredNote);
    }
    out.flagged.push_back({f.word(kept.front()).i, f.word(kept.back()).i,
                           "check: a short fragment with a muttered word, cut"});
    out.notes.push_back(fmt::format("cut the muttered fragment \"{}\"", check_texts(f, kept)));
  }
}

}  // namespace vx_retake::fallback_takes
