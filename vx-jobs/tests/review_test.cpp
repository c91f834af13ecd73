#include "vx_jobs/review.hpp"

#include "vx_acoustic/arrays.hpp"
#include "vx_core/json.hpp"
#include "vx_core/schema/media_json.hpp"

#include <gtest/gtest.h>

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

}  // namespace review_test
