#include "vx_retake/title.hpp"

#include "dumped.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "vx_core/json.hpp"
#include "vx_core/utf8.hpp"

namespace vx_retake::title {

namespace {

namespace json = vx_core::json;
namespace utf8 = vx_core::utf8;

constexpr std::size_t kMostWords = 800;
constexpr std::size_t kFewestTitleWords = 3;
constexpr std::size_t kMostTitleWords = 7;

constexpr std::string_view kTitleSystem =
    "You name short-form videos. You get the transcript of a finished talking-head clip. Reply "
    "with a title of 3 to 7 words (never more than 7) that says what the clip is about, in Title "
    "Case, like a video file name a creator would choose. No quotes, no emoji, no hashtags, no "
    "trailing punctuation.";
constexpr std::string_view kTitleSchema =
    R"({"type":"object","additionalProperties":false,"required":["title"],"properties":{"title":{"type":"string"}}})";

// The text split at Unicode white space.
std::vector<std::string> title_words(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  for (std::size_t at = 0; at < text.size();) {
    const auto d = utf8::decode(text.substr(at));
    if (utf8::is_white_space(d.c)) {
      if (!word.empty()) out.push_back(std::move(word));
      word.clear();
    } else {
      word.append(text.substr(at, d.len));
    }
    at += d.len;
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

// The full case mapping of one character on its own.
void title_append_mapped(std::string& out, char32_t c, bool upper) {
  UChar in[2];
  int32_t in_len = 0;
  U16_APPEND_UNSAFE(in, in_len, static_cast<UChar32>(c));
  UChar mapped[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t len = upper ? u_strToUpper(mapped, 8, in, in_len, "", &status)
                            : u_strToLower(mapped, 8, in, in_len, "", &status);
  if (U_FAILURE(status)) {
    utf8::append(out, c);
    return;
  }
  for (int32_t i = 0; i < len;) {
    UChar32 m;
    U16_NEXT(mapped, i, len, m);
    utf8::append(out, static_cast<char32_t>(m));
  }
}

bool title_kept_char(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ||
         type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER ||
         c == U' ' || c == U'&' || c == U'\'' || c == U',' || c == U'-' || c == U':' ||
         c == U'\u2019';
}

json::Value title_message(std::string_view role, std::string content) {
  return json::Object{{"role", std::string(role)}, {"content", std::move(content)}};
}

}  // namespace

std::optional<std::string> clean_title(std::string_view raw) {
  std::string kept;
  for (std::size_t at = 0; at < raw.size();) {
    const auto d = utf8::decode(raw.substr(at));
    if (title_kept_char(d.c))
      kept.append(raw.substr(at, d.len));
    else
      kept += ' ';
    at += d.len;
  }
  // A comma or colon closing an inner word is part of the wording ("Why I
  // Quit: a Story"); anywhere else these marks are only dropped.
  std::vector<std::string> words;
  for (auto& w : title_words(kept)) {
    const auto from = w.find_first_not_of(",-:");
    if (from == std::string::npos) continue;
    words.push_back(w.substr(from, w.find_last_not_of('-') - from + 1));
  }
  if (!words.empty()) {
    auto& last = words.back();
    last.erase(last.find_last_not_of(",-:") + 1);
  }
  if (words.size() < kFewestTitleWords || words.size() > kMostTitleWords) return std::nullopt;

  std::string out;
  for (std::size_t k = 0; k < words.size(); ++k) {
    const auto& word = words[k];
    std::string lower;
    bool upper_after_first = false;
    std::vector<char32_t> chars;
    for (std::size_t at = 0; at < word.size();) {
      const auto d = utf8::decode(std::string_view(word).substr(at));
      chars.push_back(d.c);
      if (at > 0 && u_hasBinaryProperty(static_cast<UChar32>(d.c), UCHAR_UPPERCASE))
        upper_after_first = true;
      title_append_mapped(lower, d.c, false);
      at += d.len;
    }
    const bool inner = k != 0 && k + 1 != words.size();
    const bool small = std::find(TITLE_SMALL_WORDS.begin(), TITLE_SMALL_WORDS.end(), lower) !=
                       TITLE_SMALL_WORDS.end();
    if (!out.empty()) out += ' ';
    if (inner && small) {
      out += lower;
    } else if (upper_after_first) {
      out += word;
    } else {
      const auto first = utf8::decode(lower);
      title_append_mapped(out, first.c, true);
      out.append(lower.substr(first.len));
    }
  }
  return out;
}

std::expected<std::string, std::string> generate(const client::AiContext& ai,
                                                 std::string_view text) {
  auto words = title_words(text);
  if (words.size() > kMostWords) words.resize(kMostWords);
  if (words.size() < kFewestTitleWords)
    return std::unexpected(std::string("too few words to name"));
  std::string joined;
  for (const auto& w : words) joined += (joined.empty() ? "" : " ") + w;

  json::Array conversation{
      title_message("user", fmt::format("<transcript>{}</transcript>", joined))};
  json::Object body{{"model", ai.model},
                    {"max_tokens", 1000},
                    {"system", std::string(kTitleSystem)},
                    {"messages", conversation},
                    {"output_config",
                     json::Object{{"format", json::Object{{"type", "json_schema"},
                                                          {"schema", *json::parse(kTitleSchema)}}},
                                  {"effort", "low"}}}};
  if (ai.fallback) body.emplace("fallbacks", "default");

  for (int attempt = 0; attempt < 2; ++attempt) {
    auto answer = client::call(ai, json::Value(body), std::chrono::seconds(60));
    if (!answer) return std::unexpected(answer.error());
    const auto* stop = answer->find("stop_reason");
    if (!stop || !stop->is_string() || stop->as_string() != "end_turn")
      return std::unexpected(fmt::format(
          "stopped: {}", stop && stop->is_string() ? json::write(*stop, json::Layout::Compact)
                                                   : std::string("null")));
    const std::string* answer_text = nullptr;
    if (const auto* content = answer->find("content"); content && content->is_array())
      for (const auto& block : content->as_array()) {
        const auto* type = block.find("type");
        const auto* t = block.find("text");
        if (type && type->is_string() && type->as_string() == "text" && t && t->is_string()) {
          answer_text = &t->as_string();
          break;
        }
      }
    if (!answer_text) return std::unexpected(std::string("no text in the answer"));
    auto parsed = json::parse(*answer_text);
    if (!parsed) return std::unexpected(parsed.error().text());
    const auto* raw_value = parsed->find("title");
    const std::string raw = raw_value && raw_value->is_string() ? raw_value->as_string() : "";
    if (auto cleaned = clean_title(raw)) return std::move(*cleaned);
    if (attempt == 1) return std::unexpected(fmt::format("unusable title {}", detail::dumped(raw)));
    conversation.push_back(title_message("assistant", *answer_text));
    conversation.push_back(title_message(
        "user",
        fmt::format("That title has {} words. Reply with 3 to 7 words.", title_words(raw).size())));
    body["messages"] = conversation;
  }
  return std::unexpected(std::string("no text in the answer"));
}

}  // namespace vx_retake::title
