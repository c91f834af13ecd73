// Tone-mapping tables: the built-in curves, the private cache folder, tables
// checked before use, and the measured table with a stand-in for the
// platform tool.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "media_fixture.hpp"
#include "vx_render/tone_grab.hpp"
#include "vx_render/tonemap.hpp"

namespace tonemap_test {

namespace tm = vx_render::tonemap;
namespace tg = vx_render::tone_grab;
namespace mt = vx_media::testing;
namespace fs = std::filesystem;

std::string six(double v) {
  return fmt::format("{:.6f}", v);
}

TEST(ToneCurves, ReferencePoints) {
  for (bool pq : {false, true}) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(six(tm::map_pixel(pq, {1, 1, 1})[c]), "1.000000") << pq;
      EXPECT_EQ(six(tm::map_pixel(pq, {0, 0, 0})[c]), "0.000000") << pq;
      EXPECT_EQ(six(tm::map_pixel(pq, {1, 0, 0})[c]), c == 0 ? "1.000000" : "0.000000") << pq;
    }
    EXPECT_EQ(tm::map_pixel(pq, {1.5, -0.2, 0.5}), tm::map_pixel(pq, {1, 0, 0.5})) << pq;
  }
  EXPECT_EQ(six(tm::map_pixel(false, {0.75, 0.75, 0.75})[1]), "0.958236");
  EXPECT_EQ(six(tm::from_sdr(false, {1, 1, 1})[0]), "0.749877");
  EXPECT_EQ(six(tm::from_sdr(true, {1, 1, 1})[2]), "0.580689");
  EXPECT_EQ(six(tm::from_sdr(true, {0, 0, 0})[0]), "0.000001");
  EXPECT_EQ(tm::from_sdr(false, {0, 0, 0})[0], 0.0);
}

TEST(ToneCurves, HdrSignalEncoders) {
  const tm::HlgConstants hlg;
  const tm::PqConstants pq;
  const auto h = tm::hlg_encode3({0.0, 1.0 / 12, 1.0, -0.5}, {0, 1, 2}, 1.0, hlg);
  EXPECT_EQ(h[0], 0.0);
  EXPECT_NEAR(h[1], 0.5, 1e-12);
  EXPECT_NEAR(h[2], 1.0, 1e-3);
  EXPECT_EQ(tm::hlg_encode3({0.0, 1.0 / 12, 1.0, -0.5}, {3, 3, 1}, 1.0, hlg)[0], 0.0);
  // The gain scales the light before the curve.
  EXPECT_NEAR(tm::hlg_encode3({0.5}, {0, 0, 0}, 2.0, hlg)[0], h[2], 1e-12);

  const auto p = tm::pq_encode3({0.0, 10000.0, 203.0, -1.0}, {0, 1, 2}, pq);
  EXPECT_NEAR(p[0], 7.3e-7, 0.1e-7);
  EXPECT_NEAR(p[1], 1.0, 1e-12);
  EXPECT_NEAR(p[2], 0.58, 0.005);
  EXPECT_EQ(tm::pq_encode3({0.0, 10000.0, 203.0, -1.0}, {3, 3, 3}, pq)[0], p[0]);
}

