#include "vx_captions/caption_fixes_json.hpp"

#include <charconv>
#include <expected>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <variant>

namespace vx_jobs::caption_fixes {
using namespace vx_core::record;

// The shapes a history state is read in, and its conversion.
namespace snapshot_forms {

// A history state names its words by text that is turned into numbers only
// after the shape has matched: an optional "+" and decimal digits.
std::expected<std::uint32_t, std::string> snapshot_key(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::unexpected("cannot parse integer from empty string");
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::unexpected("invalid digit found in string");
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > std::numeric_limits<std::uint32_t>::max())
      return std::unexpected("number too large to fit in target type");
  }
  return static_cast<std::uint32_t>(n);
}

// Orders state keys by the number they name, so that a name given twice in
// two spellings ("7", "+7") keeps the later value and states are written in
// ascending word order; names that are not numbers follow, by text.
struct SnapshotKeyLess {
  bool operator()(const std::string& a, const std::string& b) const {
    auto na = snapshot_key(a);
    auto nb = snapshot_key(b);
    if (na && nb) return *na < *nb;
    if (na || nb) return na.has_value();
    return a < b;
  }
};

template <class V>
using KeyedByText = std::map<std::string, V, SnapshotKeyLess>;

struct SnapshotNow {
  KeyedByText<std::string> fixes;
  std::vector<SectionFix> sections;
  KeyedByText<LineTime> lines;
  KeyedByText<std::uint32_t> spans;
};
using SnapshotIn = std::variant<SnapshotNow, KeyedByText<std::string>>;

template <class V>
std::expected<std::map<std::uint32_t, V>, std::string> numbered(KeyedByText<V>&& in) {
  std::map<std::uint32_t, V> out;
  for (auto& [key, value] : in) {
    auto n = snapshot_key(key);
    if (!n) return std::unexpected(std::move(n.error()));
    out[*n] = std::move(value);
  }
  return out;
}

template <class V>
KeyedByText<V> texted(const std::map<std::uint32_t, V>& in) {
  KeyedByText<V> out;
  for (const auto& [key, value] : in) out.emplace(std::to_string(key), value);
  return out;
}

SnapshotIn snapshot_out(const Snapshot& s) {
  return SnapshotNow{texted(s.fixes), s.sections, texted(s.lines), texted(s.spans)};
}

std::expected<Snapshot, std::string> snapshot_in(SnapshotIn in) {
  Snapshot out;
  if (auto* bare = std::get_if<1>(&in)) {
    auto fixes = numbered(std::move(*bare));
    if (!fixes) return std::unexpected(std::move(fixes.error()));
    out.fixes = std::move(*fixes);
    return out;
  }
  auto& now = std::get<0>(in);
  auto fixes = numbered(std::move(now.fixes));
  if (!fixes) return std::unexpected(std::move(fixes.error()));
  auto lines = numbered(std::move(now.lines));
  if (!lines) return std::unexpected(std::move(lines.error()));
  auto spans = numbered(std::move(now.spans));
  if (!spans) return std::unexpected(std::move(spans.error()));
  out.fixes = std::move(*fixes);
  out.sections = std::move(now.sections);
  out.lines = std::move(*lines);
  out.spans = std::move(*spans);
  return out;
}

const Kind& describe(Of<SnapshotNow>) {
  static const Kind k = record<SnapshotNow>(
      "Now", unknown::skip,
      {required("fixes", &SnapshotNow::fixes), defaulted("sections", &SnapshotNow::sections),
       defaulted("lines", &SnapshotNow::lines).omit_empty(),
       defaulted("spans", &SnapshotNow::spans).omit_empty()});
  return k;
}

const Kind& describe(Of<SnapshotIn>) {
  static const Kind k =
      tagged<SnapshotIn>("SnapshotIn", tagging::untagged,
                         {fields("Now", "Now").object_only_form(), value("Bare", "Bare")});
  return k;
}

}  // namespace snapshot_forms

const Kind& describe(Of<Snapshot>) {
  static const Kind k = converted<Snapshot, snapshot_forms::SnapshotIn>(
      snapshot_forms::snapshot_out, snapshot_forms::snapshot_in);
  return k;
}

const Kind& describe(Of<DetachedWord>) {
  static const Kind k = record<DetachedWord>(
      "DetachedWord", unknown::reject,
      {required("word", &DetachedWord::word), required("text", &DetachedWord::text),
       required("at", &DetachedWord::at), required("until", &DetachedWord::until)});
  return k;
}

const Kind& describe(Of<Detached>) {
  static const Kind k =
      record<Detached>("Detached", unknown::reject,
                       {required("start", &Detached::start), required("end", &Detached::end),
                        required("words", &Detached::words)});
  return k;
}

