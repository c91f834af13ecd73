// The relay's published request shapes are the shapes of the requests the
// application sends: each request is rebuilt here with the application's
// own builders, for the relay's model and the default settings, and its
// digest and budget must be the document's. A builder whose request changes
// shape fails this test until the document is brought along (the failure
// prints the rows the document should hold).

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "vx_core/json.hpp"
#include "vx_core/profile.hpp"
#include "vx_looks/clips_ask.hpp"
#include "vx_looks/clips_request.hpp"
#include "vx_retake/client.hpp"
#include "vx_retake/relay.hpp"
#include "vx_sound/sounds_plan.hpp"

namespace vx_retake::relay {
// Shapes print as the document writes them.
void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.hash << " " << std::get<FixedBudget>(shape.max_tokens).tokens;
}
}  // namespace vx_retake::relay

namespace relay_shapes_test {

namespace json = vx_core::json;
namespace relay = vx_retake::relay;
namespace client = vx_retake::client;
namespace clips = vx_jobs::clips;

struct Sent {
  std::string feature;
  json::Value request;
  std::uint32_t budget = 0;
};

json::Value with_budget(json::Value body, std::uint32_t tokens) {
  body.as_object().insert_or_assign("max_tokens", std::uint64_t{tokens});
  return body;
}

json::Array asked(std::string_view text) {
  return json::Array{json::Object{{"role", "user"}, {"content", std::string(text)}}};
}

// Every request the application sends through a relay feature, over one
// transcript.
std::vector<Sent> requests_sent(std::string_view transcript) {
  const std::string model(relay::kModel);
  std::vector<Sent> out;

  // A clip's retake request (the short answer), first and corrected, for
  // a short and a long window, with the default retake settings.
  const auto& retake = vx_core::profile::Profile::default_profile().retake;
  const bool editing_rules = retake.prompt == vx_core::profile::RetakePrompt::EditingRules;
  for (std::uint64_t words : {300, 301})
    for (bool retry : {false, true}) {
      const std::uint32_t tokens = client::max_tokens_for(words, true, retry);
      out.push_back({"clips_cut",
                     with_budget(client::cut_body(model, retake.effort, retake.server_fallback,
                                                  editing_rules, asked("0 so")),
                                 tokens),
                     tokens});
    }

  // The clips' finding and tightening questions, with and without a
  // stronger hook line, thinking adaptively or between tools.
  const clips::text::LengthRange length{20, 45, 30};
  for (bool hook_first : {false, true})
    for (bool adaptive : {false, true}) {
      const auto system = clips::find::system(hook_first, transcript);
      for (std::uint32_t wanted : {1, 3}) {
        auto body = clips::ask::find_body(model, system, wanted, length, {}, adaptive);
        const auto tokens = static_cast<std::uint32_t>(body.find("max_tokens")->as_pos_int());
        out.push_back({"clips_find", std::move(body), tokens});
      }
    }
  for (bool hook_first : {false, true})
    for (bool adaptive : {false, true}) {
      auto body = clips::ask::tighten_body(model, clips::find::system(hook_first, transcript),
                                           asked("tighten w00001-w00020"), adaptive);
      const auto tokens = static_cast<std::uint32_t>(body.find("max_tokens")->as_pos_int());
      out.push_back({"clips_tighten", std::move(body), tokens});
    }

  // The hook question of the sound effects.
  auto hook = vx_jobs::sounds::hook_body(model, "0 so\n1 today");
  const auto tokens = static_cast<std::uint32_t>(hook.find("max_tokens")->as_pos_int());
  out.push_back({"sounds", std::move(hook), tokens});
  return out;
}

// The document's rows of one feature as the requests give them.
std::vector<relay::Shape> rows_of(const std::vector<Sent>& sent, std::string_view feature) {
  std::vector<relay::Shape> rows;
  for (const auto& s : sent) {
    if (s.feature != feature) continue;
    relay::Shape row{relay::shape(s.request).first, relay::FixedBudget{s.budget}};
    bool seen = false;
    for (const auto& r : rows) seen = seen || r == row;
    if (!seen) rows.push_back(std::move(row));
  }
  return rows;
}

std::string printed(const std::vector<relay::Shape>& rows) {
  std::string out;
  for (const auto& r : rows)
    out += fmt::format("    {{\"hash\": \"{}\", \"max_tokens\": {{\"fixed\": {}}}}},\n", r.hash,
                       std::get<relay::FixedBudget>(r.max_tokens).tokens);
  return out;
}

TEST(RelayShapes, TheDocumentHoldsTheShapesOfTheRequestsSent) {
  const auto sent = requests_sent("0 so\n1 today we film\n");
  const auto& doc = relay::document();
  for (std::string_view feature : {"clips_cut", "clips_find", "clips_tighten", "sounds"}) {
    SCOPED_TRACE(feature);
    const auto want = rows_of(sent, feature);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(doc.at(std::string(feature)), want) << "the document should hold:\n"
                                                  << printed(want);
  }
  // The motion feature asks the sound effects' hook question as its second shape.
  EXPECT_EQ(doc.at("motion").at(1), rows_of(sent, "sounds").front());

  // Each request passes the relay's own check with its budget.
  for (const auto& s : sent) {
    SCOPED_TRACE(s.feature + " " + std::to_string(s.budget));
    const auto feature = relay::feature(s.feature);
    ASSERT_TRUE(feature);
    auto accepted = relay::check(s.feature, s.request, feature->batch);
    ASSERT_TRUE(accepted) << static_cast<int>(accepted.error().kind) << " "
                          << accepted.error().text;
    EXPECT_EQ(accepted->max_tokens, s.budget);
  }
}

// The transcript never shapes a request: another recording's requests have
// the same digests.
TEST(RelayShapes, TheTranscriptDoesNotChangeAShape) {
  const auto one = requests_sent("0 so\n");
  const auto other = requests_sent("0 welcome\n1 back\n2 everyone\n");
  ASSERT_EQ(one.size(), other.size());
  for (std::size_t k = 0; k < one.size(); ++k)
    EXPECT_EQ(relay::shape(one[k].request).first, relay::shape(other[k].request).first)
        << one[k].feature;
}

}  // namespace relay_shapes_test
