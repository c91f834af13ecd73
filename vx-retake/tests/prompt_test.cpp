// The numbered word payloads of both prompts, the answer schemas, and the
// system texts with their version tags and digests.

#include <gtest/gtest.h>

#include <algorithm>

#include "vx_core/json.hpp"
#include "vx_retake/prompt.hpp"

namespace prompt_test {

namespace prompt = vx_retake::prompt;
using vx_retake::WordView;
using K = vx_core::schema::visual::VisualKind;

WordView view(std::uint32_t i, std::string text, double start, double end) {
  WordView w;
  w.i = i;
  w.text = std::move(text);
  w.start_s = start;
  w.end_s = end;
  return w;
}

std::vector<const WordView*> refs(const std::vector<WordView>& v) {
  std::vector<const WordView*> out;
  for (const auto& w : v) out.push_back(&w);
  return out;
}

TEST(WordPayload, StackForm) {
  std::vector<WordView> v = {view(0, "So", 0.0, 0.25), view(1, "we\tgo,", 0.25, 0.5),
                             view(2, ",", 0.5, 0.5), view(3, "again", 1.0, 1.5)};
  v[0].speaker = 1, v[1].speaker = 1, v[3].speaker = 0;
  v[0].level_db = -0.4f, v[1].level_db = 0.4f, v[2].level_db = -0.5f, v[3].level_db = 2.5f;
  v[3].clip = 1;
  EXPECT_EQ(prompt::payload_for(false, refs(v)),
            "<clips>clip 0: words 0-2\nclip 1: words 3-3</clips>\n"
            "<speakers>main speaker: S1; level_db = the word's loudness relative to the main "
            "speaker's normal delivery</speakers>\n"
            "<words>\ni\tstart_s\tend_s\tword\tspeaker\tlevel_db\n"
            "0\t0.000\t0.250\tSo\tS1\t-0\n"
            "1\t0.250\t0.500\twe go,\tS1\t+0\n"
            "2\t0.500\t0.500\t,\t-\t-1\n"
            "3\t1.000\t1.500\tagain\tS0\t+3\n"
            "</words>");
}

TEST(WordPayload, FlaggedForm) {
  std::vector<WordView> v = {view(4, "um", 1.0, 1.2), view(5, "line\nbreak", 1.2, 1.4),
                             view(6, "end", 1.4, 2.0)};
  v[0].is_filler = true, v[0].pause_after_ms = 300, v[0].speaker = 1;
  v[0].visual = {K::Animal, K::FaceAway};
  v[1].pause_after_ms = 249;
  v[2].clip = 2;
  EXPECT_EQ(prompt::payload_for(true, refs(v)),
            "<clips>clip 0: words 4-5\nclip 2: words 6-6</clips>\n"
            "<words>\ni\tstart_s\tend_s\tword\tflags\n"
            "4\t1.000\t1.200\tum\tF P300 S1 V:animal+away\n"
            "5\t1.200\t1.400\tline break\t\n"
            "6\t1.400\t2.000\tend\t\n"
            "</words>");
  EXPECT_EQ(prompt::payload(refs(v)), prompt::payload_for(true, refs(v)));
}

TEST(WordPayload, ClipRunsAndEmptyWindows) {
  std::vector<WordView> v = {view(0, "a", 0, 0), view(1, "b", 0, 0), view(2, "c", 0, 0)};
  v[0].clip = 1, v[1].clip = 2, v[2].clip = 1;
  EXPECT_TRUE(prompt::payload(refs(v)).starts_with(
      "<clips>clip 1: words 0-0\nclip 2: words 1-1\nclip 1: words 2-2</clips>\n"));
  EXPECT_EQ(prompt::payload_for(false, {}),
            "<clips></clips>\n<speakers>main speaker: unknown (not diarized); level_db = the "
            "word's loudness relative to the main speaker's normal delivery</speakers>\n"
            "<words>\ni\tstart_s\tend_s\tword\tspeaker\tlevel_db\n</words>");
  EXPECT_EQ(prompt::payload({}),
            "<clips></clips>\n<words>\ni\tstart_s\tend_s\tword\tflags\n</words>");
}

TEST(AnswerSchema, BothVariants) {
  const auto stack = prompt::schema_for(false), rules = prompt::schema_for(true);
  EXPECT_EQ(*stack.find("required"), (vx_core::json::Array{"lines", "ranges"}));
  EXPECT_EQ(*rules.find("required"), vx_core::json::Array{"ranges"});
  const auto stack_text = vx_core::json::write(stack, vx_core::json::Layout::Compact);
  const auto rules_text = vx_core::json::write(rules, vx_core::json::Layout::Compact);
  EXPECT_NE(stack_text.find("\"off-camera\""), std::string::npos);
  EXPECT_NE(stack_text.find("\"last complete\""), std::string::npos);
  EXPECT_NE(rules_text.find("\"off_camera\""), std::string::npos);
  // Keys reach the request in byte order.
  EXPECT_NE(rules_text.find(R"("properties":{"action":)"), std::string::npos);
  EXPECT_TRUE(rules_text.starts_with(R"({"additionalProperties":false,"properties")"));
}

// Every object of a schema admits only its listed keys and requires them all,
// so an answer with an extra key or without a "note" does not conform.
void expect_closed_objects(const vx_core::json::Value& node, std::string_view where, int& objects) {
  if (node.is_array()) {
    for (const auto& item : node.as_array()) expect_closed_objects(item, where, objects);
    return;
  }
  if (!node.is_object()) return;
  if (const auto* type = node.find("type"); type && *type == vx_core::json::Value("object")) {
    ++objects;
    EXPECT_EQ(*node.find("additionalProperties"), vx_core::json::Value(false)) << where;
    vx_core::json::Array keys;
    for (const auto& [key, value] : node.find("properties")->as_object()) keys.emplace_back(key);
    auto required = node.find("required")->as_array();
    std::sort(required.begin(), required.end(),
              [](const auto& a, const auto& b) { return a.as_string() < b.as_string(); });
    EXPECT_EQ(required, keys) << where;
  }
  for (const auto& [key, value] : node.as_object()) expect_closed_objects(value, key, objects);
}

TEST(AnswerSchema, EveryObjectIsClosed) {
  int stack_objects = 0, rules_objects = 0;
  expect_closed_objects(prompt::schema_for(false), "stack", stack_objects);
  expect_closed_objects(prompt::schema_for(true), "editing rules", rules_objects);
  EXPECT_EQ(stack_objects, 4);  // the answer, a line, an attempt, a range
  EXPECT_EQ(rules_objects, 2);  // the answer, a range
}

TEST(SystemPrompt, VersionsAndDigests) {
  EXPECT_EQ(prompt::prompt_version_for(false), "stack-v13");
  EXPECT_EQ(prompt::prompt_version_for(true), "rules-v6");
  const auto stack = prompt::hashes_for(false), rules = prompt::hashes_for(true);
  for (const auto& h : {stack.first, stack.second, rules.first, rules.second}) {
    EXPECT_EQ(h.size(), 64u);
    EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  EXPECT_EQ(prompt::hashes_for(false), stack);
  EXPECT_NE(stack.first, rules.first);
  EXPECT_NE(stack.second, rules.second);
}

TEST(SystemPrompt, TextsCarryTheirParts) {
  const auto stack = prompt::system_prompt_for(false);
  EXPECT_TRUE(stack.starts_with("You are an expert short-form video editor"));
  EXPECT_NE(stack.find("\n\n## The rules\n"), std::string_view::npos);
  EXPECT_NE(stack.find("23. "), std::string_view::npos);
  EXPECT_EQ(stack.find("prompt:start"), std::string_view::npos);
  EXPECT_EQ(stack.find("maintainers"), std::string_view::npos);
  EXPECT_NE(stack.find("\n\nOutput. First \"lines\""), std::string_view::npos);

  const auto rules = prompt::system_prompt_for(true);
  for (auto part :
       {"## The core idea\nA finished video",
        "## R2. Pre-roll and post-roll\nWhat:", "## R8. Reactions to mistakes and interruptions\n",
        "## Always keep\nEvery word", "\n\n## Not yours to decide\n", "\n\n## Output\n"})
    EXPECT_NE(rules.find(part), std::string_view::npos) << part;
  for (auto never : {"R1. Dead air", "Confidence tiers", "Pacing", "Version:"})
    EXPECT_EQ(rules.find(never), std::string_view::npos) << never;
}

TEST(SystemPrompt, DocumentParts) {
  EXPECT_EQ(prompt::editing_rules_for_prompt("head <!-- prompt:start -->\n body \n"), "body");
  EXPECT_EQ(prompt::editing_rules_for_prompt("  whole\n"), "whole");
  EXPECT_EQ(prompt::editing_rules_for_prompt("a<!-- prompt:end -->b<!-- prompt:start -->c"), "c");

  const std::string doc =
      "# T\n## 1. Idea\nidea\n### R2 Roll\nroll\r\n#### deeper\nstill roll\n### R3 Fill\nfill\n"
      "## 3. Keep\nkeep\n";
  EXPECT_EQ(prompt::section(doc, "### R2"), "roll\n#### deeper\nstill roll");
  EXPECT_EQ(prompt::section(doc, "## 1."),
            "idea\n### R2 Roll\nroll\n#### deeper\nstill roll\n"
            "### R3 Fill\nfill");
  EXPECT_EQ(prompt::section(doc, "## 3."), "keep");
  EXPECT_EQ(prompt::section(doc, "### R9"), "");

  struct Case {
    std::string doc;
    std::string tag;
  } cases[] = {
      {"Version: rules-v6. More text", "rules-v6"},
      {"x\nVersion: rules-v7; more words", "rules-v7"},
      {"Version: none here\nVersion: rules-v8", "rules-unversioned"},
      {"no version line", "rules-unversioned"},
      {"Version: v1 Version: rules-v9", "rules-unversioned"},
  };
  for (const auto& c : cases) EXPECT_EQ(prompt::version_tag(c.doc), c.tag) << c.doc;
}

}  // namespace prompt_test