const Kind& describe(Of<LineTime>) {
  static const Kind k = record<LineTime>(
      "LineTime", unknown::reject,
      {required("last", &LineTime::last), required("start_off", &LineTime::start_off),
       required("end_off", &LineTime::end_off),
       defaulted("detached", &LineTime::detached).omit_none(),
       defaulted("row", &LineTime::row).omit_none(),
       defaulted("shift", &LineTime::shift).omit_none()});
  return k;
}

const Kind& describe(Of<SectionFix>) {
  static const Kind k = record<SectionFix>(
      "SectionFix", unknown::reject,
      {required("words", &SectionFix::words), required("text", &SectionFix::text)});
  return k;
}

const Kind& describe(Of<CaptionFixes>) {
  static const Kind k = record<CaptionFixes>(
      "CaptionFixes", unknown::reject,
      {defaulted("fixes", &CaptionFixes::fixes), defaulted("sections", &CaptionFixes::sections),
       defaulted("lines", &CaptionFixes::lines).omit_empty(),
       defaulted("spans", &CaptionFixes::spans).omit_empty(),
       defaulted("undo", &CaptionFixes::undo), defaulted("redo", &CaptionFixes::redo)});
  return k;
}

// Read through an optional row, whose null clears; an absent key leaves the
// field's default, which keeps the row, and a kept row is not written.
const Kind& describe(Of<RowChange>) {
  static const Kind k = converted<RowChange, std::optional<std::uint32_t>>(
      [](const RowChange& c) { return c.to.value_or(std::nullopt); },
      [](std::optional<std::uint32_t> row) -> std::expected<RowChange, std::string> {
        return RowChange{row};
      });
  return k;
}

const Kind& describe(Of<Set>) {
  static const Kind k = record<Set>("Set", unknown::reject,
                                    {required("word", &Set::word), required("text", &Set::text)});
  return k;
}
const Kind& describe(Of<Reset>) {
  static const Kind k = record<Reset>("Reset", unknown::reject, {required("word", &Reset::word)});
  return k;
}
const Kind& describe(Of<SetMany>) {
  static const Kind k =
      record<SetMany>("SetMany", unknown::reject, {required("fixes", &SetMany::fixes)});
  return k;
}
const Kind& describe(Of<SetSection>) {
  static const Kind k = record<SetSection>(
      "SetSection", unknown::reject,
      {required("words", &SetSection::words), required("text", &SetSection::text)});
  return k;
}
const Kind& describe(Of<ResetSection>) {
  static const Kind k = record<ResetSection>("ResetSection", unknown::reject,
                                             {required("words", &ResetSection::words)});
  return k;
}
const Kind& describe(Of<RetimeLine>) {
  static const Kind k =
      record<RetimeLine>("RetimeLine", unknown::reject,
                         {required("line", &RetimeLine::line),
                          required("start", &RetimeLine::start), required("end", &RetimeLine::end),
                          defaulted("row", &RetimeLine::row).omit_when([](const void* v) {
                            return static_cast<const RowChange*>(v)->keeps();
                          })});
  return k;
}
const Kind& describe(Of<SetLineRow>) {
  static const Kind k =
      record<SetLineRow>("SetLineRow", unknown::reject,
                         {required("line", &SetLineRow::line), defaulted("row", &SetLineRow::row)});
  return k;
}
const Kind& describe(Of<ShiftLines>) {
  static const Kind k =
      record<ShiftLines>("ShiftLines", unknown::reject,
                         {required("lines", &ShiftLines::lines), required("by", &ShiftLines::by)});
  return k;
}
const Kind& describe(Of<ResetLine>) {
  static const Kind k =
      record<ResetLine>("ResetLine", unknown::reject, {required("line", &ResetLine::line)});
  return k;
}
const Kind& describe(Of<DetachLine>) {
  static const Kind k =
      record<DetachLine>("DetachLine", unknown::reject, {required("line", &DetachLine::line)});
  return k;
}
const Kind& describe(Of<ReattachLine>) {
  static const Kind k = record<ReattachLine>("ReattachLine", unknown::reject,
                                             {required("line", &ReattachLine::line)});
  return k;
}

const Kind& describe(Of<FixOp>) {
  static const Kind k =
      tagged<FixOp>("FixOp", tagging::internal("op"),
                    {fields("set", "Set"), fields("reset", "Reset"), fields("set_many", "SetMany"),
                     fields("set_section", "SetSection"), fields("reset_section", "ResetSection"),
                     fields("retime_line", "RetimeLine"), fields("set_line_row", "SetLineRow"),
                     fields("shift_lines", "ShiftLines"), fields("reset_line", "ResetLine"),
                     fields("detach_line", "DetachLine"), fields("reattach_line", "ReattachLine"),
                     unit("undo", "Undo"), unit("redo", "Redo")});
  return k;
}

namespace lines_moved {
const Kind& describe(Of<Lines>) {
  static const Kind k = record<Lines>("Lines", unknown::skip, {defaulted("lines", &Lines::lines)});
  return k;
}
}  // namespace lines_moved

}  // namespace vx_jobs::caption_fixes
