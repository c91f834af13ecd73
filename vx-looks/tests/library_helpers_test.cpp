// The caption word bank's words and entries, and the flat sample layouts of
// layer peaks and match-cut streams.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "vx_captions/caption_bank.hpp"
#include "vx_looks/layer_proxy.hpp"
#include "vx_sound/match_cut.hpp"

namespace library_helpers_test {

using namespace vx_jobs::caption_bank;
using Words = std::vector<std::string>;

TEST(CaptionBankWords, BankWords) {
  const struct {
    const char* text;
    Words want;
  } cases[] = {
      {"Don't!", {"don't"}},
      {" - ", {}},
      {"ÉCOLE «Straße»  42nd", {"école", "straße", "42nd"}},
      {"(Привет) мир...", {"привет", "мир"}},
      {"a\u00a0b", {"a", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(bank_words(c.text), c.want) << c.text;
  EXPECT_EQ(normalize("  Hello,   WORLD! "), "hello world");
}

TEST(CaptionBankWords, Entries) {
  std::vector<Entry> entries{{"gonna", "going to"}, {"...", "x"}, {"gonna", "gon'"}, {"vx", "VX"}};
  const auto words = entry_words(entries);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0], (std::pair<Words, const Entry*>{{"gonna"}, &entries[0]}));
  EXPECT_EQ(words[2].second, &entries[3]);
  drop_heard(entries, "gonna");
  EXPECT_EQ(entries, (std::vector<Entry>{{"...", "x"}, {"vx", "VX"}}));
  const std::vector<std::string> texts{"Hi,", "--", "there"};
  EXPECT_EQ(caption_words(texts), (std::vector<Words>{{"hi"}, {}, {"there"}}));
}

TEST(SampleLayouts, PeaksAndStereoStreams) {
  const std::vector<std::array<float, 2>> pairs{{-0.5f, 0.5f}, {-0.25f, 1.0f}};
  EXPECT_EQ(vx_jobs::layer_proxy::flatten_peaks(pairs),
            (std::vector<float>{-0.5f, 0.5f, -0.25f, 1.0f}));
  EXPECT_TRUE(vx_jobs::layer_proxy::flatten_peaks({}).empty());
  const std::vector<std::uint32_t> words{1, 2, 3}, head{9}, tail{7, 8};
  using vx_jobs::match_cut::stereo_stream;
  EXPECT_EQ(stereo_stream(std::nullopt, words, std::nullopt),
            (std::vector<std::uint32_t>{1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(stereo_stream(head, words, tail),
            (std::vector<std::uint32_t>{9, 1, 1, 2, 2, 3, 3, 7, 8}));
}

}  // namespace library_helpers_test