TEST(ToneTables, WrittenPrivatelyAndCheckedBeforeUse) {
  mt::TempDir dir;
  auto folder = tm::lut_folder(dir.path());
  ASSERT_TRUE(folder) << folder.error().message();
  struct stat st {};
  ASSERT_EQ(::lstat(folder->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A table under the right name that is damaged, or a link planted there,
  // is replaced by a fresh table and nothing is written through the link.
  mt::write_file(*folder / "hlg_to_bt709_v2_65.cube", "");
  mt::write_file(dir / "victim", "keep me");
  fs::create_symlink(dir / "victim", *folder / "pq_to_bt709_v2_65.cube");
  for (bool pq : {false, true}) {
    auto lut = tm::curve_lut(pq, *folder);
    ASSERT_TRUE(lut) << lut.error().message();
    EXPECT_TRUE(tm::cube_usable(*lut, 65));
    const std::string text = mt::read_file(*lut);
    EXPECT_EQ(text.substr(0, text.find('\n')), pq ? "TITLE \"Vantrel pq to BT.709 SDR v3\""
                                                  : "TITLE \"Vantrel hlg to BT.709 SDR v3\"");
    const auto second = text.find('\n', text.find('\n', text.find('\n') + 1) + 1) + 1;
    EXPECT_EQ(text.substr(second, 26),
              pq ? "0.015275 0.000000 0.000000" : "0.019373 0.000000 0.000000");
    EXPECT_EQ(tm::cube_rows(text).size(), 274625u);
  }
  EXPECT_EQ(mt::read_file(dir / "victim"), "keep me");
  EXPECT_FALSE(fs::is_symlink(*folder / "pq_to_bt709_v2_65.cube"));
  auto back = tm::ensure_from_sdr_lut(false, *folder);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->filename(), "bt709_to_hlg_v3_65.cube");

  // A folder others may write to, or a link in the folder's place, is refused.
  mt::TempDir open;
  const auto name = fs::path(folder->filename());
  fs::create_directory(open / name.string());
  ::chmod((open / name.string()).c_str(), 0777);
  EXPECT_FALSE(tm::lut_folder(open.path()));
  mt::TempDir linked;
  fs::create_directory_symlink(*folder, linked / name.string());
  EXPECT_FALSE(tm::lut_folder(linked.path()));
}

TEST(ToneTables, FilterTextsAndTags) {
  vx_core::schema::media::VideoInfo v;
  EXPECT_EQ(tm::sdr_tags(v),
            (std::vector<std::string>{"-color_primaries", "bt709", "-color_trc", "bt709",
                                      "-colorspace", "bt709", "-color_range", "tv"}));
  v.color.range = "pc";
  EXPECT_NE(tm::sdr_rgb_filter(v, "/l/x.cube").find("in_range=full"), std::string::npos);
  v.color.range = "tv";
  EXPECT_EQ(tm::sdr_filter(v, "/l/x.cube"),
            "scale=in_color_matrix=bt2020:in_range=limited:out_range=full,format=gbrpf32le,"
            "lut3d=file='/l/x.cube':interp=tetrahedral,scale=out_color_matrix=bt709:out_range="
            "limited,format=yuv420p,setparams=color_primaries=bt709:color_trc=bt709:colorspace="
            "bt709:range=tv");
}

// A stand-in for the platform tool: writes an identity table of `rows` rows
// after `delay` seconds, or fails with a message.
fs::path fake_tool(const mt::TempDir& dir, const std::string& name, int rows, int delay) {
  return mt::write_script(
      dir / name,
      fmt::format(
          "[ \"$1\" = lut ] || {{ echo 'usage: tonegrab lut' >&2; exit 1; }}\n"
          "touch \"$5.started\"\n"
          "sleep {}\n"
          "[ {} -gt 0 ] || {{ echo 'lut: no frames' >&2; exit 1; }}\n"
          "awk 'BEGIN {{ print \"LUT_3D_SIZE 33\"; print \"DOMAIN_MIN 0 0 0\"; "
          "n = 0; for (b = 0; b < 33; b++) for (g = 0; g < 33; g++) for (r = 0; r < 33; "
          "r++) if (n++ < {}) printf \"%.6f %.6f %.6f\\n\", r/32, g/32, b/32 }}' > \"$5\"\n",
          delay, rows, rows));
}

TEST(ToneGrab, MeasuresOnceAndRefusesImplausibleTables) {
  mt::TempDir dir;
  auto folder = tm::lut_folder(dir.path());
  ASSERT_TRUE(folder);
  const auto tools = mt::system_tools();
  tg::Measurer m{fake_tool(dir, "good", 35937, 0), *folder, &tools, std::chrono::seconds(60),
                 nullptr};
  EXPECT_EQ(tg::ensure_lut(true, m).error(), "only HLG is measured");
  auto lut = tg::ensure_lut(false, m);
  ASSERT_TRUE(lut) << lut.error();
  EXPECT_EQ(lut->filename().string().rfind("apple_hlg_to_bt709_a1_33_", 0), 0u);
  EXPECT_TRUE(tg::check_measured(*lut));
  for (const auto& e : fs::directory_iterator(*folder))
    EXPECT_EQ(e.path().filename().string().find("measure-"), std::string::npos);

  // A damaged cached table is measured again, not trusted.
  mt::write_file(*lut, "LUT_3D_SIZE 33\n");
  m.tool = fake_tool(dir, "short", 35936, 0);
  auto again = tg::ensure_lut(false, m);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(),
            "the measured LUT looks wrong (35936 rows, black Some([0.0, 0.0, 0.0]), white "
            "Some([0.96875, 1.0, 1.0]))");
  m.tool = fake_tool(dir, "broken", 0, 0);
  EXPECT_EQ(tg::ensure_lut(false, m).error(), "the Tonegrab helper: lut: no frames");
  mt::write_file(dir / "empty.cube", "TITLE \"x\"\n");
  EXPECT_EQ(tg::check_measured(dir / "empty.cube").error(),
            "the measured LUT looks wrong (0 rows, black None, white None)");
}

TEST(ToneGrab, AToolThatHangsIsStoppedByItsLimitOrACancel) {
  mt::TempDir dir;
  auto folder = tm::lut_folder(dir.path());
  ASSERT_TRUE(folder);
  const auto tools = mt::system_tools();
  tg::Measurer m{fake_tool(dir, "slow", 35937, 60), *folder, &tools, std::chrono::seconds(1),
                 nullptr};
  auto t0 = std::chrono::steady_clock::now();
  auto late = tg::ensure_lut(false, m);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), "the Tonegrab helper: no answer within 1 s");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(50));

  vx_media::sidecar::CancelToken cancel;
  m.limit = std::chrono::seconds(120);
  m.cancel = &cancel;
  // Cancelled once the tool runs, so the stop reaches the tool and not the
  // grid's ffmpeg run.
  std::jthread stopper([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      for (const auto& e : fs::recursive_directory_iterator(*folder))
        if (e.path().extension() == ".started") {
          cancel.cancel();
          return;
        }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  t0 = std::chrono::steady_clock::now();
  auto stopped = tg::ensure_lut(false, m);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), "the Tonegrab helper: cancelled");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(50));
}

}  // namespace tonemap_test
