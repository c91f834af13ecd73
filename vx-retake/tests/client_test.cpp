// AI usage records: reading and writing them, the usage of one reply, sums,
// and finding one request's answer in a batch's results.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "vx_core/json.hpp"
#include "vx_retake/client_json.hpp"

namespace client_test {

using namespace vx_retake::client;
namespace json = vx_core::json;

std::string err(std::string_view text) {
  auto r = json::parse_json_bytes<Usage>(text);
  return r ? "ok" : r.error().text();
}

TEST(Usage, ReadAndWritten) {
  EXPECT_EQ(json::parse_json_bytes<Usage>("[1,2,3,4,5]"), (Usage{1, 2, 3, 4, 5}));
  EXPECT_EQ(json::parse_json_bytes<Usage>(
                R"({"cache_creation_input_tokens":5,"x":[],"cache_read_input_tokens":4,)"
                R"("output_tokens":3,"input_tokens":4294967296,"calls":1})"),
            (Usage{1, 4294967296, 3, 4, 5}));
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"input_tokens":0,"output_tokens":0,"cache_read_input_tokens":0,"cache_creation_input_tokens":0})",
       "missing field `calls` at line 1 column 96"},
      {R"({"calls":1,"input_tokens":0,"output_tokens":0,"cache_read_input_tokens":0})",
       "missing field `cache_creation_input_tokens` at line 1 column 74"},
      {R"({"calls":4294967296,"input_tokens":0})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 19"},
      {R"({"calls":1,"input_tokens":1.5})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 29"},
      {"[1,2,3,4]", "invalid length 4, expected struct Usage with 5 elements at line 1 column 9"},
  };
  for (const auto& c : cases) EXPECT_EQ(err(c.text), c.want) << c.text;
  EXPECT_EQ(*json::to_json(Usage{}, json::Layout::Compact),
            R"({"calls":0,"input_tokens":0,"output_tokens":0,"cache_read_input_tokens":0,)"
            R"("cache_creation_input_tokens":0})");
  // A value tree puts the keys in byte order.
  EXPECT_EQ(json::write(*json::to_value(Usage{1, 2, 3, 4, 5}), json::Layout::Compact),
            R"({"cache_creation_input_tokens":5,"cache_read_input_tokens":4,"calls":1,)"
            R"("input_tokens":2,"output_tokens":3})");
}

TEST(Usage, OfOneReplyAndSums) {
  auto reply = json::parse(
      R"({"id":"m","usage":{"input_tokens":-5,"output_tokens":7,"cache_creation_input_tokens":12.0,)"
      R"("cache_read_input_tokens":"9"}})");
  EXPECT_EQ(Usage::from_response(*reply), (Usage{1, 0, 7, 0, 0}));
  EXPECT_EQ(Usage::from_response(*json::parse(R"({"usage":{"input_tokens":10}})")),
            (Usage{1, 10, 0, 0, 0}));
  EXPECT_EQ(Usage::from_response(*json::parse("[]")), (Usage{1, 0, 0, 0, 0}));
  Usage sum{1, 10, 20, 30, 40};
  sum += Usage{2, 1, 2, 3, 4};
  EXPECT_EQ(sum, (Usage{3, 11, 22, 33, 44}));
  Usage big{std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::uint64_t>::max(), 0,
            0, 0};
  big += Usage{1, 1, 1, 1, 1};
  EXPECT_EQ(big.calls, std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(big.input_tokens, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(big.output_tokens, 1u);
}

TEST(BatchResults, FindsTheFirstMatchingLine) {
  const std::string results =
      "{\"custom_id\":\"a\",\"n\":1}\r\n"
      "not json\n"
      "{\"custom_id\":7,\"n\":2}\n"
      "{\"custom_id\":\"b\",\"n\":3}\r\n"
      "{\"custom_id\":\"b\",\"n\":4}\n"
      "{\"custom_id\":\"c\",\"n\":5}";
  auto n = [&](std::string_view id) -> std::int64_t {
    auto hit = find_batch_result(results, id);
    return hit ? static_cast<std::int64_t>(hit->find("n")->as_pos_int()) : -1;
  };
  EXPECT_EQ(n("a"), 1);
  EXPECT_EQ(n("b"), 3);
  EXPECT_EQ(n("c"), 5);
  EXPECT_EQ(n("7"), -1);
  EXPECT_EQ(n(""), -1);
  EXPECT_FALSE(find_batch_result("", "a"));
}

}  // namespace client_test
