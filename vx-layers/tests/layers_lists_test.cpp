// The list steps of the layers edit on a document read from its file and
// saved again: clearing per-clip settings, the tidy after an item goes, the
// merge and solo lookups, keys, the per-clip entry a kept clip takes, and
// the channel layout of a layer video's sound.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "job_files.hpp"
#include "vx_layers/layers_lists.hpp"

namespace layers_lists_test {

namespace ly = vx_jobs::layers;
using job_files::TempDir;
using vx_animate::keyframes::Key;
using vx_animate::keyframes::KeyEase;

ly::Keep keep(std::int64_t a_in, std::int64_t a_out) {
  return ly::Keep{vx_core::time::SampleTime{a_in}, vx_core::time::SampleTime{a_out}, 0, 0};
}

ly::ClipVolume volume(std::int64_t a_in, std::int64_t a_out, double db, bool muted = false) {
  return {a_in, a_out, db, muted};
}

ly::ClipStyle style(std::int64_t a_in, std::int64_t a_out, std::string look) {
  ly::ClipStyle s{a_in, a_out, {}};
  s.style.look = std::move(look);
  return s;
}

std::vector<std::array<std::int64_t, 2>> volume_ranges(const ly::Layers& doc) {
  std::vector<std::array<std::int64_t, 2>> out;
  for (const auto& v : doc.clip_volumes) out.push_back({v.a_in, v.a_out});
  return out;
}

ly::Layer user_row(std::uint64_t id, std::vector<std::uint64_t> items) {
  ly::Layer l;
  l.id = id;
  for (auto i : items) {
    ly::Item it;
    it.id = i;
    l.items.push_back(it);
  }
  return l;
}

using LayersLists = TempDir;

TEST_F(LayersLists, ClearingOverARangeKeepsWhatOnlyTouchesIt) {
  ly::Layers doc;
  doc.clip_volumes = {volume(50, 100, 1), volume(150, 160, 2), volume(50, 150, 3),
                      volume(200, 300, 4), volume(199, 400, 5)};
  ASSERT_TRUE(ly::save(dir_, doc));
  ly::Layers read = ly::load(dir_);
  EXPECT_EQ(ly::clear_clip_volumes(read, 100, 200), 3u);
  ASSERT_TRUE(ly::save(dir_, read));
  EXPECT_EQ(volume_ranges(ly::load(dir_)),
            (std::vector<std::array<std::int64_t, 2>>{{50, 100}, {200, 300}}));

  // An empty range still takes what strictly contains it.
  read.clip_places = {{0, 10, {}}, {5, 10, {}}, {10, 20, {}}};
  EXPECT_EQ(ly::clear_clip_places(read, 5, 5), 1u);
  EXPECT_EQ(read.clip_places.size(), 2u);
  EXPECT_EQ(read.clip_places[0].a_in, 5);
  read.clip_styles = {style(0, 10, "a")};
  EXPECT_EQ(ly::clear_clip_styles(read, 10, 20), 0u);
}

// Deleting item 2 takes its transitions and its place in merged clips; a
// merged clip left without items goes once the plan keeps none of its
// ranges, one of items only goes at once.
TEST_F(LayersLists, TheTidyAfterAnItemGoes) {
  ly::Layers doc;
  doc.layers = {user_row(1, {1, 3}), user_row(2, {4})};
  doc.item_transitions = {{10, 1, 3, {}, 5, 5, std::nullopt},
                          {11, 2, 3, {}, 5, 5, std::nullopt},
                          {12, 1, 4, {}, 5, 5, std::nullopt},
                          {13, 4, 2, {}, 5, 5, std::nullopt}};
  doc.compounds = {{20, "on main", {}, {{0, 100}}, {}, {}, {}},
                   {21, "gone from main", {}, {{500, 600}}, {}, {}, {}},
                   {22, "items", {}, {}, {}, {}, {}},
                   {23, "still has one", {1}, {{900, 1000}}, {}, {}, {}}};
  ASSERT_TRUE(ly::save(dir_, doc));
  ly::Layers read = ly::load(dir_);

  const auto ids = ly::all_item_ids(read.layers);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 3, 4}));
  ly::prune_transitions(read.item_transitions, {ids.begin(), ids.end()});
  const std::vector<ly::Keep> keeps = {keep(0, 50), keep(100, 200), keep(600, 700)};
  const auto gone = ly::dissolved_compounds(read.compounds, keeps);
  EXPECT_EQ(gone, (std::vector<std::uint64_t>{21, 22}));
  ly::drop_compounds(read.compounds, gone);
  ASSERT_TRUE(ly::save(dir_, read));

  const ly::Layers back = ly::load(dir_);
  ASSERT_EQ(back.item_transitions.size(), 2u);
  EXPECT_EQ(back.item_transitions[0].id, 10u);
  EXPECT_EQ(back.item_transitions[1].id, 12u);
  ASSERT_EQ(back.compounds.size(), 2u);
  EXPECT_EQ(back.compounds[0].id, 20u);
  EXPECT_EQ(back.compounds[1].id, 23u);

  const ly::Compound wide{30, "", {}, {{0, 10}, {120, 650}}, {}, {}, {}};
  EXPECT_EQ(ly::keeps_under_clips(wide, keeps, 0, keeps.size()),
            (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(ly::keeps_under_clips(wide, keeps, 1, 2), (std::vector<std::size_t>{1}));
  EXPECT_TRUE(ly::keeps_under_clips(wide, keeps, 2, 1).empty());
}

TEST(LayersListSteps, MergeLookupsAndSoloTracks) {
  const std::vector<ly::Keep> keeps = {keep(0, 100), keep(200, 300), keep(400, 500)};
  const std::array<std::int64_t, 2> chosen[] = {{400, 500}, {0, 100}};
  auto indices = ly::main_clip_indices(chosen, keeps);
  ASSERT_TRUE(indices);
  EXPECT_EQ(*indices, (std::vector<std::size_t>{2, 0}));
  EXPECT_EQ(ly::keep_ranges(*indices, keeps),
            (std::vector<std::array<std::int64_t, 2>>{{400, 500}, {0, 100}}));
  const std::array<std::int64_t, 2> moved[] = {{0, 100}, {200, 299}};
  EXPECT_EQ(ly::main_clip_indices(moved, keeps).error(),
            "That clip isn't on the main track any more.");

  ly::Layers doc;
  doc.layers = {user_row(7, {}), user_row(8, {})};
  doc.layers[1].kind = ly::Kind::Captions;
  doc.layers[0].hidden = true;
  doc.tracks["music"] = {false, true};
  EXPECT_EQ(ly::solo_tracks(doc.layers, "picture"),
            (std::vector<std::string>{"main", "captions", "broll", "style", "layer:7"}));
  const auto sound = ly::solo_tracks(doc.layers, "Picture");
  EXPECT_EQ(sound, (std::vector<std::string>{"main", "sfx", "music", "voiceover", "layer:7"}));
  EXPECT_EQ(ly::tracks_with_flags(std::vector<std::string>{"music", "layer:7", "sfx"}, doc),
            (std::vector<ly::NamedFlags>{
                {"music", false, true}, {"layer:7", true, false}, {"sfx", false, false}}));
}

TEST(LayersListSteps, KeysBeforeASplitAndKeysPutOnAClip) {
  const std::vector<Key> keys = {{0, 0.5, KeyEase::Linear}, {10, 5, KeyEase::Hold}, {20, 1}};
  EXPECT_EQ(ly::keys_before(keys, 10), (std::vector<Key>{{0, 0.5, KeyEase::Linear}}));
  auto clamped = ly::clamped_keys(keys, "x");
  ASSERT_TRUE(clamped);
  EXPECT_EQ(*clamped,
            (std::vector<Key>{{0, 0.5, KeyEase::Linear}, {10, 2, KeyEase::Hold}, {20, 1}}));
  EXPECT_EQ(ly::clamped_keys(keys, "brightness").error(), "brightness can't be keyframed");
  const std::vector<Key> nan = {{0, 1}, {5, std::nan("")}};
  EXPECT_EQ(ly::clamped_keys(nan, "x").error(), "x: not a number");
}

TEST_F(LayersLists, WhichPerClipEntryAKeptClipTakes) {
  ly::Layers doc;
  // Keep 0..100: half at -6 dB. Keep 100..200: a third at -80 dB, muted
  // elsewhere does not reach it. Keep 200..300: less than half covered.
  doc.clip_volumes = {volume(0, 50, -6),     volume(100, 134, -80), volume(134, 166, 20),
                      volume(166, 200, -80), volume(200, 240, -3),  volume(300, 400, 0, true)};
  doc.clip_styles = {style(0, 60, "early"), style(40, 100, "late"), style(100, 200, "")};
  doc.clip_styles[2].style.look.reset();
  ASSERT_TRUE(ly::save(dir_, doc));
  const ly::Layers read = ly::load(dir_);

  EXPECT_EQ(ly::volume_overlaps(read.clip_volumes, 0, 100).size(), 1u);
  EXPECT_EQ(ly::clip_volume_of(read, 0, 100), &read.clip_volumes[0]);
  // Three equal overlaps: the later one, and together they cover the keep.
  EXPECT_EQ(ly::clip_volume_of(read, 100, 200), &read.clip_volumes[3]);
  EXPECT_EQ(ly::clip_volume_of(read, 200, 300), nullptr);
  EXPECT_EQ(ly::clip_volume_of(read, 500, 600), nullptr);

  const std::vector<ly::Keep> keeps = {keep(0, 100), keep(134, 166), keep(200, 300),
                                       keep(300, 400)};
  const auto gains = ly::keep_gains(read, keeps);
  ASSERT_EQ(gains.size(), 4u);
  EXPECT_FLOAT_EQ(gains[0], static_cast<float>(std::pow(10.0, -6.0 / 20)));
  EXPECT_FLOAT_EQ(gains[1], static_cast<float>(std::pow(10.0, 12.0 / 20)));
  EXPECT_FLOAT_EQ(gains[2], 1.0f);
  EXPECT_FLOAT_EQ(gains[3], 0.0f);
  EXPECT_FLOAT_EQ(ly::keep_gains(read, std::vector<ly::Keep>{keep(100, 134)})[0],
                  static_cast<float>(std::pow(10.0, -60.0 / 20)));

  // Two styles overlapping equally: the later decides; a style with no look
  // gives the default.
  EXPECT_EQ(ly::keep_look_names(
                read, std::vector<ly::Keep>{keep(0, 100), keep(100, 200), keep(300, 400)}, "clean"),
            (std::vector<std::string>{"late", "clean", "clean"}));
  EXPECT_EQ(ly::clip_place_of(read, 0, 100), nullptr);
  EXPECT_EQ(ly::clip_keyframes_of(read, 0, 100), nullptr);
}

TEST(LayersListSteps, VolumeKeysOfKeptClipsAndTheMainGain) {
  ly::Layers doc;
  doc.main = {-80, false};
  EXPECT_FLOAT_EQ(ly::main_gain(doc), static_cast<float>(std::pow(10.0, -60.0 / 20)));
  doc.main.muted = true;
  EXPECT_FLOAT_EQ(ly::main_gain(doc), 0.0f);
  doc.clip_keyframes = {{1000, 2000, {{"volume", {{{1500, 0.5}, {1200, 1, KeyEase::Hold}}}}}},
                        {3000, 4000, {{"volume", {}}, {"x", {{{3000, 0.2}}}}}}};
  const std::vector<ly::Keep> keeps = {keep(1000, 2000), keep(3000, 4000), keep(5000, 6000)};
  const auto keys = ly::keep_volume_keys(doc, keeps, 0.5f);
  ASSERT_EQ(keys.size(), 3u);
  ASSERT_TRUE(keys[0]);
  EXPECT_EQ(keys[0]->first.keys, (std::vector<Key>{{200, 1, KeyEase::Hold}, {500, 0.5}}));
  EXPECT_FLOAT_EQ(keys[0]->second, 0.5f);
  EXPECT_FALSE(keys[1]);  // a volume track without keys
  EXPECT_FALSE(keys[2]);
}

TEST(LayersListSteps, ChannelLayoutsForTheMix) {
  struct Case {
    std::vector<float> in;
    std::size_t from, to;
    std::vector<float> want;
  } cases[] = {
      {{0.2f, 0.4f, 1.0f, 0.0f}, 2, 1, {0.3f, 0.5f}},
      {{0.5f, -0.5f}, 1, 2, {0.5f, 0.5f, -0.5f, -0.5f}},
      {{1, 2, 3, 4, 5, 6}, 6, 2, {1, 2}},
      {{1, 2}, 2, 6, {1, 2, 0, 0, 0, 0}},
      {{1, 2, 3}, 2, 2, {1, 2, 3, 0}},
      {{1, 2, 4}, 2, 1, {1.5f, 4}},
      {{}, 2, 1, {}},
  };
  for (const auto& c : cases) {
    const auto got = ly::remap_channels(c.in, c.from, c.to);
    ASSERT_EQ(got.size(), c.want.size()) << c.from << "->" << c.to;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], c.want[i]) << i;
  }
}

}  // namespace layers_lists_test
