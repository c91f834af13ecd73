// The one-pass list steps: transitions handed to the render, songs whose
// files are gone, clip candidates that collide with taken clips, and keys
// put over a track's keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "record_support.hpp"
#include "vx_looks/clips.hpp"
#include "vx_layers/layers_lists.hpp"
#include "vx_sound/music.hpp"
#include "vx_jobs/transitions.hpp"

namespace list_filters_test {

namespace tr = vx_jobs::transitions;
using Rgb = std::array<std::uint8_t, 3>;

tr::Placed placed(tr::Kind kind, std::optional<std::string> color,
                  std::optional<std::size_t> join) {
  tr::Item item;
  item.kind = kind;
  item.frames_a = 6;
  item.frames_b = 9;
  item.color = std::move(color);
  return {item, join};
}

TEST(ListFilters, TransitionsForTheRender) {
  struct Case {
    tr::Kind kind;
    std::optional<std::string> color;
    Rgb want;
  };
  const Case cases[] = {
      {tr::Kind::Leak, std::nullopt, {255, 168, 80}}, {tr::Kind::Leak, "#102030", {16, 32, 48}},
      {tr::Kind::Leak, "red", {255, 168, 80}},        {tr::Kind::Leak, "#10203g", {255, 168, 80}},
      {tr::Kind::Whip, std::nullopt, {30, 63, 140}},  {tr::Kind::Dip, std::nullopt, {0, 0, 0}},
      {tr::Kind::Tiles, "#FFfF00", {255, 255, 0}},
  };
  for (const auto& c : cases) {
    auto got = tr::placed_to_render({placed(c.kind, c.color, 3)});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].color, c.want) << c.color.value_or("none");
    EXPECT_EQ(got[0].join, 3u);
    EXPECT_EQ(got[0].frames_a, 6u);
    EXPECT_EQ(got[0].frames_b, 9u);
  }

  auto got = tr::placed_to_render({placed(tr::Kind::Whip, std::nullopt, 1),
                                   placed(tr::Kind::Zoom, std::nullopt, std::nullopt),
                                   placed(tr::Kind::Spin, std::nullopt, 0)});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].kind, tr::Kind::Whip);
  EXPECT_EQ(got[1].kind, tr::Kind::Spin);
}

TEST(ListFilters, SongsWhoseFilesAreGone) {
  recs::TempDir dir;
  const auto kept = dir.path() / "kept.mp3";
  recs::write_file(kept, "x");
  std::filesystem::create_directory(dir.path() / "folder.mp3");
  std::vector<vx_jobs::music::Song> songs(3);
  songs[0].file = dir.path() / "deleted.mp3";
  songs[1].file = kept;
  songs[2].file = dir.path() / "folder.mp3";
  auto got = vx_jobs::music::existing_songs(songs);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].file, kept);
}

TEST(ListFilters, CandidatesCollidingWithTakenClips) {
  std::vector<vx_jobs::clips::find::Candidate> candidates(3);
  candidates[0].w0 = 20, candidates[0].w1 = 30;  // shares word 20
  candidates[1].w0 = 21, candidates[1].w1 = 30;
  candidates[2].w0 = 0, candidates[2].w1 = 9;
  const std::pair<std::uint32_t, std::uint32_t> taken[] = {{10, 20}};
  auto got = vx_jobs::clips::find::without_overlaps(candidates, taken);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].w0, 21u);
  EXPECT_EQ(got[1].w0, 0u);
  EXPECT_EQ(vx_jobs::clips::find::without_overlaps(candidates, {}).size(), 3u);
}

TEST(ListFilters, PutKeysReplaceThoseAtTheirPositions) {
  using vx_animate::keyframes::Key;
  const std::vector<Key> track = {{0, 1.0}, {10, 2.0}, {20, 3.0}};
  const Key put[] = {{10, 5.0}};
  EXPECT_EQ(vx_jobs::layers::keys_not_at(track, put), (std::vector<Key>{{0, 1.0}, {20, 3.0}}));
  const Key elsewhere[] = {{15, 5.0}};
  EXPECT_EQ(vx_jobs::layers::keys_not_at(track, elsewhere), track);
}

}  // namespace list_filters_test
