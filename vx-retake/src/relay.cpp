#include "vx_retake/relay.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>

#include "texts.hpp"
#include "vx_core/digest.hpp"
#include "vx_core/json.hpp"

namespace vx_retake::relay {

namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<FixedBudget>) {
  static const rec::Kind k = rec::newtype<FixedBudget>(&FixedBudget::tokens);
  return k;
}
const rec::Kind& describe(rec::Of<PerClipBudget>) {
  static const rec::Kind k = rec::newtype<PerClipBudget>(&PerClipBudget::tokens);
  return k;
}
const rec::Kind& describe(rec::Of<MaxTokens>) {
  static const rec::Kind k =
      rec::tagged<MaxTokens>("MaxTokens", rec::tagging::external,
                             {rec::value("fixed", "Fixed"), rec::value("per_clip", "PerClip")});
  return k;
}
const rec::Kind& describe(rec::Of<Shape>) {
  static const rec::Kind k = rec::record<Shape>(
      "Shape", rec::unknown::reject,
      {rec::required("hash", &Shape::hash), rec::required("max_tokens", &Shape::max_tokens)});
  return k;
}

namespace {

namespace json = vx_core::json;
using Kind = Reject::Kind;

constexpr std::array<Feature, 11> kFeatures = {{
    {"motion", 120000, 1, false},
    {"music", 120000, 1, false},
    {"sounds", 120000, 1, false},
    {"reel", 120000, 1, false},
    {"explainer", 120000, 2, false},
    {"graphics", 4000, 1, false},
    {"logo_motion", 1000, 1, false},
    {"clips_find", 200000, 1, true},
    {"clips_tighten", 200000, 1, true},
    {"clips_styles", 200000, 1, true},
    {"clips_cut", 363000, 1, true},
}};

constexpr std::uint32_t kBudgetCap = 64000;
constexpr std::string_view kOpenTag = "<transcript>\n";
constexpr std::string_view kCloseTag = "</transcript>";
constexpr std::string_view kClipOpen = "<clip n=\"";
constexpr std::string_view kClipClose = "\n</clip>";

Reject conversation(std::string_view why) {
  return {Kind::Conversation, std::string(why)};
}

// A text block (with its cache setting in a user message, its citations in
// an assistant's), or the assistant's own thinking.
bool allowed_block(const json::Value& block, bool user) {
  const auto* type = block.find("type");
  if (!type || !type->is_string()) return false;
  const auto& t = type->as_string();
  if (t == "thinking" || t == "redacted_thinking") return !user;
  if (t != "text") return false;
  for (const auto& [key, value] : block.as_object()) {
    if (key == "type" || key == "text") continue;
    if (user && key == "cache_control" && value == json::Value(json::Object{{"type", "ephemeral"}}))
      continue;
    if (!user && key == "citations" && value.is_null()) continue;
    return false;
  }
  return true;
}

// The conversation's size in bytes, or the rule it breaks.
std::expected<std::uint64_t, Reject> conversation_size(const json::Value& request,
                                                       std::uint32_t corrections) {
  const auto* messages = request.find("messages");
  if (!messages || !messages->is_array()) return std::unexpected(conversation("missing"));
  const auto& list = messages->as_array();
  if (list.size() % 2 == 0 || list.size() > 2 * std::uint64_t{corrections} + 1)
    return std::unexpected(conversation("one ask, and at most the feature's corrections"));
  for (std::size_t k = 0; k < list.size(); ++k) {
    const auto& m = list[k];
    if (!m.is_object()) return std::unexpected(conversation("not an object"));
    if (m.as_object().empty()) return std::unexpected(conversation("roles out of order"));
    for (const auto& [key, value] : m.as_object())
      if (key != "role" && key != "content")
        return std::unexpected(conversation("unexpected field"));
    const bool user = k % 2 == 0;
    const auto* role = m.find("role");
    if (!role || !role->is_string() || role->as_string() != (user ? "user" : "assistant"))
      return std::unexpected(conversation("roles out of order"));
    const auto* content = m.find("content");
    if (!content || !(content->is_string() || content->is_array()))
      return std::unexpected(conversation("no content"));
    if (content->is_array())
      for (const auto& block : content->as_array())
        if (!block.is_object() || !allowed_block(block, user))
          return std::unexpected(conversation("only text (and Claude's own thinking)"));
  }
  return json::write(*messages, json::Layout::Compact).size();
}

std::string first_message_text(const json::Value& request) {
  const auto& first = request.find("messages")->as_array().front();
  const auto* content = first.find("content");
  return content && content->is_string() ? content->as_string() : std::string();
}

}  // namespace

const Document& document() {
  static const Document d = [] {
    auto parsed = json::parse_json_bytes<Document>(texts::relay_spec());
    if (!parsed) {
      std::fputs("relay_spec.json parses\n", stderr);
      std::abort();
    }
    return std::move(*parsed);
  }();
  return d;
}

