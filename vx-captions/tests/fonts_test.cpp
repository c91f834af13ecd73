// The installed font faces through fontconfig, caption font stand-ins and the
// readers of font data.

#include <gtest/gtest.h>

#include <filesystem>

#include "record_support.hpp"
#include "vx_captions/fonts_json.hpp"

namespace fonts_test {

using namespace vx_jobs::fonts;
namespace fs = std::filesystem;

Face face(std::string family, std::string style, std::uint16_t weight, bool italic,
          std::string path) {
  return {std::move(family), std::move(style), weight, italic, std::move(path), 0, true};
}

TEST(Fonts, RepeatedFacesAreDropped) {
  std::vector<Face> faces = {
      face("A", "Bold", 700, false, "/1.ttf"), face("A", "Bold", 700, false, "/2.ttf"),
      face("A", "Bold Italic", 700, true, "/3.ttf"), face("A", "Bold", 700, false, "/4.ttf")};
  drop_repeated_faces(faces);
  ASSERT_EQ(faces.size(), 3u);
  EXPECT_EQ(faces[0].path, "/1.ttf");
  EXPECT_EQ(faces[1].path, "/3.ttf");

  std::vector<Face> list;
  append_faces(list, {face("B", "Regular", 400, false, "/b.ttf")});
  EXPECT_EQ(list.size(), 1u);
  const fs::path folders[] = {"/a", "/b"};
  EXPECT_EQ(walk_start(folders), (std::vector<WalkEntry>{{"/a", 0}, {"/b", 0}}));
}

TEST(Fonts, FaceOrder) {
  std::vector<Face> faces = {face("Arial Black", "Regular", 900, false, "/1.ttf"),
                             face("arial", "Italic", 400, true, "/2.ttf"),
                             face("Arial", "Bold", 700, false, "/3.ttf"),
                             face("arial", "Regular", 400, false, "/4.ttf")};
  std::ranges::stable_sort(faces, font_face_order);
  std::vector<std::string> paths;
  for (const auto& f : faces) paths.push_back(f.path.string());
  EXPECT_EQ(paths, (std::vector<std::string>{"/4.ttf", "/2.ttf", "/3.ttf", "/1.ttf"}));
}

TEST(Fonts, FontDataReaders) {
  // "ttcf", version, 3 faces, and room for two offsets only.
  const std::vector<std::uint8_t> ttc = {'t', 't', 'c', 'f', 0, 1,  0, 0, 0, 0,
                                         0,   3,   0,   0,   0, 40, 0, 0, 1, 0};
  EXPECT_EQ(collection_offsets(ttc, {0, 3}), (std::vector<std::uint32_t>{40, 256}));
  const std::vector<std::uint8_t> name = {0, 'A', 0, 'b', 0x20, 0xAC, 9};
  EXPECT_EQ(utf16_units(name, 2), (std::vector<std::uint16_t>{'A', 'b', 0x20AC}));

  // A table directory with one OS/2 table whose licence flags are checked,
  // alone and as the second face of a collection.
  auto font = [](std::uint8_t fs_type, std::uint8_t at = 0) {
    std::vector<std::uint8_t> b(12 + 16 + 10, 0);
    b[5] = 1;  // one table
    b[12] = 'O', b[13] = 'S', b[14] = '/', b[15] = '2';
    b[23] = static_cast<std::uint8_t>(at + 28);  // its offset in the file
    b[28 + 9] = fs_type;
    return std::string(b.begin(), b.end());
  };
  recs::TempDir dir;
  const struct {
    std::string name;
    std::string bytes;
    std::uint32_t index;
    bool embeddable;
  } files[] = {
      {"installable.ttf", font(0), 0, true},
      {"editable.ttf", font(8), 0, true},
      {"restricted.ttf", font(2), 0, false},
      {"short.ttf", std::string(8, '\0'), 0, false},
      {"pair.ttc", std::string("ttcf\0\1\0\0\0\0\0\2\0\0\0\0\0\0\0\x14", 20) + font(8, 20), 1,
       true},
      {"missing-face.ttc", std::string("ttcf\0\1\0\0\0\0\0\2", 12), 1, false},
  };
  for (const auto& f : files) {
    recs::write_file(dir.path() / f.name, f.bytes);
    EXPECT_EQ(embeddable(dir.path() / f.name, f.index), f.embeddable) << f.name;
  }
  EXPECT_FALSE(embeddable(dir.path() / "none.ttf", 0));
}

TEST(Fonts, FacesWrittenForTheInterface) {
  Face f = face("DejaVu Sans", "Bold", 700, false, "/usr/share/fonts/DejaVuSans-Bold.ttf");
  EXPECT_EQ(recs::tree_text(f),
            R"({"embeddable":true,"family":"DejaVu Sans","index":0,"italic":false,)"
            R"("path":"/usr/share/fonts/DejaVuSans-Bold.ttf","style":"Bold","weight":700})");
  f.path = fs::path(std::string("/fonts/\xff.ttf"));
  auto tree = vx_core::json::to_value(f);
  ASSERT_FALSE(tree);
  EXPECT_EQ(tree.error().message, "path contains invalid UTF-8 characters");
}

// The machine's own fonts, as fontconfig lists them: every face a real file,
// sorted, no repeats.
TEST(Fonts, InstalledFacesAndStandIns) {
  const auto faces = list();
  ASSERT_FALSE(faces.empty());
  for (std::size_t i = 0; i < faces.size(); ++i) {
    EXPECT_TRUE(fs::is_regular_file(faces[i].path)) << faces[i].path;
    if (i == 0) continue;
    EXPECT_FALSE(faces[i - 1].family == faces[i].family && faces[i - 1].style == faces[i].style &&
                 faces[i - 1].weight == faces[i].weight && faces[i - 1].italic == faces[i].italic);
  }
  EXPECT_FALSE(font_folders("/home/x").empty());

  recs::TempDir dir;
  recs::write_file(dir.path() / "Shipped-Bold.ttf", "font");
  EXPECT_EQ(caption_font(dir.path(), "Shipped", "Shipped-Bold.ttf"),
            dir.path() / "Shipped-Bold.ttf");
  auto stand_in = caption_font(dir.path(), "Montserrat", "Montserrat-Bold.ttf");
  ASSERT_TRUE(stand_in);
  EXPECT_TRUE(fs::is_regular_file(*stand_in)) << *stand_in;
}

}  // namespace fonts_test
