#include <gtest/gtest.h>

#include <fstream>

#include "core_support.hpp"
#include "vx_core/json.hpp"
#include "vx_core/schema/media_json.hpp"
#include "vx_core/schema/speech_json.hpp"
#include "vx_pipeline/analysis.hpp"

namespace analysis_test {

using namespace vx_app;
using namespace vx_app::testing;
namespace fs = std::filesystem;

template <class T>
void write_record(const fs::path& file, const T& record) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << *vx_core::json::to_json(record);
}

TEST(CoreAnalysis, ReadsWhatAFinishedJobLeft) {
  TempDir dir;
  CoreConfig config = config_in(dir / "vantrel.sqlite", dir / "cache");
  config.stages = std::make_shared<StandInStages>(dir / "cache");
  auto made = AppCore::create(std::move(config), std::make_shared<RecordingEmitter>());
  ASSERT_TRUE(made) << made.error().text();
  AppCore& core = **made;
  auto id = **core.db().insert("/v/a.mov", "/v/a.mov", "a.mov", 1);

  const std::string unfinished = "this file has not finished analysis yet";
  EXPECT_EQ(core.load_job(id).error().text(), unfinished);
  EXPECT_EQ(core.pcm(id, 0, 10).error().text(), unfinished);
  EXPECT_EQ(core.array(id, "rms").error().text(), unfinished);

  ASSERT_TRUE(core.db().finish(id, "key", Value()));
  fs::path job = dir / "cache" / "jobs" / "key";
  auto missing = core.load_job(id);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), AppError::Kind::Job);
  EXPECT_EQ(missing.error().text(),
            "[review] " + (job / "probe" / "media.json").string() + ": reading cache");

  vx_core::schema::media::MediaInfo media;
  media.path = "/v/a.mov";
  media.blake3 = "key";
  write_record(job / "probe" / "media.json", media);
  write_record(job / "acoustic" / "speech_track.json", vx_core::schema::speech::SpeechTrack{});
  std::ofstream(job / "acoustic" / "warnings.json") << R"(["quiet room"])";
  auto bundle = core.load_job(id);
  ASSERT_TRUE(bundle) << bundle.error().text();
  EXPECT_EQ(bundle->dir.path(), job);
  EXPECT_EQ(bundle->media.blake3, "key");
  EXPECT_EQ(bundle->warnings, std::vector<std::string>{"quiet room"});

  std::ofstream(job / "acoustic" / "rms.vxf", std::ios::binary) << std::string("any\0bytes", 9);
  EXPECT_EQ(*core.array(id, "rms"), std::string("any\0bytes", 9));
  EXPECT_EQ(core.array(id, "RMS").error().text(),
            "[review] " + job.string() + ": unknown array \"RMS\"");
  EXPECT_EQ(core.pcm(id, 0, 10).error().text(), "[review] " +
                                                    (job / "extract" / "mono.vxf").string() +
                                                    ": opening array: No such file or directory");
}

}  // namespace analysis_test
