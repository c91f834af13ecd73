#pragma once
// Checks an AI answer for one window of numbered words and turns it into
// ranges and take lines, or names the first thing wrong with it in one
// sentence. The sentence is quoted back to the AI service in the corrective
// request, so its wording is part of the protocol with the model.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_retake/result.hpp"

namespace vx_retake::validate {

struct ValidatedAnswer {
  std::vector<Range> ranges;
  std::vector<TakeLine> lines;
  std::vector<std::string> warnings;
  friend bool operator==(const ValidatedAnswer&, const ValidatedAnswer&) = default;
};

struct AnswerProblem {
  struct Message {
    std::string text;
    friend bool operator==(const Message&, const Message&) = default;
  };
  // Well-formed ranges, contiguous from the window's start, that stop short
  // of its end.
  struct StoppedEarly {
    std::uint32_t end_word = 0;
    std::uint32_t last_word = 0;
    friend bool operator==(const StoppedEarly&, const StoppedEarly&) = default;
  };
  std::variant<Message, StoppedEarly> kind;
  friend bool operator==(const AnswerProblem&, const AnswerProblem&) = default;
};

// The label of a name, ASCII case and surrounding white space aside; both
// "off_camera" and "off-camera" name off camera. Never tighten or outside_clip.
std::optional<Label> parse_label(std::string_view text);

// The answer as read, or its first problem. Word numbers are inclusive.
std::variant<ValidatedAnswer, AnswerProblem> validate(const vx_core::json::Value& answer,
                                                      std::uint32_t first_word,
                                                      std::uint32_t last_word);

// Where the ranges contradict the answer's own take lines (a cut end of the
// last complete attempt, a kept word of an earlier attempt): up to six texts
// joined by "; ", or none when they agree.
std::optional<std::string> inconsistent(const ValidatedAnswer& answer);

}  // namespace vx_retake::validate