std::optional<Feature> feature(std::string_view name) {
  for (const auto& f : kFeatures)
    if (f.name == name) return f;
  return std::nullopt;
}

std::expected<Accepted, Reject> check(std::string_view name, const json::Value& request,
                                      bool batch) {
  return check_against(document(), name, request, batch);
}

std::expected<Accepted, Reject> check_against(const Document& doc, std::string_view name,
                                              const json::Value& request, bool batch) {
  const auto f = feature(name);
  if (!f) return std::unexpected(Reject{Kind::UnknownFeature, {}});
  const auto shapes = doc.find(std::string(name));
  if (shapes == doc.end()) return std::unexpected(Reject{Kind::UnknownFeature, {}});
  if (batch && !f->batch) return std::unexpected(Reject{Kind::NoBatch, {}});
  if (!request.is_object()) return std::unexpected(Reject{Kind::NotAnObject, {}});
  const auto* model = request.find("model");
  if (!model || !model->is_string() || model->as_string() != kModel)
    return std::unexpected(Reject{Kind::WrongModel, {}});
  auto messages = conversation_size(request, f->corrections);
  if (!messages) return std::unexpected(messages.error());
  const auto [digest, transcript] = shape(request);
  const std::uint64_t size = *messages + transcript;
  if (size > f->max_size) return std::unexpected(Reject{Kind::TooLarge, {}});

  std::vector<const Shape*> kept;
  for (const auto& s : shapes->second)
    if (s.hash == digest) kept.push_back(&s);
  if (kept.empty()) return std::unexpected(Reject{Kind::UnknownShape, {}});

  const auto* asked = request.find("max_tokens");
  if (!asked || asked->kind() != json::Value::Kind::PosInt ||
      asked->as_pos_int() > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(Reject{Kind::BadBudget, {}});
  const auto budget = static_cast<std::uint32_t>(asked->as_pos_int());

  for (const auto* s : kept) {
    if (const auto* fixed = std::get_if<FixedBudget>(&s->max_tokens)) {
      if (budget == fixed->tokens) return Accepted{*f, size, budget, 0};
      continue;
    }
    const auto per_clip = std::get<PerClipBudget>(s->max_tokens).tokens;
    const auto clips = joint_clips(first_message_text(request));
    if (!clips) return std::unexpected(conversation("not the clips' own blocks"));
    const std::uint64_t product = std::uint64_t{per_clip} * *clips;
    const auto allowed = static_cast<std::uint32_t>(
        std::min<std::uint64_t>({product, std::numeric_limits<std::uint32_t>::max(), kBudgetCap}));
    if (budget == allowed) return Accepted{*f, size, budget, *clips};
  }
  return std::unexpected(Reject{Kind::BadBudget, {}});
}

std::pair<std::string, std::uint64_t> shape(const json::Value& request) {
  json::Value copy = request;
  std::uint64_t transcript = 0;
  if (copy.is_object()) {
    auto& o = copy.as_object();
    o.erase("messages");
    o["max_tokens"] = json::Value();
    if (auto system = o.find("system"); system != o.end() && system->second.is_array()) {
      for (auto& element : system->second.as_array()) {
        if (!element.is_object()) continue;
        auto text = element.as_object().find("text");
        if (text == element.as_object().end() || !text->second.is_string()) continue;
        const auto& t = text->second.as_string();
        if (t.size() >= kOpenTag.size() && t.starts_with(kOpenTag) && t.ends_with(kCloseTag)) {
          transcript += t.size();
          text->second = "<transcript/>";
        }
      }
    }
  }
  const auto hex = vx_core::digest::blake3_hex({json::write(copy, json::Layout::Compact)});
  return {hex.substr(0, 32), transcript};
}

std::optional<std::uint32_t> joint_clips(std::string_view rest) {
  std::set<std::string, std::less<>> seen;
  std::uint32_t count = 0;
  while (true) {
    if (rest.size() < kClipOpen.size() || !rest.starts_with(kClipOpen)) return std::nullopt;
    const auto close = rest.find("\">\n", kClipOpen.size());
    if (close == std::string_view::npos) return std::nullopt;
    const auto digits = rest.substr(kClipOpen.size(), close - kClipOpen.size());
    if (digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    if (!seen.emplace(digits).second) return std::nullopt;
    ++count;
    std::size_t from = close + 3;
    while (true) {
      const auto end = rest.find(kClipClose, from);
      if (end == std::string_view::npos) return std::nullopt;
      const auto after = end + kClipClose.size();
      if (after == rest.size()) return count;
      if (rest.substr(after).starts_with("\n") && rest.substr(after + 1).starts_with(kClipOpen)) {
        rest.remove_prefix(after + 1);
        break;
      }
      from = end + 1;
    }
  }
}

}  // namespace vx_retake::relay
