// The preview proxy and the timeline thumbnail strip, made by the real
// ffmpeg from generated clips.

#include <gtest/gtest.h>

#include <thread>

#include "media_tools.hpp"
#include "record_support.hpp"
#include "speech_fixture.hpp"
#include "vx_pipeline/proxy.hpp"
#include "vx_pipeline/strip.hpp"
#include "vx_media/probe.hpp"

namespace preview_files_test {

namespace fs = std::filesystem;
namespace fx = vx_acoustic::testing;
using vx_jobs::analyze::Analysis;
using vx_jobs::analyze::JobError;
using vx_media::sidecar::Sidecar;

using media_tools::make;
using media_tools::tools;

// A probed clip as the analysis stage would leave its record.
Analysis analysed(const fs::path& cache, const fs::path& file) {
  auto media = vx_media::probe::probe(tools(), file, nullptr);
  if (!media) {
    ADD_FAILURE() << media.error().message();
    std::abort();
  }
  return Analysis{*media, {}, vx_jobs::cache::JobDir(cache, media->blake3), {}, {}};
}

struct Clips {
  recs::TempDir dir;
  fs::path video = dir.path() / "talk.mp4";
  fs::path audio = dir.path() / "voice.m4a";
  Clips() {
    make(video, {"-f", "lavfi", "-i", "testsrc=s=1280x720:r=30:d=6", "-f", "lavfi", "-i",
                 "sine=f=440:d=6", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                 "-c:a", "aac", "-shortest"});
    make(audio, {"-f", "lavfi", "-i", "sine=f=440:d=1", "-c:a", "aac"});
  }
};

const Clips& clips() {
  static const Clips c;
  return c;
}

TEST(PreviewProxy, MadeOnceAt540pAndReused) {
  recs::TempDir cache;
  const Analysis job = analysed(cache.path(), clips().video);
  const fs::path want = cache.path() / "jobs" / job.media.blake3 / "preview" / "proxy_540p_r6.mp4";
  EXPECT_EQ(vx_jobs::proxy::proxy_path(job), want);

  std::vector<float> reports;
  auto made = vx_jobs::proxy::ensure_proxy_with(tools(), job, nullptr,
                                                [&](float f) { reports.push_back(f); });
  ASSERT_TRUE(made) << made.error().message();
  EXPECT_EQ(*made, want);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), 1.0f);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  auto copy = vx_media::probe::probe(tools(), want, nullptr);
  ASSERT_TRUE(copy) << copy.error().message();
  ASSERT_TRUE(copy->video);
  EXPECT_EQ(copy->video->width, 960u);
  EXPECT_EQ(copy->video->height, 540u);
  EXPECT_EQ(copy->audio.size(), 1u);
  EXPECT_FALSE(fs::exists(fs::path(want).replace_extension("mp4.part")));

  // Found again without running anything.
  const auto before = fs::last_write_time(want);
  reports.clear();
  auto again = vx_jobs::proxy::ensure_proxy_with(tools(), job, nullptr,
                                                 [&](float f) { reports.push_back(f); });
  ASSERT_TRUE(again);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(fs::last_write_time(want), before);
}

TEST(PreviewProxy, TwoCallersAtOnceShareOneMaker) {
  recs::TempDir cache;
  const Analysis job = analysed(cache.path(), clips().video);
  std::array<std::optional<std::expected<fs::path, JobError>>, 2> got;
  std::array<bool, 2> made{};
  {
    std::jthread a([&] {
      got[0] =
          vx_jobs::proxy::ensure_proxy_with(tools(), job, nullptr, [&](float) { made[0] = true; });
    });
    std::jthread b([&] {
      got[1] =
          vx_jobs::proxy::ensure_proxy_with(tools(), job, nullptr, [&](float) { made[1] = true; });
    });
  }
  for (const auto& g : got) {
    ASSERT_TRUE(g && *g) << (g ? g->error().message() : "no answer");
    EXPECT_EQ(**g, vx_jobs::proxy::proxy_path(job));
  }
  EXPECT_NE(made[0], made[1]);  // made once; the other caller found it
  EXPECT_TRUE(vx_media::probe::probe(tools(), vx_jobs::proxy::proxy_path(job), nullptr));
}

TEST(PreviewProxy, NoPictureAndCancelled) {
  recs::TempDir cache;
  const Analysis voice = analysed(cache.path(), clips().audio);
  auto refused = vx_jobs::proxy::ensure_proxy_with(tools(), voice, nullptr, {});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("this file has no picture to preview"),
            std::string::npos)
      << refused.error().message();
  EXPECT_NE(refused.error().message().find("[preview]"), std::string::npos);

  const Analysis job = analysed(cache.path(), clips().video);
  vx_media::sidecar::CancelToken token;
  token.cancel();
  auto stopped = vx_jobs::proxy::ensure_proxy_with(tools(), job, &token, {});
  ASSERT_FALSE(stopped);
  EXPECT_NE(stopped.error().message().find("cancelled"), std::string::npos)
      << stopped.error().message();
  const fs::path target = vx_jobs::proxy::proxy_path(job);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(fs::path(target).replace_extension("mp4.part")));
}

TEST(ThumbnailStrip, Layouts) {
  using L = vx_jobs::strip::Layout;
  const std::pair<std::uint64_t, L> cases[] = {
      {1000, {250, 4, 4, 1}},
      {600000, {500, 1200, 30, 40}},
      {0, {250, 1, 1, 1}},
      {1, {250, 1, 1, 1}},
      {7500, {250, 30, 30, 1}},
      {7501, {250, 31, 30, 2}},
      {3600000, {3000, 1200, 30, 40}},
  };
  for (const auto& [ms, want] : cases) EXPECT_EQ(vx_jobs::strip::layout(ms), want) << ms;
}

TEST(ThumbnailStrip, OneJpegOfTiledFrames) {
  recs::TempDir cache;
  const Analysis job = analysed(cache.path(), clips().video);
  std::vector<std::string> yielded;
  auto strip = vx_jobs::strip::ensure_strip(tools(), job, std::nullopt,
                                            [&](std::string_view l) { yielded.emplace_back(l); });
  ASSERT_TRUE(strip) << strip.error().message();
  ASSERT_TRUE(*strip);
  EXPECT_EQ((*strip)->path, cache.path() / "jobs" / job.media.blake3 / "preview" / "strip_r4.jpg");
  EXPECT_EQ((*strip)->layout, vx_jobs::strip::layout(6000));
  EXPECT_EQ(yielded, std::vector<std::string>{"timeline thumbnails"});
  auto picture = vx_media::probe::probe(tools(), (*strip)->path, nullptr);
  ASSERT_TRUE(picture) << picture.error().message();
  ASSERT_TRUE(picture->video);
  // 24 thumbnails of 228 x 128 in one row.
  EXPECT_EQ(picture->video->height, 128u);
  EXPECT_EQ(picture->video->width, 24u * 228u);

  yielded.clear();
  auto again = vx_jobs::strip::ensure_strip(tools(), job, std::nullopt,
                                            [&](std::string_view l) { yielded.emplace_back(l); });
  ASSERT_TRUE(again && *again);
  EXPECT_TRUE(yielded.empty());

  const Analysis voice = analysed(cache.path(), clips().audio);
  auto none = vx_jobs::strip::ensure_strip(tools(), voice, std::nullopt);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

}  // namespace preview_files_test
