// Requests bound for the relay checked against their feature's published
// shapes: the conversation rules, the shape digest, sizes, budgets and the
// clip blocks of per-clip features.

#include <gtest/gtest.h>

#include "vx_core/json.hpp"
#include "vx_retake/relay.hpp"

#include <set>

#include <fmt/format.h>

#include "vx_core/digest.hpp"

namespace relay_test {

namespace relay = vx_retake::relay;
namespace json = vx_core::json;
using Kind = relay::Reject::Kind;

json::Value user(json::Value content) {
  return json::Object{{"role", "user"}, {"content", std::move(content)}};
}
json::Value assistant(json::Value content) {
  return json::Object{{"role", "assistant"}, {"content", std::move(content)}};
}

json::Value request(json::Array messages, json::Value max_tokens = 5000) {
  return json::Object{
      {"model", std::string(relay::kModel)},
      {"max_tokens", std::move(max_tokens)},
      {"system", json::Array{json::Object{{"type", "text"},
                                          {"text", "You cut clips."},
                                          {"cache_control", json::Object{{"type", "ephemeral"}}}},
                             json::Object{{"type", "text"},
                                          {"text", "<transcript>\nhello there\n</transcript>"}}}},
      {"messages", std::move(messages)}};
}

// A document whose shapes are those of `sample` under each budget given.
relay::Document document_for(const std::string& feature, const json::Value& sample,
                             std::vector<relay::MaxTokens> budgets) {
  relay::Document d;
  for (auto b : budgets) d[feature].push_back({relay::shape(sample).first, b});
  return d;
}

std::string outcome(const std::expected<relay::Accepted, relay::Reject>& r) {
  if (r) return "accepted " + std::to_string(r->max_tokens) + " clips " + std::to_string(r->clips);
  static const char* names[] = {"UnknownFeature", "NoBatch",  "NotAnObject",  "WrongModel",
                                "Conversation",   "TooLarge", "UnknownShape", "BadBudget"};
  return std::string(names[static_cast<int>(r.error().kind)]) +
         (r.error().text.empty() ? "" : ": " + r.error().text);
}

TEST(RelayShapes, TheShippedDocument) {
  const auto& d = relay::document();
  struct Row {
    std::string feature;
    std::size_t shapes, digests;
  } rows[] = {{"clips_cut", 4, 1},     {"clips_find", 8, 4}, {"clips_styles", 4, 4},
              {"clips_tighten", 4, 4}, {"explainer", 1, 1},  {"graphics", 1, 1},
              {"logo_motion", 1, 1},   {"motion", 7, 7},     {"music", 1, 1},
              {"reel", 1, 1},          {"sounds", 1, 1}};
  EXPECT_EQ(d.size(), std::size(rows));
  for (const auto& row : rows) {
    const auto& shapes = d.at(row.feature);
    EXPECT_EQ(shapes.size(), row.shapes) << row.feature;
    std::set<std::string> digests;
    for (const auto& s : shapes) {
      digests.insert(s.hash);
      EXPECT_EQ(s.hash.size(), 32u);
    }
    EXPECT_EQ(digests.size(), row.digests) << row.feature;
    EXPECT_TRUE(relay::feature(row.feature)) << row.feature;
  }
  EXPECT_EQ(d.at("motion")[1].hash, d.at("sounds")[0].hash);
  EXPECT_EQ(d.at("clips_styles")[1].max_tokens, relay::MaxTokens(relay::PerClipBudget{12000}));
  EXPECT_EQ(relay::feature("clips_cut"), (relay::Feature{"clips_cut", 363000, 1, true}));
  EXPECT_FALSE(relay::feature("retake"));
}

TEST(RelayShapes, ChecksInOrder) {
  const auto ask = request({user("cut this")});
  const auto d =
      document_for("clips_cut", ask, {relay::FixedBudget{2500}, relay::FixedBudget{5000}});
  auto with = [&](auto change) {
    auto r = ask;
    change(r.as_object());
    return outcome(relay::check_against(d, "clips_cut", r, false));
  };
  EXPECT_EQ(outcome(relay::check_against(d, "clips_cut", ask, false)), "accepted 5000 clips 0");
  EXPECT_EQ(outcome(relay::check_against(d, "clips_cut", ask, true)), "accepted 5000 clips 0");
  EXPECT_EQ(with([](auto& o) { o["max_tokens"] = 6000; }), "BadBudget");
  EXPECT_EQ(with([](auto& o) { o["max_tokens"] = 2500.0; }), "BadBudget");
  EXPECT_EQ(with([](auto& o) { o.erase("max_tokens"); }), "BadBudget");
  EXPECT_EQ(with([](auto& o) { o["model"] = "claude-other"; }), "WrongModel");
  EXPECT_EQ(with([](auto& o) { o["temperature"] = 0; }), "UnknownShape");
  EXPECT_EQ(outcome(relay::check_against(d, "clips_cut", json::Array{}, false)), "NotAnObject");
  EXPECT_EQ(outcome(relay::check_against(d, "motion", ask, false)), "UnknownFeature");
  EXPECT_EQ(outcome(relay::check_against(d, "retake", ask, false)), "UnknownFeature");
  // The shipped document knows the feature but not this request's shape.
  EXPECT_EQ(outcome(relay::check("clips_cut", ask, false)), "UnknownShape");
  // A batch is refused before the request is looked at.
  EXPECT_EQ(outcome(relay::check("explainer", json::Array{}, true)), "NoBatch");
  EXPECT_EQ(outcome(relay::check("explainer", json::Array{}, false)), "NotAnObject");
}

TEST(RelayShapes, ConversationRules) {
  const json::Value text = "x";
  const json::Value block = json::Array{json::Object{{"type", "text"}, {"text", "x"}}};
  struct Case {
    std::string feature;
    json::Array messages;
    std::string want;
  } cases[] = {
      {"motion", {user(text), assistant(text), user(text)}, "UnknownShape"},
      {"explainer",
       {user(text), assistant(text), user(text), assistant(text), user(text)},
       "UnknownShape"},
      {"motion",
       {user(text), assistant(text), user(text), assistant(text), user(text)},
       "Conversation: one ask, and at most the feature's corrections"},
      {"motion",
       {user(text), assistant(text)},
       "Conversation: one ask, and at most the feature's corrections"},
      {"motion", {}, "Conversation: one ask, and at most the feature's corrections"},
      {"motion", {json::Value("hi")}, "Conversation: not an object"},
      {"motion", {json::Object{}}, "Conversation: roles out of order"},
      {"motion", {assistant(text)}, "Conversation: roles out of order"},
      {"motion",
       {json::Object{{"role", "user"}, {"content", "x"}, {"name", "me"}}},
       "Conversation: unexpected field"},
      {"motion", {json::Object{{"role", "user"}}}, "Conversation: no content"},
      {"motion", {user(7)}, "Conversation: no content"},
      {"motion", {user(json::Array{})}, "UnknownShape"},
      {"motion", {user(block)}, "UnknownShape"},
      {"motion",
       {user(json::Array{json::Object{{"type", "text"},
                                      {"text", "x"},
                                      {"cache_control", json::Object{{"type", "ephemeral"}}}}})},
       "UnknownShape"},
      {"motion",
       {user(json::Array{json::Object{
           {"type", "text"}, {"text", "x"}, {"cache_control", json::Object{{"type", "long"}}}}})},
       "Conversation: only text (and Claude's own thinking)"},
      {"motion",
       {user(text),
        assistant(json::Array{json::Object{
            {"type", "text"}, {"cache_control", json::Object{{"type", "ephemeral"}}}}}),
        user(text)},
       "Conversation: only text (and Claude's own thinking)"},
      {"motion",
       {user(text),
        assistant(
            json::Array{json::Object{{"type", "thinking"}, {"thinking", "hmm"}},
                        json::Object{{"type", "text"}, {"text", "x"}, {"citations", nullptr}}}),
        user(text)},
       "UnknownShape"},
      {"motion",
       {user(json::Array{json::Object{{"type", "thinking"}}})},
       "Conversation: only text (and Claude's own thinking)"},
      {"motion",
       {user(json::Array{json::Object{{"type", "image"}}})},
       "Conversation: only text (and Claude's own thinking)"},
      {"motion",
       {user(json::Array{json::Object{{"text", "no type"}}})},
       "Conversation: only text (and Claude's own thinking)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(outcome(relay::check(c.feature, request(c.messages, 2000), false)), c.want)
        << json::write(c.messages, json::Layout::Compact);
  auto missing = request({});
  missing.as_object().erase("messages");
  EXPECT_EQ(outcome(relay::check("motion", missing, false)), "Conversation: missing");
}

TEST(RelayShapes, DigestAndSize) {
  const auto a = request({user("one")}, 10);
  const auto b = request({user("two, longer"), assistant("x"), user("y")}, 99);
  EXPECT_EQ(relay::shape(a), relay::shape(b));  // conversation and budget aside
  const std::string transcript = "<transcript>\nhello there\n</transcript>";
  EXPECT_EQ(relay::shape(a).second, transcript.size());

  auto other = a;
  other.as_object()["system"].as_array()[1].as_object()["text"] =
      "<transcript>\nsomething else entirely\n</transcript>";
  EXPECT_EQ(relay::shape(other).first, relay::shape(a).first);
  auto open = a;  // no closing tag: the text stays and the digest changes
  open.as_object()["system"].as_array()[1].as_object()["text"] = "<transcript>\nhello there\n";
  EXPECT_NE(relay::shape(open).first, relay::shape(a).first);
  EXPECT_EQ(relay::shape(open).second, 0u);

  // The digest of the request without its conversation, budget and transcript.
  auto bare = a;
  bare.as_object().erase("messages");
  bare.as_object()["max_tokens"] = json::Value();
  bare.as_object()["system"].as_array()[1].as_object()["text"] = "<transcript/>";
  EXPECT_EQ(relay::shape(a).first,
            vx_core::digest::blake3_hex({json::write(bare, json::Layout::Compact)}).substr(0, 32));

  // Size: the compact messages plus the transcript, up to the feature's limit.
  const auto messages_size = json::write(*a.find("messages"), json::Layout::Compact).size();
  const auto limit = relay::feature("logo_motion")->max_size;
  auto sized = [&](std::size_t total) {
    auto r =
        request({user(std::string(
                    total - messages_size - transcript.size() + std::string("one").size(), 'x'))},
                300);
    return outcome(relay::check_against(document_for("logo_motion", r, {relay::FixedBudget{300}}),
                                        "logo_motion", r, false));
  };
  EXPECT_EQ(sized(limit), "accepted 300 clips 0");
  EXPECT_EQ(sized(limit + 1), "TooLarge");
}

std::string clips(int n) {
  std::string out;
  for (int k = 1; k <= n; ++k)
    out += (k > 1 ? "\n" : "") + fmt::format("<clip n=\"{}\">\nclip {} words\n</clip>", k, k);
  return out;
}

TEST(RelayShapes, PerClipBudgets) {
  const auto ask = request({user(clips(3))}, 6000);
  const auto d =
      document_for("clips_styles", ask, {relay::PerClipBudget{2000}, relay::PerClipBudget{12000}});
  auto check = [&](json::Value content, std::uint32_t budget) {
    auto r = request({user(std::move(content))}, budget);
    return outcome(relay::check_against(d, "clips_styles", r, false));
  };
  EXPECT_EQ(check(clips(3), 6000), "accepted 6000 clips 3");
  EXPECT_EQ(check(clips(3), 36000), "accepted 36000 clips 3");
  EXPECT_EQ(check(clips(3), 5999), "BadBudget");
  EXPECT_EQ(check(clips(40), 64000), "accepted 64000 clips 40");  // capped
  EXPECT_EQ(check(clips(40), 80000), "BadBudget");
  EXPECT_EQ(check(json::Array{json::Object{{"type", "text"}, {"text", clips(1)}}}, 2000),
            "Conversation: not the clips' own blocks");
}

TEST(RelayShapes, ClipBlocks) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> want;
  } cases[] = {
      {clips(1), 1u},
      {clips(5), 5u},
      {"<clip n=\"1\">\na\n</clip>\n<clip n=\"01\">\nb\n</clip>", 2u},
      {"<clip n=\"1\">\na\n</clip>\n<clip n=\"1\">\nb\n</clip>", std::nullopt},
      {"<clip n=\"1234567\">\na\n</clip>", std::nullopt},
      {"<clip n=\"123456\">\na\n</clip>", 1u},
      {"<clip n=\"\">\na\n</clip>", std::nullopt},
      {"<clip n=\"1a\">\na\n</clip>", std::nullopt},
      // A closing tag inside the content that is followed by neither the end
      // nor the next block does not end the block.
      {"<clip n=\"1\">\na\n</clip> inside\nb\n</clip>", 1u},
      {"<clip n=\"1\">\na\n</clip>\n", std::nullopt},
      {" <clip n=\"1\">\na\n</clip>", std::nullopt},
      {"<clip n=\"1\">\na\n</clip>x", std::nullopt},
      {"<clip n=", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(relay::joint_clips(c.text), c.want) << c.text;
}

}  // namespace relay_test
