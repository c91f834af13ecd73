// Grade lookup tables: baking, interpolation, RGBA frames, the .cube text and
// the cache that bakes a grade once per folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "vx_color/lut.hpp"

namespace lut_test {

using vx_color::Params;
using vx_color::Rgb;

Params warm() {
  Params p;
  p.temperature = 30;
  p.exposure = 0.4;
  p.saturation = 20;
  return p;
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Folder {
 public:
  Folder() {
    const char* root = std::getenv("VX_TEST_TMP");
    auto base = std::filesystem::path(root ? root : "/tmp");
    std::filesystem::create_directories(base);
    std::string pattern = (base / "vantrel-lut-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(BakeLut, SmallestTableHoldsTheCorners) {
  for (std::uint32_t n : {0u, 1u, 2u}) {
    auto t = vx_color::bake_lut(Params{}, n);
    ASSERT_EQ(t.size(), 24u) << n;
    for (std::size_t d = 0; d < 8; ++d) {
      EXPECT_EQ(t[d * 3], float(d & 1));
      EXPECT_EQ(t[d * 3 + 1], float((d >> 1) & 1));
      EXPECT_EQ(t[d * 3 + 2], float((d >> 2) & 1));
    }
  }
}

TEST(BakeLut, InterpolatedTableFollowsTheGrade) {
  const std::uint32_t n = 33;
  auto table = vx_color::bake_lut(warm(), n);
  vx_color::Grade grade(warm());
  // On the grid the table is the grade; between points it stays close.
  Rgb on_grid{3.0 / 32, 8.0 / 32, 31.0 / 32};
  Rgb exact = grade.eval(on_grid), got = vx_color::tetrahedral(table, n, on_grid);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], exact[i], 1e-6);
  for (Rgb c : {Rgb{0.13, 0.71, 0.42}, Rgb{0.9, 0.2, 0.55}, Rgb{0.33, 0.33, 0.8}}) {
    Rgb e = grade.eval(c), g = vx_color::tetrahedral(table, n, c);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(g[i], e[i], 0.01);
  }
}

TEST(ApplyRgba, IdentityKeepsBytesAndPartialPixelStays) {
  std::vector<std::uint8_t> all(256 * 4);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 7);
  auto before = all;
  vx_color::apply_rgba(vx_color::bake_lut(Params{}, 33), 33, all);
  EXPECT_EQ(all, before);

  std::vector<std::uint8_t> seven{100, 100, 100, 9, 100, 100, 100};
  vx_color::apply_rgba(vx_color::bake_lut(warm(), 33), 33, seven);
  EXPECT_NE(seven[0], 100);
  EXPECT_EQ(seven[3], 9);
  EXPECT_EQ((std::vector<std::uint8_t>(seven.begin() + 4, seven.end())),
            (std::vector<std::uint8_t>{100, 100, 100}));
}

TEST(WriteCube, TextForm) {
  Folder dir;
  auto path = dir.path() / "deep" / "grade.cube";
  ASSERT_TRUE(vx_color::write_cube(vx_color::bake_lut(Params{}, 2), 2, path));
  EXPECT_EQ(slurp(path),
            "TITLE \"Morvane colour v1\"\nLUT_3D_SIZE 2\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n"
            "0.0000000 0.0000000 0.0000000\n1.0000000 0.0000000 0.0000000\n"
            "0.0000000 1.0000000 0.0000000\n1.0000000 1.0000000 0.0000000\n"
            "0.0000000 0.0000000 1.0000000\n1.0000000 0.0000000 1.0000000\n"
            "0.0000000 1.0000000 1.0000000\n1.0000000 1.0000000 1.0000000\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
  // A folder where the file's folder should be is the I/O error.
  std::ofstream(dir.path() / "blocker") << "x";
  EXPECT_FALSE(vx_color::write_cube({}, 2, dir.path() / "blocker" / "x.cube"));
}

TEST(LutHash, SharedAndSeparateCacheNames) {
  Params base = warm();
  base.skin_hue = 40;
  auto same = [&](auto change) {
    Params p = base;
    change(p);
    return vx_color::lut_hash(p, 65) == vx_color::lut_hash(base, 65);
  };
  EXPECT_EQ(vx_color::lut_hash(base, 65).size(), 64u);
  EXPECT_TRUE(same([](Params& p) { p.auto_applied = true; }));
  EXPECT_TRUE(same([](Params& p) { p.exposure += 4e-7; }));
  EXPECT_TRUE(same([](Params& p) { p.tint = std::nan(""); }));  // clamps to 0
  EXPECT_FALSE(same([](Params& p) { p.exposure += 1e-6; }));
  EXPECT_FALSE(same([](Params& p) { p.color_math_version = 2; }));
  EXPECT_FALSE(same([](Params& p) { p.skin_hue.reset(); }));
  EXPECT_FALSE(same([](Params& p) { p.protect_skin = false; }));
  EXPECT_NE(vx_color::lut_hash(base, 65), vx_color::lut_hash(base, 33));
}

TEST(LutHash, NamesAreTheDigestOfTheGradesText) {
  // Cached tables outlive versions of the application: the names are the
  // SHA-256 of the texts below, worked out apart from this code, e.g.
  // "v1 t30.000000 n0.000000 e0.400000 c0.000000 h0.000000 s0.000000
  // w0.000000 b0.000000 vi0.000000 sa20.000000 hu0.000000 skin:40.000000 n65".
  EXPECT_EQ(vx_color::lut_hash(Params{}, 33),
            "ee34ea5e4ceb148196efd2325d05d9a7285b438ac9efbf63b88594904e6a49fb");
  Params p = warm();
  p.skin_hue = 40;
  EXPECT_EQ(vx_color::lut_hash(p, 65),
            "efb6442daf66c66a991d30676234518b28bc01c23ef1b09fb9184a7ed15f981d");
  p.protect_skin = false;
  EXPECT_EQ(vx_color::lut_hash(p, 9),
            "70d6578915afba0adad1c99f0f488ff71c9d14e607be2962fbb8d71f6b146924");
}

TEST(EnsureCube, BakesOnceAndNeverRewrites) {
  Folder dir;
  auto path = vx_color::ensure_cube(dir.path(), warm(), 9);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, dir.path() / "luts" / (vx_color::lut_hash(warm(), 9) + ".cube"));
  EXPECT_EQ(*path, vx_color::cube_path(dir.path(), warm(), 9));
  EXPECT_NE(slurp(*path).find("LUT_3D_SIZE 9\n"), std::string::npos);
  std::ofstream(*path, std::ios::trunc) << "damaged";
  ASSERT_TRUE(vx_color::ensure_cube(dir.path(), warm(), 9));
  EXPECT_EQ(slurp(*path), "damaged");
}

}  // namespace lut_test
