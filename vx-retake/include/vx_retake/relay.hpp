#pragma once
// Requests that go through the maker's relay server must each match one of
// the relay's published request shapes for their feature: a known system
// text, schema and settings, a short conversation and an allowed output
// budget. `check` tells whether a request matches and, when it does, its
// size, output budget and clip count.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vx_core/json_value.hpp"

namespace vx_retake::relay {

struct FixedBudget {
  std::uint32_t tokens = 0;
  friend bool operator==(const FixedBudget&, const FixedBudget&) = default;
};
struct PerClipBudget {
  std::uint32_t tokens = 0;
  friend bool operator==(const PerClipBudget&, const PerClipBudget&) = default;
};
// {"fixed": N} or {"per_clip": N}.
using MaxTokens = std::variant<FixedBudget, PerClipBudget>;

struct Shape {
  std::string hash;  // 32 lower-case hexadecimal digits
  MaxTokens max_tokens;
  friend bool operator==(const Shape&, const Shape&) = default;
};

// Feature name to its shapes, as "relay_spec.json" lists them.
using Document = std::map<std::string, std::vector<Shape>>;

struct Feature {
  std::string_view name;
  std::uint64_t max_size;     // messages plus transcript, in bytes
  std::uint32_t corrections;  // corrective rounds the conversation may hold
  bool batch;                 // may go out as a message batch
  friend bool operator==(const Feature&, const Feature&) = default;
};

struct Accepted {
  Feature feature;
  std::uint64_t size = 0;
  std::uint32_t max_tokens = 0;
  std::uint32_t clips = 0;  // counted by a per-clip shape; 0 for a fixed budget
  friend bool operator==(const Accepted&, const Accepted&) = default;
};

struct Reject {
  enum class Kind {
    UnknownFeature,
    NoBatch,
    NotAnObject,
    WrongModel,
    Conversation,
    TooLarge,
    UnknownShape,
    BadBudget
  };
  Kind kind;
  std::string text;  // the broken conversation rule, for Conversation
  friend bool operator==(const Reject&, const Reject&) = default;
};

inline constexpr std::string_view kModel = "claude-sonnet-5-5";

// The compiled-in shapes, parsed once per process.
const Document& document();
std::optional<Feature> feature(std::string_view name);

std::expected<Accepted, Reject> check(std::string_view name, const vx_core::json::Value& request,
                                      bool batch);
std::expected<Accepted, Reject> check_against(const Document& document, std::string_view name,
                                              const vx_core::json::Value& request, bool batch);

// (shape digest, transcript size): the digest covers everything but the
// conversation, the output budget and the transcript texts.
std::pair<std::string, std::uint64_t> shape(const vx_core::json::Value& request);

// The number of "<clip n=\"…\">" blocks of a clips text, or none when it is
// not made only of such blocks.
std::optional<std::uint32_t> joint_clips(std::string_view text);

}  // namespace vx_retake::relay
