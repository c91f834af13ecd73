#include <gtest/gtest.h>

#include <fstream>

#include "core_support.hpp"
#include "vx_app/settings/settings_json.hpp"
#include "vx_core/json.hpp"
#include "vx_core/utf8.hpp"

namespace add_videos_test {

using namespace vx_app;
using namespace vx_app::testing;
namespace fs = std::filesystem;

void write(const fs::path& p, std::string_view content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << content;
}

TEST(AddVideos, DroppedFilesBecomeQueuedJobsThatSurviveARestart) {
  TempDir dir;
  fs::path drop = dir / "drop";
  fs::create_directories(drop);
  ASSERT_TRUE(make_media(drop / "a.mov", {"-f", "lavfi", "-i", "testsrc=d=0.2:r=10:s=64x48", "-f",
                                          "lavfi", "-i", "sine=d=0.2", "-shortest"}));
  ASSERT_TRUE(make_media(drop / "z.wav", {"-f", "lavfi", "-i", "sine=d=0.2"}));
  write(drop / "subs.srt", "1\n00:00:00,000 --> 00:00:01,000\nhello\n");
  ASSERT_TRUE(make_media(drop / "subtitles.mkv", {"-i", (drop / "subs.srt").string()}));
  write(drop / "broken.mov", "not a video at all");
  write(drop / "notes.txt", "words");

  auto emitter = std::make_shared<RecordingEmitter>();
  auto stages = std::make_shared<StandInStages>(dir / "cache");
  auto make = [&] {
    CoreConfig config = config_in(dir / "vantrel.sqlite", dir / "cache");
    config.stages = stages;
    config.tools.emplace("/usr/bin/ffmpeg", "/usr/bin/ffprobe");
    auto core = AppCore::create(std::move(config), emitter);
    EXPECT_TRUE(core) << core.error().text();
    return *core;
  };
  {
    auto core = make();
    ASSERT_TRUE(core->db().set_setting("new_video_defaults", R"({"start_style":"none"})"));
    auto report = core->scan_paths({drop});
    ASSERT_TRUE(report) << report.error().text();
    EXPECT_EQ(report->added, (std::vector<std::int64_t>{1, 2}));
    std::vector<std::string> reasons;
    for (const auto& s : report->skipped)
      reasons.push_back(fs::path(s.path).filename().string() + ": " + s.reason);
    EXPECT_EQ(reasons, (std::vector<std::string>{
                           "broken.mov: ffprobe cannot read this file (not media, or damaged)",
                           "subtitles.mkv: no audio and no picture: nothing Morvane can edit",
                           "notes.txt: not a supported media extension",
                           "subs.srt: not a supported media extension"}));
    auto progress = emitter->named("scan://progress");
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(*progress[0].payload.find("candidates"), Value(4));
    EXPECT_EQ(*progress[1].payload.find("added"), Value(2));
    EXPECT_EQ(*progress[1].payload.find("skipped"), Value(4));
    EXPECT_EQ(emitter->named("job://state").size(), 2u);
    auto a = **core->db().get(1);
    EXPECT_EQ(a.path, fs::canonical(drop / "a.mov").string());
    EXPECT_EQ(a.name, "a.mov");
    EXPECT_EQ(a.size, static_cast<std::int64_t>(fs::file_size(drop / "a.mov")));
    EXPECT_EQ(a.state, "queued");
    // The stored defaults, read with their corrections, as the job's options.
    auto options =
        vx_core::json::parse_json_bytes<vx_app::settings::VideoOptions>(**core->db().options(1));
    ASSERT_TRUE(options);
    EXPECT_EQ(options->start_style, "none");
    EXPECT_TRUE(options->music_level_v3);
    EXPECT_EQ(options->motion_amount_v, 1u);
  }
  // After a restart the rows are there, a second drop is refused, and the
  // workers run the queue.
  auto core = make();
  emitter->clear();
  auto again = core->scan_paths({drop / "a.mov"});
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->added.empty());
  ASSERT_EQ(again->skipped.size(), 1u);
  EXPECT_EQ(again->skipped[0].reason, "already in the queue");
  EXPECT_FALSE(to_value(*again).find("skipped")->as_array()[0].find("cloud"));

  core->start_workers();
  for (std::int64_t id : {1, 2}) {
    ASSERT_TRUE(eventually([&] { return (*core->db().get(id))->state == "ready_for_review"; }));
  }
}

TEST(AddVideos, AnEmptyDropAddsNothing) {
  TempDir dir;
  auto emitter = std::make_shared<RecordingEmitter>();
  CoreConfig config = config_in(dir / "vantrel.sqlite", dir / "cache");
  auto core = AppCore::create(std::move(config), emitter);
  ASSERT_TRUE(core);
  auto report = (*core)->scan_paths({});
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->added.empty() && report->skipped.empty());
  auto progress = emitter->named("scan://progress");
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(*progress[0].payload.find("candidates"), Value(0));
}

TEST(AddVideos, AVideoWhosePathIsNoTextIsRefusedByName) {
  TempDir dir;
  const fs::path drop = dir / "drop";
  const fs::path odd = drop / "caf\xe9 \xff";  // Latin-1 bytes, not UTF-8
  fs::create_directories(odd);
  ASSERT_TRUE(make_media(odd / "talk.mov", {"-f", "lavfi", "-i", "testsrc=d=0.2:r=10:s=64x48", "-f",
                                            "lavfi", "-i", "sine=d=0.2", "-shortest"}));
  ASSERT_TRUE(make_media(drop / "fine.wav", {"-f", "lavfi", "-i", "sine=d=0.2"}));
  CoreConfig config = config_in(dir / "vantrel.sqlite", dir / "cache");
  config.tools.emplace("/usr/bin/ffmpeg", "/usr/bin/ffprobe");
  auto core = AppCore::create(std::move(config), std::make_shared<RecordingEmitter>());
  ASSERT_TRUE(core) << core.error().text();
  auto report = (*core)->scan_paths({drop});
  ASSERT_TRUE(report) << report.error().text();
  EXPECT_EQ(report->added, (std::vector<std::int64_t>{1}));
  EXPECT_EQ((*(*core)->db().get(1))->name, "fine.wav");
  ASSERT_EQ(report->skipped.size(), 1u);
  EXPECT_EQ(report->skipped[0].path, fs::canonical(drop).string() + "/caf\uFFFD \uFFFD/talk.mov");
  EXPECT_EQ(report->skipped[0].reason,
            "its name or one of its folders isn't valid text (UTF-8): rename it, then add it "
            "again");
  // What the interface is sent is text.
  EXPECT_TRUE(vx_core::utf8::valid(vx_core::json::write(to_value(*report))));
}

}  // namespace add_videos_test
