#include "vx_captions/caption_fixes.hpp"

#include <algorithm>
#include <limits>

#include "vx_jobs/caption_text.hpp"
#include "vx_jobs/folder.hpp"
#include "vx_core/files.hpp"
#include "vx_core/int128.hpp"
#include "vx_captions/caption_fixes_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_captions/loaders.hpp"
#include "vx_jobs/text.hpp"

namespace vx_jobs::caption_fixes {

namespace fs = std::filesystem;

void CaptionFixes::restore(const Snapshot& s) {
  fixes = s.fixes;
  sections = s.sections;
  lines = s.lines;
  spans = s.spans;
}

bool CaptionFixes::empty() const {
  return fixes.empty() && sections.empty() && lines.empty() && spans.empty() && undo.empty() &&
         redo.empty();
}

void record_step(CaptionFixes& fixes, const Snapshot& before) {
  if (fixes.now() == before) return;
  fixes.undo.push_back(before);
  if (fixes.undo.size() > kUndoKept)
    fixes.undo.erase(fixes.undo.begin(), fixes.undo.begin() + static_cast<std::ptrdiff_t>(
                                                                  fixes.undo.size() - kUndoKept));
  fixes.redo.clear();
}

bool undo(CaptionFixes& fixes) {
  if (fixes.undo.empty()) return false;
  fixes.redo.push_back(fixes.now());
  fixes.restore(fixes.undo.back());
  fixes.undo.pop_back();
  return true;
}

bool redo(CaptionFixes& fixes) {
  if (fixes.redo.empty()) return false;
  fixes.undo.push_back(fixes.now());
  fixes.restore(fixes.redo.back());
  fixes.redo.pop_back();
  return true;
}

fs::path file_path(const fs::path& review_dir) {
  return review_dir / "captions.json";
}

CaptionFixes load_file(const fs::path& review_dir) {
  return loaders::load_or_empty<CaptionFixes>(loaders::rows::caption_fixes, file_path(review_dir));
}

std::expected<void, vx_core::files::FileError> save_file(const fs::path& review_dir,
                                                         const CaptionFixes& fixes) {
  if (fixes.empty()) {
    std::error_code ignored;
    fs::remove(file_path(review_dir), ignored);
    return {};
  }
  if (auto made = detail::make_folder(review_dir, "creating review dir"); !made) return made;
  return vx_core::files::save_json(file_path(review_dir), fixes);
}

bool line_moved(const LineTime& line) {
  return line.start_off != 0 || line.end_off != 0 || line.shift.value_or(0) != 0 || line.detached ||
         line.row;
}

bool lines_moved_in(const fs::path& review_dir) {
  auto read = vx_core::files::load_json<lines_moved::Lines>(file_path(review_dir));
  if (!read) return false;
  return std::ranges::any_of(read->lines, [](const auto& l) { return line_moved(l.second); });
}

// ---------------------------------------------------------------------------
// Edit steps

void push_folded_chars(std::string_view text, std::string& out) {
  caption_text::append_folded(text, out);
}

std::string folded(std::string_view text) {
  std::string out;
  push_folded_chars(text, out);
  return out;
}

std::vector<std::string> normalized_unit_texts(std::span<const Unit> units) {
  std::vector<std::string> out;
  out.reserve(units.size());
  for (const Unit& u : units) out.push_back(folded(u.text));
  return out;
}

std::vector<std::string> normalized_new_words(std::span<const std::string> words) {
  std::vector<std::string> out;
  out.reserve(words.size());
  for (const std::string& w : words) out.push_back(folded(w));
  return out;
}

std::vector<std::uint32_t> unit_words(std::span<const Unit> units) {
  std::vector<std::uint32_t> out;
  for (const Unit& u : units) out.insert(out.end(), u.words.begin(), u.words.end());
  return out;
}

std::vector<std::uint32_t> section_reset_words(std::span<const Unit> units,
                                               std::span<const std::uint32_t> named) {
  auto out = unit_words(units);
  out.insert(out.end(), named.begin(), named.end());
  return out;
}

void drop_sections_touching(CaptionFixes& fixes, std::span<const std::uint32_t> words) {
  std::erase_if(fixes.sections, [&](const SectionFix& s) {
    return std::ranges::any_of(
        s.words, [&](std::uint32_t w) { return std::ranges::find(words, w) != words.end(); });
  });
}

void push_leading_words(std::vector<std::string>& out, std::span<const std::string> words) {
  out.insert(out.end(), words.begin(), words.end());
}

std::vector<std::string> words_after_unit(const std::optional<std::string>& unit_text,
                                          std::span<const std::string> words) {
  std::vector<std::string> out;
  if (unit_text && !unit_text->empty()) out.push_back(*unit_text);
  for (const std::string& w : words)
    if (!w.empty()) out.push_back(w);
  return out;
}

std::vector<std::string> with_last_text(std::vector<std::string> texts,
                                        const std::optional<std::string>& last) {
  if (last) texts.push_back(*last);
  return texts;
}

std::vector<std::uint32_t> collect_protected_words(const CaptionFixes& fixes) {
  std::vector<std::uint32_t> out;
  for (const SectionFix& s : fixes.sections) out.insert(out.end(), s.words.begin(), s.words.end());
  for (const auto& [first, last] : fixes.spans) out.push_back(first);
  return out;
}

std::vector<std::string> heard_texts(std::span<const vx_transcribe::words::AsrWord> words) {
  std::vector<std::string> out;
  out.reserve(words.size());
  for (const auto& w : words) out.push_back(w.text + w.punct);
  return out;
}

namespace {
// The place of `t` in thousandths of [s0, s0 + h], rounded half up; 0 when
// it does not fit.
std::uint32_t thousandths(std::int64_t t, std::int64_t s0, std::int64_t h) {
  const vx_core::i128 off = std::clamp<std::int64_t>(t - s0, 0, h);
  const vx_core::i128 v = (off * 1000 + h / 2) / h;
  return v > std::numeric_limits<std::uint32_t>::max() ? 0 : static_cast<std::uint32_t>(v);
}
}  // namespace

std::expected<Detached, std::string> detach(std::span<const captions::Caption> captions,
                                            std::uint32_t first, std::uint32_t last,
                                            std::int64_t start, std::int64_t end) {
  if (end <= start) return std::unexpected(std::string(kNoSpan));
  const std::int64_t h = end - start;
  Detached d{start, end, {}};
  for (const captions::Caption& c : captions) {
    if (c.word < first || c.word > last) continue;
    const std::uint32_t at = thousandths(c.shown_start(), start, h);
    std::uint32_t until = thousandths(c.shown_end(), start, h);
    if (until <= at) until = at + 1;
    d.words.push_back({c.word, c.text, at, until});
  }
  return d;
}

std::vector<std::pair<std::int64_t, std::int64_t>> detached_times(const Detached& d) {
  const std::int64_t span = std::max<std::int64_t>(d.end - d.start, 1);
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  out.reserve(d.words.size());
  for (const DetachedWord& w : d.words) {
    const std::int64_t s = d.start + span * w.at / 1000;
    std::int64_t e = d.start + span * w.until / 1000;
    if (e <= s) e = s + 1;
    out.emplace_back(s, e);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Render steps

std::vector<LineSpan> spans_of_lines(
    std::span<const std::pair<std::uint32_t, std::uint32_t>> ranges,
    std::span<const captions::Caption> captions) {
  std::vector<LineSpan> out;
  for (auto [first, last] : ranges) {
    std::optional<LineSpan> span;
    for (const captions::Caption& c : captions) {
      if (c.word < first || c.word > last) continue;
      if (!span) {
        span = LineSpan{c.shown_start(), c.shown_end(), first, last};
      } else {
        span->start = std::min(span->start, c.shown_start());
        span->end = std::max(span->end, c.shown_end());
      }
    }
    if (span) out.push_back(*span);
  }
  return out;
}

std::vector<std::string> texts_of_phrase(std::span<const captions::Caption> captions,
                                         std::int64_t phrase) {
  std::vector<std::string> out;
  for (const captions::Caption& c : captions)
    if (c.phrase == phrase) out.push_back(c.text);
  return out;
}

std::vector<std::string> caption_texts_of(std::string_view text,
                                          const captions::CaptionStyle& style) {
  std::vector<std::string> out;
  for (std::string_view piece : vx_jobs::text::split_white(text)) {
    std::string shown = captions::caption_text(piece, style);
    if (!shown.empty()) out.push_back(std::move(shown));
  }
  return out;
}

std::vector<std::uint64_t> char_weights(std::span<const std::string> texts) {
  std::vector<std::uint64_t> out;
  out.reserve(texts.size());
  for (const std::string& t : texts)
    out.push_back(std::max<std::uint64_t>(captions::char_count(t), 1));
  return out;
}

std::vector<TimedPiece> spread_times(std::span<const std::string> pieces,
                                     std::span<const std::uint64_t> weights, std::uint64_t total,
                                     std::int64_t t0, std::int64_t t1) {
  std::vector<TimedPiece> out;
  out.reserve(pieces.size());
  const vx_core::i128 span = static_cast<vx_core::i128>(t1) - t0;
  const vx_core::i128 w = std::max<std::uint64_t>(total, 1);
  std::uint64_t c = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto start = static_cast<std::int64_t>(t0 + (static_cast<vx_core::i128>(c) * span) / w);
    c += weights[i];
    auto end = i + 1 == pieces.size()
                   ? t1
                   : static_cast<std::int64_t>(t0 + (static_cast<vx_core::i128>(c) * span) / w);
    if (end <= start) end = start + 1;
    out.push_back({start, end, pieces[i]});
  }
  return out;
}

std::vector<std::size_t> captions_in_window(std::span<const captions::Caption> captions,
                                            std::pair<std::size_t, std::size_t> positions,
                                            std::pair<std::uint32_t, std::uint32_t> line,
                                            std::pair<std::int64_t, std::int64_t> window) {
  std::vector<std::size_t> out;
  for (std::size_t p = positions.first; p < positions.second; ++p) {
    const captions::Caption& c = captions[p];
    if (c.word >= line.first && c.word <= line.second && c.end > window.first &&
        c.start < window.second)
      out.push_back(p);
  }
  return out;
}

std::vector<std::uint32_t> collect_grouped_words(
    const std::map<std::int64_t, SectionFix>& phrases) {
  std::vector<std::uint32_t> out;
  for (const auto& [phrase, fix] : phrases)
    out.insert(out.end(), fix.words.begin(), fix.words.end());
  return out;
}

std::vector<std::size_t> free_positions(std::size_t n, const std::set<std::size_t>& removed) {
  std::vector<std::size_t> out;
  for (std::size_t p = 0; p < n; ++p)
    if (!removed.contains(p)) out.push_back(p);
  return out;
}

}  // namespace vx_jobs::caption_fixes
