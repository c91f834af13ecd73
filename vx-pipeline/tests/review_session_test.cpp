// Pieces of the review session: speech regions, keep pairs, the words array
// and the audition's sample bytes.

#include <gtest/gtest.h>

#include "record_support.hpp"
#include "vx_pipeline/review.hpp"

namespace review_session_test {

using vx_core::schema::speech::Region;
using vx_core::schema::speech::RegionKind;
using vx_core::schema::transcript::TranscriberId;
using vx_core::schema::transcript::Word;
using vx_core::time::SampleTime;

TEST(ReviewSession, WordsArray) {
  Word plain;
  plain.text = "Hi";
  plain.start = SampleTime{-5};
  plain.end = SampleTime{100};
  Word aligned = plain;
  aligned.text = "there";
  aligned.heard_by = {TranscriberId::DeepgramNova3, TranscriberId::Whisperx};
  aligned.is_filler = true;
  aligned.unrefined = true;
  aligned.aligned_start = SampleTime{10};
  aligned.aligned_end = SampleTime{10};
  Word half = plain;
  half.aligned_start = SampleTime{7};  // one aligned time is not a pair
  const std::vector<Word> words = {plain, aligned, half};
  EXPECT_EQ(vx_jobs::review::words_json(words), recs::tree(R"([
      {"text": "Hi", "start": -5, "end": 100, "heard": 0, "filler": false,
       "unrefined": false, "aligned": null},
      {"text": "there", "start": -5, "end": 100, "heard": 2, "filler": true,
       "unrefined": true, "aligned": [10, 10]},
      {"text": "Hi", "start": -5, "end": 100, "heard": 0, "filler": false,
       "unrefined": false, "aligned": null}])"));
  EXPECT_EQ(vx_jobs::review::words_json({}), recs::tree("[]"));
}

TEST(ReviewSession, RegionsKeepsAndSamples) {
  const std::vector<Region> regions = {{{0}, {10}, RegionKind::Breath},
                                       {{10}, {20}, RegionKind::Speech},
                                       {{20}, {30}, RegionKind::Click},
                                       {{30}, {40}, RegionKind::Speech}};
  const auto speech = vx_jobs::review::speech_regions(regions);
  ASSERT_EQ(speech.size(), 2u);
  EXPECT_EQ(&speech[0].get(), &regions[1]);
  EXPECT_EQ(&speech[1].get(), &regions[3]);

  const std::vector<vx_core::schema::plan::Keep> keeps = {{SampleTime{5}, SampleTime{9}, 1, 2},
                                                          {SampleTime{20}, SampleTime{25}, 3, 4}};
  EXPECT_EQ(vx_jobs::review::keep_pairs(keeps),
            (std::vector<std::pair<std::int64_t, std::int64_t>>{{5, 9}, {20, 25}}));

  const float samples[] = {1.0f, -2.0f};
  EXPECT_EQ(vx_jobs::review::samples_to_bytes(samples),
            std::string("\x00\x00\x80\x3F\x00\x00\x00\xC0", 8));
  EXPECT_TRUE(vx_jobs::review::samples_to_bytes({}).empty());
}

}  // namespace review_session_test
