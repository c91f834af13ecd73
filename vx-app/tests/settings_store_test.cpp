// The settings and new-video defaults through the job store's settings
// table.

#include <gtest/gtest.h>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_app/db.hpp"
#include "vx_app/settings/settings_json.hpp"
#include "vx_app/settings/settings_store.hpp"

namespace settings_store_test {

using namespace vx_app::settings;

TEST(SettingsStore, LoadSaveAndNewVideoDefaults) {
  recs::TempDir dir;
  auto db = vx_app::db::Db::open(dir.path() / "vantrel.sqlite");
  ASSERT_TRUE(db);

  // Nothing stored: the new record; its pause cap reaches the plan.
  auto loaded = load(*db);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, Settings{});
  EXPECT_EQ(pause_ms_or_default(loaded), 20u);
  EXPECT_EQ(pause_ms_or_default(std::unexpected(vx_app::AppError::message("x"))), 120u);

  Settings s;
  s.pacing = {PacingPreset::Custom, 30};
  EXPECT_EQ(save(*db, s).error().text(),
            "custom pause cap must be 40\xE2\x80\x93"
            "2000 ms");
  s.pacing.custom_ms = 90;
  s.caption_style_new = "bold";
  ASSERT_TRUE(save(*db, s));
  EXPECT_EQ(*load(*db), s);
  EXPECT_EQ(**db->setting("settings"), *stored_text(s));

  // No row: made from the default settings, with the new-video style.
  auto fresh = new_video_defaults(*db, {});
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->caption_style, "bold");
  EXPECT_FALSE(*db->setting("new_video_defaults"));

  // An old row is brought forward once and written back.
  ASSERT_TRUE(db->set_setting("new_video_defaults", R"({"music_level_db":-20})"));
  auto old = new_video_defaults(*db, {});
  ASSERT_TRUE(old);
  EXPECT_EQ(old->music_level_db, -1);
  EXPECT_EQ(**db->setting("new_video_defaults"), options_text(*old));
  EXPECT_EQ(new_video_defaults(*db, {}), old);

  ASSERT_TRUE(db->set_setting("new_video_defaults", R"({"aspect":"2:1"})"));
  EXPECT_EQ(new_video_defaults(*db, {}).error().text(),
            "New video defaults: unknown variant `2:1`, expected one of `9:16`, `4:5`, `1:1`, "
            "`4:3`");
}

}  // namespace settings_store_test
