// The vision helper's output lines and its frame analysis, run against a
// stand-in helper of our own that speaks the same protocol: it prints what
// the "video" file tells it to, then exits with the status given there.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "vx_vision/helper.hpp"

namespace helper_test {

namespace fs = std::filesystem;

std::string frame_line(std::string_view extra = "", std::string_view faces = "[]") {
  return R"({"type":"frame","pts":[1001,0],"faces":)" + std::string(faces) +
         R"(,"humans":[],"animals":[],"hands":[],"thumb":[0,255])" + std::string(extra) + "}";
}

TEST(VisionProtocol, Lines) {
  auto info = vx_vision::parse_line(
      R"({"width":1920,"height":1080,"orientation":1,"hz":5,"vision":"v","extra":[1],"type":"info"})");
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(std::get<vx_vision::Info>(*info), (vx_vision::Info{1920, 1080, 1, 5, "v"}));

  auto frame = vx_vision::parse_line(
      frame_line(R"(,"gaze":null)",
                 R"([{"box":{"x":0.1,"y":0.2,"w":0.3,"h":0.4,"c":0.9},"yaw":null,"pitch":0.5}])"));
  ASSERT_TRUE(frame) << frame.error();
  const auto& f = std::get<vx_vision::Frame>(*frame);
  EXPECT_EQ(f.pts, (std::array<std::int64_t, 2>{1001, 0}));
  EXPECT_TRUE(f.classes.empty());
  EXPECT_EQ(f.gaze, std::nullopt);
  ASSERT_EQ(f.faces.size(), 1u);
  EXPECT_EQ(f.faces[0].yaw, std::nullopt);
  EXPECT_EQ(f.faces[0].pitch, 0.5);
  EXPECT_EQ(f.thumb, (std::vector<std::uint8_t>{0, 255}));

  for (std::string bad : {std::string(R"({"type":"progress","frames":1})"),
                          frame_line().replace(frame_line().find("255"), 3, "256"),
                          frame_line().replace(frame_line().find("[0,"), 3, "[-1,"),
                          std::string(R"({"type":"done","frames":1.5})"), std::string(""),
                          std::string(R"({"frames":1})")})
    EXPECT_FALSE(vx_vision::parse_line(bad)) << bad;
  EXPECT_TRUE(vx_vision::parse_line(R"(  {"frames":3,"type":"done"}  )"));
}

// One stand-in helper for the whole process, as the application records
// the real one once at start.
class Helper : public ::testing::Test {
 protected:
  static fs::path folder() {
    static const fs::path dir = [] {
      fs::path d = fs::temp_directory_path() / ("vantrel-vision-" + std::to_string(::getpid()));
      fs::create_directories(d);
      const fs::path script = d / "vx-vision";
      std::ofstream(script) << R"(#!/usr/bin/env python3
import json, sys, time
plan = json.load(open(sys.argv[1]))
with open(sys.argv[1] + ".args", "w") as f:
    json.dump(sys.argv[1:], f)
for line in plan.get("lines", []):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()
    time.sleep(plan.get("pause", 0))
sys.stderr.write(plan.get("stderr", ""))
open(sys.argv[1] + ".end", "w").close()
sys.exit(plan.get("exit", 0))
)";
      fs::permissions(script, fs::perms::owner_all);
      vx_vision::set_bundled_helper(script);
      return d;
    }();
    return dir;
  }
  fs::path video(const std::string& name, const std::string& plan) {
    const fs::path v = folder() / name;
    std::ofstream(v) << plan;
    return v;
  }
  static std::string lines(const std::vector<std::string>& ls) {
    std::string out = "[";
    for (const auto& l : ls) {
      std::string quoted;
      for (char c : l)
        quoted += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
      out += (out.size() > 1 ? "," : "") + ("\"" + quoted + "\"");
    }
    return out + "]";
  }
};

const std::string kInfo =
    R"({"type":"info","width":4,"height":4,"orientation":0,"hz":2,"vision":"x"})";
const std::string kDone = R"({"type":"done","frames":2})";

TEST_F(Helper, ObservesFramesInOrder) {
  folder();
  ASSERT_TRUE(vx_vision::available());
  const auto v = video("a.mov", R"({"lines":)" + lines({kInfo, frame_line(), frame_line(), kDone}) +
                                    R"(,"stderr":"ok\n"})");
  auto seen = vx_vision::observe(v, 5, [] { return false; });
  ASSERT_TRUE(seen) << seen.error().message();
  EXPECT_EQ(seen->info.hz, 2u);
  EXPECT_EQ(seen->frames.size(), 2u);
  std::ifstream args(v.string() + ".args");
  std::string got((std::istreambuf_iterator<char>(args)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, "[\"" + v.string() + "\", \"5\"]");
}

TEST_F(Helper, Failures) {
  folder();
  struct Case {
    std::string plan;
    std::string message;
  };
  const Case cases[] = {
      {R"({"lines":)" + lines({kInfo, frame_line()}) + R"(,"stderr":"  camera busy\n","exit":3})",
       "the Vision helper stopped: camera busy"},
      {R"({"lines":)" + lines({kInfo}) + R"(,"exit":0})", "the Vision helper stopped: "},
      {R"({"lines":)" + lines({kDone}) + "}", "no info line from the helper"},
      {R"({"lines":)" + lines({kInfo, R"({"type":"progress"})", kDone}) + "}",
       "unreadable helper output ("},
  };
  int k = 0;
  for (const auto& c : cases) {
    const auto v = video("f" + std::to_string(k++) + ".mov", c.plan);
    auto seen = vx_vision::observe(v, 5, {});
    ASSERT_FALSE(seen) << c.plan;
    const std::string want = "visual analysis of " + v.string() + " failed: " + c.message;
    EXPECT_EQ(seen.error().message().substr(0, want.size()), want) << c.plan;
  }
}

TEST_F(Helper, CancelStopsTheHelper) {
  folder();
  std::vector<std::string> many{kInfo};
  for (int i = 0; i < 50; ++i) many.push_back(frame_line());
  const std::string plan = R"({"pause":0.05,"lines":)" + lines(many) + "}";
  const auto v = video("slow.mov", plan);
  std::atomic<int> asked = 0;
  auto seen = vx_vision::observe(v, 5, [&] { return ++asked > 3; });
  ASSERT_FALSE(seen);
  EXPECT_TRUE(seen.error().cancelled());
  EXPECT_EQ(seen.error().message(), "visual analysis was cancelled");
  // Killed and reaped before it got to its last line.
  EXPECT_FALSE(fs::exists(v.string() + ".end"));
}

TEST(HelperSlots, AtMostTwoAreHeld) {
  auto two = vx_vision::take_slots(5, {});
  ASSERT_TRUE(two);
  EXPECT_EQ(two->count(), 2u);
  std::atomic<bool> give_up = false;
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    give_up = true;
  });
  EXPECT_FALSE(vx_vision::take_slots(1, [&] { return give_up.load(); }));
  later.join();
  two.reset();
  auto one = vx_vision::take_slots(1, {});
  ASSERT_TRUE(one);
  auto another = vx_vision::take_slots(3, {});
  ASSERT_TRUE(another);
  EXPECT_EQ(another->count(), 1u);
}

}  // namespace helper_test
