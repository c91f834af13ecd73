#include "vx_core/time.hpp"

#include <gtest/gtest.h>

namespace time_test {

using vx_core::error::TimeError;
using vx_core::rational::Rational;
using namespace vx_core::time;

TEST(MediaTime, RatesRefuseZeroAndNegative) {
  EXPECT_EQ(SampleRate::make(0).error().message(), "sample rate must be positive, got 0");
  EXPECT_EQ(SampleRate::make(1)->get(), 1u);
  EXPECT_EQ(SampleRate::make(4294967295u)->get(), 4294967295u);
  EXPECT_EQ(TimeBase::from_parts(0, 7).error().message(), "time base must be positive, got 0/1");
  EXPECT_EQ(FrameRate::from_parts(50, -2).error().message(),
            "frame rate must be positive, got -25/1");
  EXPECT_EQ(FrameRate::from_parts(0, 1).error(), TimeError::non_positive("frame rate", "0/1"));
  EXPECT_EQ(TimeBase::from_parts(1, 0).error(), TimeError::zero_denominator(1));
}

TEST(MediaTime, TimeBasesNormalise) {
  EXPECT_EQ(TimeBase::from_parts(-1, -90000)->get().to_string(), "1/90000");
  EXPECT_EQ(TimeBase::from_parts(2, 180000)->get().to_string(), "1/90000");
}

TEST(MediaTime, FrameDurationIsTheReciprocal) {
  EXPECT_EQ(FrameRate::from_parts(24000, 1001)->frame_duration().to_string(), "1001/24000");
  EXPECT_EQ(FrameRate::from_parts(25, 1)->frame_duration().to_string(), "1/25");
}

TEST(MediaTime, PtsToSeconds) {
  EXPECT_EQ(Pts{180000}.seconds(*TimeBase::from_parts(1, 90000))->to_string(), "2/1");
  EXPECT_EQ(Pts{-3003}.seconds(*TimeBase::from_parts(1, 30000))->to_string(), "-1001/10000");
  auto big = Pts{std::int64_t{1} << 62}.seconds(*TimeBase::from_parts(4, 1));
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), TimeError::overflow("Rational::mul"));
}

TEST(MediaTime, DebugForms) {
  EXPECT_EQ(Pts{1234}.to_string(), "Pts(1234)");
  EXPECT_EQ(SampleTime{1234}.to_string(), "SampleTime(1234)");
}

}  // namespace time_test
