// Command arguments: finding one in the call, reading it by its kind, and the
// text a command returns when that fails.

#include "vx_core/args.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "edit_family.hpp"
#include "vx_core/aspect_json.hpp"

namespace args_test {

using namespace vx_core;
using args::Call;

json::Value body(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : json::Value();
}

// "ok" or the argument error text of `key` read as T from the body `text`.
template <class T, class F = record::plain>
std::string arg(std::string_view text, std::string_view key, std::string_view command = "cmd") {
  json::Value b = body(text);
  auto r = args::read_arg<T, F>(Call(command, b), key);
  return r ? "ok" : r.error();
}

template <class T, class F = record::plain>
T value(std::string_view text, std::string_view key) {
  json::Value b = body(text);
  auto r = args::read_arg<T, F>(Call("cmd", b), key);
  EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error());
  return r ? *r : T{};
}

const std::string kWrap = "invalid args `a` for command `cmd`: ";

TEST(Args, FindingTheArgument) {
  json::Value plan = body(R"({"patch":{"op":"undo"}})");
  EXPECT_EQ(args::read_arg<std::int64_t>(Call("update_plan", plan), "jobId").error(),
            "invalid args `jobId` for command `update_plan`: command update_plan missing required "
            "key jobId");
  EXPECT_EQ(args::command_arg(Call("update_plan", plan), "jobId").error(),
            "command update_plan missing required key jobId");
  EXPECT_EQ(*args::command_arg(Call("update_plan", plan), "patch"), plan.find("patch"));
  EXPECT_EQ(
      args::read_arg<std::int64_t>(Call::raw_bytes("push_frame"), "jobId").error(),
      "invalid args `jobId` for command `push_frame`: command push_frame expected a value for "
      "key jobId but the IPC call used a bytes payload");
  EXPECT_EQ(arg<std::string>(R"({"":"x"})", ""),
            "invalid args `` for command `cmd`: command cmd has an argument with no name with a "
            "non-optional value");
  // A body that is not an object holds no argument; keys match exactly.
  EXPECT_EQ(arg<json::Value>(R"([{"a":1}])", "a"), kWrap + "command cmd missing required key a");
  EXPECT_EQ(arg<std::int64_t>(R"({"JobId":1})", "jobId", "update_plan"),
            "invalid args `jobId` for command `update_plan`: command update_plan missing required "
            "key jobId");

  // Optional arguments: absent and null alike give none; a bytes body still fails.
  json::Value none = body(R"({"a":null,"b":5,"c":"x"})");
  EXPECT_EQ(*args::read_opt_arg<std::uint32_t>(Call("cmd", none), "a"), std::nullopt);
  EXPECT_EQ(*args::read_opt_arg<std::uint32_t>(Call("cmd", none), "z"), std::nullopt);
  EXPECT_EQ(*args::read_opt_arg<std::uint32_t>(Call("cmd", none), "b"), 5u);
  EXPECT_EQ(args::read_opt_arg<std::uint32_t>(Call("cmd", none), "c").error(),
            "invalid args `c` for command `cmd`: invalid type: string \"x\", expected u32");
  EXPECT_EQ(args::read_opt_arg<std::uint32_t>(Call::raw_bytes("cmd"), "a").error(),
            kWrap + "command cmd expected a value for key a but the IPC call used a bytes payload");
}

