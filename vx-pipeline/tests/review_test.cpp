#include "vx_pipeline/review.hpp"

#include "vx_acoustic/arrays.hpp"
#include "vx_core/json.hpp"
#include "vx_core/schema/media_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

namespace review_test {

namespace fs = std::filesystem;
using vx_jobs::cache::JobDir;

namespace arrays = vx_acoustic::arrays;

// An acoustic array file of one channel.
std::string array_file(std::uint32_t rate, std::vector<float> values) {
  return arrays::to_bytes({std::move(values), rate, 1, {160, 1}});
}

void write(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class Review : public ::testing::Test {
 protected:
  Review() {
    fs::create_directories(job_.path() / "extract");
    fs::create_directories(job_.path() / "acoustic");
  }
  ~Review() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // A mono array whose sample n is n.
  void mono(std::uint32_t rate, int count) {
    std::vector<float> values;
    for (int i = 0; i < count; ++i) values.push_back(static_cast<float>(i));
    write(job_.mono(), array_file(rate, values));
  }
  static std::vector<float> floats(const std::string& bytes) {
    std::vector<float> out(bytes.size() / 4);
    if (!bytes.empty()) std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
  }

  static fs::path fresh_root() {
    std::random_device rd;
    return fs::temp_directory_path() /
           ("vantrel-review-" + std::to_string(rd()) + std::to_string(rd()));
  }

  fs::path root_ = fresh_root();
  JobDir job_{root_, "key"};
};

TEST_F(Review, PcmWindowsAreClampedToTheArrayAndTwoMinutes) {
  mono(100, 20'000);  // 200 seconds
  struct Case {
    std::uint64_t start, end;
    std::size_t samples;
    float first;
  };
  const Case cases[] = {
      {10, 20, 10, 10.0f},
      {0, UINT64_MAX, 12'000, 0.0f},  // 120 seconds from the start
      {19'990, 30'000, 10, 19'990.0f},
      {25'000, 30'000, 0, 0.0f},  // beyond the end: nothing
      {50, 40, 0, 0.0f},
  };
  for (const auto& c : cases) {
    auto pcm = vx_jobs::review::pcm_bytes(job_, c.start, c.end);
    ASSERT_TRUE(pcm) << pcm.error().message();
    auto values = floats(*pcm);
    ASSERT_EQ(values.size(), c.samples) << c.start;
    if (!values.empty()) {
      EXPECT_EQ(values.front(), c.first);
      EXPECT_EQ(values.back(), c.first + static_cast<float>(c.samples - 1));
    }
  }
}

TEST_F(Review, PcmFailuresNameTheFileAndTheStep) {
  const std::string mono_path = job_.mono().string();
  auto missing = vx_jobs::review::pcm_bytes(job_, 0, 10);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            "[review] " + mono_path + ": opening array: No such file or directory");

  // A header that promises more samples than the file holds.
  mono(100, 10);
  fs::resize_file(job_.mono(), arrays::kHeaderBytes + 4 * 5);
  auto header = vx_jobs::review::read_header(job_.mono());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->count, 10u);
  EXPECT_EQ(header->channels, 1u);
  auto short_read = vx_jobs::review::pcm_bytes(job_, 0, 10);
  ASSERT_FALSE(short_read);
  EXPECT_EQ(short_read.error().message(),
            "[review] " + mono_path + ": reading PCM: failed to fill whole buffer");

  // The header is read whatever its tag; the rate is not.
  std::string bytes = array_file(100, {1.0f});
  bytes[0] = 'X';
  write(job_.mono(), bytes);
  EXPECT_TRUE(vx_jobs::review::read_header(job_.mono()));
  EXPECT_EQ(vx_jobs::review::pcm_bytes(job_, 0, 1).error().message(),
            "[acoustic] " + mono_path + ": invalid array file: missing VXF32 header");

  // A header whose count is a lie asks for no memory beyond the file.
  bytes = array_file(4'000'000'000u, {1.0f});
  std::uint64_t huge = std::uint64_t{1} << 60;
  std::memcpy(bytes.data() + 32, &huge, sizeof huge);
  write(job_.mono(), bytes);
  EXPECT_EQ(vx_jobs::review::pcm_bytes(job_, 0, huge).error().message(),
            "[review] " + mono_path + ": reading PCM: failed to fill whole buffer");

  fs::resize_file(job_.mono(), 39);
  EXPECT_EQ(vx_jobs::review::read_header(job_.mono()).error().message(),
            "[review] " + mono_path + ": reading array header: failed to fill whole buffer");
}

TEST_F(Review, TheBundleNeedsItsMediaInformationAndSpeechTrack) {
  auto none = vx_jobs::review::load_cached(job_);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "[review] " + job_.media_json().string() + ": reading cache");
  fs::create_directories(job_.media_json().parent_path());
  write(job_.media_json(), *vx_core::json::to_json(vx_core::schema::media::MediaInfo{}) + " {}");
  EXPECT_NE(vx_jobs::review::load_cached(job_).error().message().find("trailing"),
            std::string::npos);
}

TEST_F(Review, ArraysAreReadWholeByTheirExactNames) {
  const std::string rms = array_file(16'000, {0.5f, 0.25f});
  write(job_.acoustic("rms.vxf"), rms);
  mono(100, 4);
  auto bytes = vx_jobs::review::array_bytes(job_, "rms");
  ASSERT_TRUE(bytes) << bytes.error().message();
  EXPECT_EQ(*bytes, rms);

  for (const char* name : {"RMS", "mono", "../extract/mono", ""}) {
    auto refused = vx_jobs::review::array_bytes(job_, name);
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error().message(),
              "[review] " + job_.path().string() + ": unknown array \"" + std::string(name) + "\"");
  }
  EXPECT_EQ(vx_jobs::review::array_bytes(job_, "hf").error().message(),
            "[review] " + job_.acoustic("hf.vxf").string() +
                ": reading array: No such file or directory");
}

// A mono array of one value throughout.
TEST_F(Review, AnAuditionPlaysBothSidesOfTheSeamWithTheGainsInPlace) {
  write(job_.mono(), array_file(1'000, std::vector<float>(10'000, 0.5f)));
  vx_core::profile::AudioParams params{0, 0, 0, 50};
  // Plain join: 200 samples before the seam and 200 after, as they are; the
  // ends are not faded although the parameters ask for it.
  auto plain = vx_jobs::review::audition_pcm(job_, 4'000, 6'000, 200, 0, {}, params);
  ASSERT_TRUE(plain) << plain.error().message();
  auto samples = floats(*plain);
  ASSERT_EQ(samples.size(), 400u);
  for (float s : samples) ASSERT_FLOAT_EQ(s, 0.5f);

  // A gain over the whole file lands on each window; one over the right
  // side only leaves the left as it was.
  const std::vector<vx_core::schema::plan::GainSpan> whole = {{{0}, {10'000}, -6}};
  auto quieter = vx_jobs::review::audition_pcm(job_, 4'000, 6'000, 200, 0, whole, params);
  ASSERT_TRUE(quieter) << quieter.error().message();
  samples = floats(*quieter);
  ASSERT_EQ(samples.size(), 400u);
  EXPECT_NEAR(samples[100], 0.5f * std::pow(10.0f, -6.0f / 20), 1e-3);
  EXPECT_NEAR(samples[300], 0.5f * std::pow(10.0f, -6.0f / 20), 1e-3);
  const std::vector<vx_core::schema::plan::GainSpan> right = {{{5'000}, {10'000}, -6}};
  auto half = vx_jobs::review::audition_pcm(job_, 4'000, 6'000, 200, 0, right, params);
  ASSERT_TRUE(half) << half.error().message();
  samples = floats(*half);
  EXPECT_FLOAT_EQ(samples[100], 0.5f);
  EXPECT_NEAR(samples[300], 0.5f * std::pow(10.0f, -6.0f / 20), 1e-3);

  // Near the start the left side is what there is.
  auto head = vx_jobs::review::audition_pcm(job_, 50, 6'000, 200, 0, {}, params);
  ASSERT_TRUE(head) << head.error().message();
  EXPECT_EQ(floats(*head).size(), 250u);

  for (auto [left_out, right_in] : {std::pair<std::int64_t, std::int64_t>{0, 6'000},
                                    {4'000, 10'000},
                                    {4'000, 20'000},
                                    {INT64_MAX, 6'000}}) {
    auto outside =
        vx_jobs::review::audition_pcm(job_, left_out, right_in, INT64_MAX, 0, {}, params);
    ASSERT_FALSE(outside) << left_out << " " << right_in;
    EXPECT_EQ(outside.error().message(),
              "[review] " + job_.mono().string() + ": that seam is outside the file");
  }
}

TEST(ReviewTimes, AudioStartAndTheVideosPlaceOnTheSampleAxis) {
  using vx_core::schema::media::AudioInfo;
  using vx_core::schema::media::VideoInfo;
  auto tb = [](std::int64_t n, std::int64_t d) {
    return *vx_core::time::TimeBase::from_parts(n, d);
  };
  AudioInfo audio;
  audio.sample_rate = *vx_core::time::SampleRate::make(48'000);
  audio.time_base = tb(1, 48'000);
  VideoInfo video;
  video.time_base = tb(1, 90'000);
  struct Case {
    std::optional<std::int64_t> audio_start, video_start;  // none: no such stream
    double seconds;
    std::optional<std::int64_t> origin;
  };
  const Case cases[] = {
      {0, 45'000, 0.0, 24'000},   // audio half a second before the video
      {24'000, 0, 0.5, -24'000},  // and after it
      {1, 0, 1.0 / 48'000, -1},
      {0, std::nullopt, 0.0, std::nullopt},  // no video
      {std::nullopt, 0, 0.0, std::nullopt},  // no audio
  };
  for (const auto& c : cases) {
    vx_jobs::analyze::Analysis a{{}, {}, JobDir::at("/nowhere"), {}, {}};
    if (c.audio_start) {
      a.media.audio.push_back(audio);
      a.media.audio.back().start_pts = *c.audio_start;
    }
    if (c.video_start) {
      a.media.video = video;
      a.media.video->start_pts = *c.video_start;
    }
    EXPECT_DOUBLE_EQ(vx_jobs::review::audio_start_s(a), c.seconds);
    EXPECT_EQ(vx_jobs::review::av_origin_samples(a), c.origin);
  }
}

}  // namespace review_test
