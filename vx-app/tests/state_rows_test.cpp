#include <gtest/gtest.h>

#include "vx_app/state_rows.hpp"
#include "vx_core/json.hpp"

namespace state_rows_test {

using namespace vx_app::rows;
using vx_core::json::Value;
namespace tr = vx_jobs::transitions;

Value parsed(std::string_view text) {
  return *vx_core::json::parse(text);
}

TEST(StateRows, SeamsCapTheirRoomAndMarkAMissingSound) {
  std::vector<tr::JoinEntry> joins(3);
  joins[0] = {0, 100, 90, 110, 45, 45, false, true};
  joins[1] = {1, 200, 190, 210, 12, 30, true, true};
  joins[2] = {2, 300, 290, 310, 5, 5, false, true};
  tr::Item whip{90, 110, tr::Kind::Whip, 6, 6, true, "swoosh", std::nullopt};
  tr::Item flash{190, 210, tr::Kind::Flash, 3, 3, false, std::nullopt, "#FFFFFF"};
  tr::Item later{90, 110, tr::Kind::Dip, 1, 1, false, std::nullopt, std::nullopt};
  std::vector<tr::Placed> placed{{whip, 0}, {flash, 1}, {later, 0}};
  auto rows = seam_rows(joins, placed, [](std::string_view) { return std::optional<bool>(false); });
  EXPECT_EQ(rows.as_array()[0], parsed(R"({"index":0,"at":100,"a_out":90,"b_in":110,
      "max_frames_a":30,"max_frames_b":30,"gap":false,"transition":{"kind":"whip",
      "frames_a":6,"frames_b":6,"sound":true,"sound_id":"swoosh","color":null,
      "sound_missing":true}})"));
  EXPECT_EQ(rows.as_array()[1].find("transition")->find("sound_missing"), nullptr);
  EXPECT_EQ(*rows.as_array()[1].find("gap"), Value(true));
  EXPECT_EQ(*rows.as_array()[2].find("transition"), Value());
  // An unreadable library marks nothing missing.
  auto unread = seam_rows(joins, placed, [](std::string_view) { return std::optional<bool>(); });
  EXPECT_EQ(unread.as_array()[0].find("transition")->find("sound_missing"), nullptr);
}

TEST(StateRows, CorrectionsOfOtherMediaOrUndoneAreLeftOut) {
  vx_jobs::corrections::Correction kept;
  kept.id = "a";
  kept.media_blake3 = "m";
  kept.words = std::array<std::uint32_t, 2>{3, 5};
  kept.start_s = 1.5;
  kept.end_s = 2;
  auto undone = kept;
  undone.id = "b";
  undone.undone = true;
  auto other = kept;
  other.id = "c";
  other.media_blake3 = "n";
  std::vector<vx_jobs::corrections::Correction> log{kept, undone, other};
  EXPECT_EQ(correction_rows(log, "m"),
            parsed(R"([{"id":"a","action":"cut","words":[3,5],"start_s":1.5,"end_s":2.0,
                "tag":null}])"));
}

TEST(StateRows, PausesColoursTilesAndLabels) {
  std::vector<vx_jobs::edits::LongPause> pauses{{std::nullopt, 4, 10, 20, 700}};
  EXPECT_EQ(pause_rows(pauses),
            parsed(R"([{"a_in":10,"a_out":20,"ms":700,"after_word":4,"before_word":null}])"));
  std::vector<std::pair<vx_jobs::color::ClipRange, std::optional<Value>>> clips{
      {{0, 10}, std::nullopt}, {{10, 20}, parsed(R"({"exposure":0.5})")}};
  EXPECT_EQ(colour_rows(clips), parsed(R"([{"kIn":0,"kOut":10,"color":null},
      {"kIn":10,"kOut":20,"color":{"exposure":0.5}}])"));
  std::vector<Tile> tiles{{0, 1, 0}, {2, 4, 7}};
  EXPECT_EQ(thumb_rows(tiles, 250), parsed(R"([{"tier":0,"interval_ms":250,"tile":0},
      {"tier":2,"interval_ms":1000,"tile":7}])"));
  EXPECT_EQ(peak_rows(tiles, 0.5), parsed(R"([{"tier":0,"bin_s":0.5,"tile":0},
      {"tier":2,"bin_s":2.0,"tile":7}])"));
  EXPECT_EQ(reel_label("reel_chip12"), "reel_chip");
  EXPECT_EQ(reel_label("reel_chi"), "reel_scene");
  EXPECT_EQ(explainer_label("explainer_card"), "explainer_card");
  EXPECT_EQ(explainer_label("explainer_card2"), "explainer_slide");
}

}  // namespace state_rows_test