TEST(Args, ReadingByKind) {
  struct Case {
    std::string got;
    std::string want;
  } cases[] = {
      {arg<std::int64_t>(R"({"a":"12"})", "a"),
       kWrap + "invalid type: string \"12\", expected i64"},
      {arg<std::int64_t>(R"({"a":12.0})", "a"),
       kWrap + "invalid type: floating point `12.0`, expected i64"},
      {arg<std::int64_t>(R"({"a":9223372036854775808})", "a"),
       kWrap + "invalid value: integer `9223372036854775808`, expected i64"},
      {arg<std::size_t, record::as_usize>(R"({"a":-1})", "a"),
       kWrap + "invalid value: integer `-1`, expected usize"},
      {arg<std::uint64_t>(R"({"a":-1})", "a"), kWrap + "invalid value: integer `-1`, expected u64"},
      {arg<std::uint32_t>(R"({"a":4294967296})", "a"),
       kWrap + "invalid value: integer `4294967296`, expected u32"},
      {arg<std::uint32_t>(R"({"a":4294967295})", "a"), "ok"},
      {arg<double>(R"({"a":"30"})", "a"), kWrap + "invalid type: string \"30\", expected f64"},
      {arg<bool>(R"({"a":1})", "a"), kWrap + "invalid type: integer `1`, expected a boolean"},
      {arg<bool>(R"({"a":null})", "a"), kWrap + "invalid type: null, expected a boolean"},
      {arg<std::string>(R"({"a":["x"]})", "a"),
       kWrap + "invalid type: sequence, expected a string"},
      {arg<std::filesystem::path>(R"({"a":{}})", "a"),
       kWrap + "invalid type: map, expected path string"},
      {arg<std::vector<std::string>>(R"({"a":"x"})", "a"),
       kWrap + "invalid type: string \"x\", expected a sequence"},
      {arg<std::vector<std::string>>(R"({"a":["x",1]})", "a"),
       kWrap + "invalid type: integer `1`, expected a string"},
      {arg<std::vector<std::int64_t>>(R"({"a":[1,2.5]})", "a"),
       kWrap + "invalid type: floating point `2.5`, expected i64"},
      {arg<json::Value>(R"({"a":null})", "a"), "ok"},
      // A record read straight from an argument fails a long array as a value
      // tree does; inside an operation the count is "in sequence".
      {arg<family::Note>(R"({"a":["x","y"]})", "a"),
       kWrap + "invalid length 2, expected fewer elements in array"},
      {arg<family::Note>(R"({"a":7})", "a"),
       kWrap + "invalid type: integer `7`, expected struct Note"},
      {arg<family::Op>(R"({"a":["note","x","y"]})", "a"),
       kWrap + "invalid length 2, expected 1 element in sequence"},
      // Choices read from an argument take null only in their one-key form.
      {arg<aspect::Aspect>(R"({"a":{"4:5":{}}})", "a"), kWrap + "invalid type: map, expected unit"},
      {arg<aspect::Aspect>(R"({"a":null})", "a"),
       kWrap + "invalid type: null, expected string or map"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_EQ(value<double>(R"({"minS":30})", "minS"), 30.0);
  EXPECT_EQ(value<std::string>(R"({"a":" x "})", "a"), " x ");
  EXPECT_EQ(value<json::Value>(R"({"a":{"k":[1]}})", "a"), body(R"({"k":[1]})"));
  EXPECT_EQ(value<std::vector<std::int64_t>>(R"({"jobIds":[3,-1]})", "jobIds"),
            (std::vector<std::int64_t>{3, -1}));
  EXPECT_EQ(value<aspect::Aspect>(R"({"a":{"4:5":null}})", "a"), aspect::Aspect::Portrait4x5);
}

TEST(Args, Channels) {
  EXPECT_EQ(value<args::Channel>(R"({"onProgress":"__CHANNEL__:42"})", "onProgress").id, 42u);
  for (const char* bad : {"__CHANNEL__:", "__CHANNEL__:-1", "__CHANNEL__:4x", "CHANNEL:4",
                          "__CHANNEL__:18446744073709551616"})
    EXPECT_EQ(arg<args::Channel>(json::write(json::Value(json::Object{{"a", bad}})), "a"),
              kWrap + "invalid channel value `" + bad +
                  "`, expected a string in the `__CHANNEL__:ID` format");
  EXPECT_EQ(arg<args::Channel>(R"({"a":4})", "a"),
            kWrap + "invalid type: integer `4`, expected a string");
  EXPECT_EQ(*json::to_value(args::Channel{7}), json::Value("__CHANNEL__:7"));
}

TEST(Args, OperationArguments) {
  auto patch = [](std::string_view text) { return arg<family::Op>(text, "patch", "update_plan"); };
  const std::string wrap = "invalid args `patch` for command `update_plan`: ";
  EXPECT_EQ(patch(R"({"patch":{"op":"undo","note":1}})"), "ok");
  EXPECT_EQ(patch(R"({"patch":["undo"]})"), "ok");
  EXPECT_EQ(value<family::Op>(R"({"op":{"text":"t","op":"note"}})", "op"),
            family::Op{family::Note{"t"}});
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"patch":"undo"})", "invalid type: string \"undo\", expected internally tagged enum Op"},
      {R"({"patch":["undo",1]})", "invalid length 1, expected 0 elements in sequence"},
      {R"({"patch":{}})", "missing field `op`"},
      {R"({"patch":{"op":3}})", "invalid type: integer `3`, expected variant identifier"},
      {R"({"patch":{"op":{"undo":null}}})", "invalid type: map, expected variant identifier"},
      {R"({"patch":{"op":"set","word":null,"at":1.0}})",
       "invalid type: floating point `1.0`, expected i64"},
      {R"({"patch":{"op":"set","at":1}})", "missing field `word`"},
  };
  for (const auto& c : cases) EXPECT_EQ(patch(c.text), wrap + c.want) << c.text;
}

}  // namespace args_test
