// What editor timelines and drafts take from an export as files of their
// own, over a real job folder.

#include <gtest/gtest.h>

#include <fstream>

#include "record_support.hpp"
#include "vx_export/export_editor_entries.hpp"
#include "vx_layers/layer_pictures.hpp"

namespace export_editor_entries_test {

namespace fs = std::filesystem;
namespace ly = vx_jobs::layers;
namespace ex = vx_jobs::export_;
using vx_jobs::compound::Group;

ly::Item comment(std::string said) {
  ly::Item item;
  item.kind = ly::ItemKind::Text;
  item.text = ly::Text{std::move(said), R"(zad1:{"comment":{"name":"ann"}})", "#ffffff"};
  item.transform = {540, 400, 864, 192, 0, 1, {}};
  return item;
}

TEST(ExportEditorEntries, PlainPicturesGoBottomGroupFirstAndOnlyWhenDrawn) {
  recs::TempDir dir;
  const vx_jobs::analyze::Analysis job{{}, {}, vx_jobs::cache::JobDir::at(dir.path()), {}, {}};
  fs::create_directories(dir.path() / "review" / "layer_png");
  auto drawn = [&](const ly::Item& item) {
    const fs::path png = ly::png_path(job, ly::png_key(item));
    std::ofstream(png) << "png";
    return png;
  };
  const ly::Item top = comment("on top"), low = comment("low"), undrawn = comment("no picture");
  ly::Item masked = comment("masked");
  masked.mask = vx_render::masks::Mask{};
  ly::Item image = comment("a photo");
  image.kind = ly::ItemKind::Image;
  const fs::path top_png = drawn(top), low_png = drawn(low);
  drawn(masked);
  drawn(image);

  const std::vector<ly::ExportItem> items{
      {Group::OnTop, 0, 1, {}, top},
      {Group::UnderStyle, 1, 2, {}, low},
      {Group::UnderStyle, 0, 2, {}, image},
      {Group::UnderCaptions, 0, 3, {}, undrawn},
      {Group::UnderCaptions, 1, 3, {}, masked},
  };
  EXPECT_EQ(ex::plain_picture_files(job, items), (std::vector<fs::path>{low_png, top_png}));
  EXPECT_EQ(ex::editor_picture_path(job, top), top_png);
  EXPECT_FALSE(ex::editor_picture_path(job, masked));
  EXPECT_TRUE(ex::plain_picture_files(job, {}).empty());
}

TEST(ExportEditorEntries, ClipEntriesPairPicturesWithTheirCopiesWhileBothLast) {
  const std::vector<ex::PictureFile> pictures{
      {"merged 1", "/work/a.mov"}, {"merged 2", "/work/b.mov"}, {"merged 3", "/work/c.mov"}};
  const std::vector<fs::path> copies{"/out/merged 1.mov", "/out/merged 2.mov"};
  vx_nle::TimelineOverlay shared{"", "", 900, 0.5, 0.25, -0.5, 1080, 1920};
  const auto entries = ex::editor_clip_entries(pictures, copies, shared);
  ASSERT_EQ(entries.size(), 2u);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].path, copies[i].string());
    EXPECT_EQ(entries[i].name, pictures[i].name);
    EXPECT_EQ(entries[i].frames, 900);
    EXPECT_EQ(entries[i].scale, 0.5);
    EXPECT_EQ(entries[i].x, 0.25);
    EXPECT_EQ(entries[i].y, -0.5);
    EXPECT_EQ(entries[i].width, 1080u);
    EXPECT_EQ(entries[i].height, 1920u);
  }
  EXPECT_TRUE(ex::editor_clip_entries(pictures, {}, shared).empty());
}

TEST(ExportEditorEntries, TheJoinsOfTheTransitionsInOrder) {
  std::vector<vx_render::transitions::Transition> joins(3);
  joins[0].join = 4;
  joins[1].join = 0;
  joins[2].join = 9;
  EXPECT_EQ(ex::first_values(joins), (std::vector<std::uint64_t>{4, 0, 9}));
  EXPECT_TRUE(ex::first_values({}).empty());
}

}  // namespace export_editor_entries_test
