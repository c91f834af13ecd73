#include "vx_retake/validate.hpp"

#include "dumped.hpp"

#include <algorithm>
#include <cctype>
#include <limits>

#include <fmt/format.h>

#include "vx_core/utf8.hpp"

namespace vx_retake::validate {

namespace {

namespace json = vx_core::json;
using detail::dumped;
using Problem = AnswerProblem;

Problem say(std::string text) {
  return Problem{Problem::Message{std::move(text)}};
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A JSON integer from 0 to 4294967295 (not written as a fraction).
std::optional<std::uint32_t> word_number(const json::Value* v) {
  if (!v || v->kind() != json::Value::Kind::PosInt ||
      v->as_pos_int() > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;
  return static_cast<std::uint32_t>(v->as_pos_int());
}

// The first key that is not one of `allowed`, in byte order.
template <std::size_t N>
const std::string* stray_key(const json::Object& o,
                             const std::array<std::string_view, N>& allowed) {
  for (const auto& [key, value] : o)
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) return &key;
  return nullptr;
}

std::string text_or_empty(const json::Value* v) {
  return v && v->is_string() ? v->as_string() : std::string();
}

// The first twelve white-space-separated words, joined by single spaces.
std::string short_note(std::string_view note) {
  std::string out;
  int words = 0;
  while (words < 12) {
    note = vx_core::utf8::trim_start(note);
    if (note.empty()) break;
    std::size_t end = 0;
    while (end < note.size()) {
      auto d = vx_core::utf8::decode(note.substr(end));
      if (vx_core::utf8::is_white_space(d.c)) break;
      end += d.len;
    }
    if (words++ > 0) out += ' ';
    out.append(note.substr(0, end));
    note.remove_prefix(end);
  }
  return out;
}

std::variant<TakeLine, Problem> read_line(const json::Value& v, std::size_t i, std::uint32_t first,
                                          std::uint32_t last) {
  if (!v.is_object()) return say(fmt::format("lines[{}] is not an object", i));
  constexpr std::array<std::string_view, 3> kKeys = {"attempts", "unsure", "line"};
  if (auto key = stray_key(v.as_object(), kKeys))
    return say(fmt::format("lines[{}] has an unexpected field {}", i, dumped(*key)));
  TakeLine line;
  line.line = text_or_empty(v.find("line"));
  const auto* attempts = v.find("attempts");
  if (!attempts || !attempts->is_array())
    return say(fmt::format("lines[{}].attempts must be an array", i));
  for (std::size_t j = 0; j < attempts->as_array().size(); ++j) {
    const auto& a = attempts->as_array()[j];
    auto af = word_number(a.find("first_word")), al = word_number(a.find("last_word"));
    if (!af || !al)
      return say(
          fmt::format("lines[{}].attempts[{}] needs integer first_word and last_word", i, j));
    if (*af > *al || *af < first || *al > last)
      return say(
          fmt::format("lines[{}].attempts[{}]: words {}-{} must be in order and inside "
                      "words {}-{}",
                      i, j, *af, *al, first, last));
    line.attempts.push_back({*af, *al, ascii_lower(text_or_empty(a.find("kind")))});
  }
  const auto* unsure = v.find("unsure");
  line.unsure = unsure && unsure->is_bool() && unsure->as_bool();
  return line;
}

std::variant<Range, Problem> read_range(const json::Value& v, std::size_t i) {
  if (!v.is_object()) return say(fmt::format("ranges[{}] is not an object", i));
  constexpr std::array<std::string_view, 5> kKeys = {"note", "label", "action", "last_word",
                                                     "first_word"};
  if (auto key = stray_key(v.as_object(), kKeys))
    return say(fmt::format("ranges[{}] has an unexpected field {}", i, dumped(*key)));
  auto first = word_number(v.find("first_word")), last = word_number(v.find("last_word"));
  if (!first || !last)
    return say(fmt::format("ranges[{}] needs integer first_word and last_word", i));
  const auto* action_v = v.find("action");
  std::optional<std::string> action;
  if (action_v && action_v->is_string()) action = ascii_lower(action_v->as_string());
  if (!action || (*action != "keep" && *action != "cut"))
    return say(fmt::format("ranges[{}].action is {}; expected keep or cut", i,
                           action ? "Some(" + dumped(*action) + ")" : std::string("None")));
  const auto* label_v = v.find("label");
  auto label = label_v && label_v->is_string() ? parse_label(label_v->as_string()) : std::nullopt;
  if (!label) return say(fmt::format("ranges[{}].label is not one of the schema's labels", i));
  if ((*action == "keep") != (*label == Label::Content))
    return say(fmt::format(
        "ranges[{}]: \"keep\" goes with label \"content\" and \"cut\" with any other label", i));
  Range r{*first, *last, *label, short_note(text_or_empty(v.find("note")))};
  if (r.first > r.last)
    return say(fmt::format("ranges[{}]: first_word {} is after last_word {}", i, r.first, r.last));
  return r;
}

}  // namespace

std::optional<Label> parse_label(std::string_view text) {
  const auto name = ascii_lower(vx_core::utf8::trim(text));
  static constexpr std::pair<std::string_view, Label> kNames[] = {
      {"content", Label::Content},          {"retake", Label::Retake},
      {"stumble", Label::Stumble},          {"filler", Label::Filler},
      {"off_camera", Label::OffCamera},     {"off-camera", Label::OffCamera},
      {"reaction", Label::Reaction},        {"false_start", Label::FalseStart},
      {"repeated_cta", Label::RepeatedCta}, {"pre_roll", Label::PreRoll},
      {"post_roll", Label::PostRoll},       {"visual", Label::Visual}};
  for (auto [n, l] : kNames)
    if (n == name) return l;
  return std::nullopt;
}

std::variant<ValidatedAnswer, AnswerProblem> validate(const json::Value& answer,
                                                      std::uint32_t first_word,
                                                      std::uint32_t last_word) {
  if (!answer.is_object()) return say("the response is not a JSON object");
  constexpr std::array<std::string_view, 2> kTop = {"lines", "ranges"};
  if (auto key = stray_key(answer.as_object(), kTop))
    return say(fmt::format("unexpected top-level field {}", dumped(*key)));
  const auto* ranges = answer.find("ranges");
  if (!ranges || !ranges->is_array()) return say("\"ranges\" must be an array");
  const auto* lines = answer.find("lines");
  if (lines && !lines->is_array()) return say("\"lines\" must be an array");

  ValidatedAnswer out;
  if (lines) {
    for (std::size_t i = 0; i < lines->as_array().size(); ++i) {
      auto line = read_line(lines->as_array()[i], i, first_word, last_word);
      if (auto* p = std::get_if<Problem>(&line)) return std::move(*p);
      out.lines.push_back(std::move(std::get<TakeLine>(line)));
    }
  }
  for (std::size_t i = 0; i < ranges->as_array().size(); ++i) {
    auto range = read_range(ranges->as_array()[i], i);
    if (auto* p = std::get_if<Problem>(&range)) return std::move(*p);
    out.ranges.push_back(std::move(std::get<Range>(range)));
  }

  if (out.ranges.empty())
    return say(fmt::format("ranges must end at word {}; they end at {}", last_word,
                           first_word == 0 ? 0 : first_word - 1));
  std::uint64_t expected = first_word;
  for (std::size_t i = 0; i < out.ranges.size(); ++i) {
    const auto& r = out.ranges[i];
    if (r.first != expected)
      return say(fmt::format(
          "ranges must cover words {}-{} contiguously in order; ranges[{}] starts at {} but {} "
          "was expected",
          first_word, last_word, i, r.first, expected));
    expected = std::uint64_t{r.last} + 1;
  }
  const auto end = out.ranges.back().last;
  if (end < last_word) return Problem{Problem::StoppedEarly{end, last_word}};
  if (end > last_word)
    return say(fmt::format("ranges must end at word {}; they end at {}", last_word, end));
  return out;
}

std::optional<std::string> inconsistent(const ValidatedAnswer& answer) {
  auto kept = [&](std::uint32_t word) {
    return std::any_of(answer.ranges.begin(), answer.ranges.end(), [&](const Range& r) {
      return r.label == Label::Content && r.first <= word && word <= r.last;
    });
  };
  std::vector<std::string> found;
  for (const auto& line : answer.lines) {
    for (const auto& a : line.attempts) {
      if (a.kind == "last complete") {
        for (auto end : {a.first, a.last})
          if (!kept(end))
            found.push_back(
                fmt::format("word {} (an end of the last complete attempt {}-{}) is cut", end,
                            a.first, a.last));
        continue;
      }
      if (line.unsure || a.first > a.last) continue;
      for (std::uint64_t w = a.first; w <= a.last; ++w) {
        if (!kept(static_cast<std::uint32_t>(w))) continue;
        found.push_back(fmt::format("word {} of the earlier attempt {}-{} ({}) is kept", w, a.first,
                                    a.last, a.kind));
        break;
      }
    }
  }
  found.erase(std::unique(found.begin(), found.end()), found.end());
  if (found.empty()) return std::nullopt;
  if (found.size() > 6) found.resize(6);
  return fmt::format("{}", fmt::join(found, "; "));
}

}  // namespace vx_retake::validate

namespace vx_retake::detail {

std::string dumped(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f)
          out += fmt::format("\\u{{{:x}}}", c);
        else
          out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace vx_retake::detail
