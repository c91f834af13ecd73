// A clip's volume keys shape its sound over the clip's own time; a muted
// clip stays silent whatever its keys say.

#include <gtest/gtest.h>

#include <cmath>

#include "vx_sound/audio_mix_render.hpp"

namespace audio_mix_keys_test {

namespace kf = vx_animate::keyframes;
namespace am = vx_jobs::audio_mix;

TEST(AudioMixKeys, KeysShapeTheirClipAndMutingWins) {
  constexpr std::uint32_t kRate = 1000;  // 5 ms ramps are 5 frames
  std::vector<float> samples(3000, 1.0f);
  const std::vector<std::int64_t> starts = {0, 1000, 2000};
  am::ClipKeys keys(3);
  // Clip 0 steps from 0 dB down to -20 dB at its 500th frame, at half base.
  keys[0] =
      std::pair{kf::normalized({{0, 0, kf::KeyEase::Hold}, {500, -20, kf::KeyEase::Hold}}), 0.5f};
  keys[2] = std::pair{kf::normalized({{0, 6, kf::KeyEase::Hold}}), 1.0f};
  const std::vector<float> gains = {1.0f, 1.0f, 0.0f};
  am::clip_gain_keyed(samples, 1, kRate, starts, gains, keys);
  EXPECT_NEAR(samples[100], 0.5, 1e-6);
  EXPECT_NEAR(samples[700], 0.05, 1e-6);
  EXPECT_NEAR(samples[1500], 1.0, 1e-6);  // no keys, gain 1
  EXPECT_NEAR(samples[2500], 0.0, 1e-6);  // muted although keyed at +6 dB
  EXPECT_NEAR(samples[1998], 0.7, 1e-6);  // the ramp into the muted clip

  // All gains 1 and no keys: nothing changes, not even at the joins.
  std::vector<float> flat(3000, 0.25f);
  const std::vector<float> ones = {1.0f, 1.0f};
  am::clip_gain_keyed(flat, 1, kRate, starts, ones, am::ClipKeys(3));
  EXPECT_EQ(flat, std::vector<float>(3000, 0.25f));
}

}  // namespace audio_mix_keys_test
