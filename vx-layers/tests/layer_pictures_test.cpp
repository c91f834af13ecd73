// The cached pictures of layer items: which text boxes are comments, and
// which comments the export can take as plain still pictures.

#include <gtest/gtest.h>

#include <fstream>

#include "record_support.hpp"
#include "vx_layers/layer_pictures.hpp"

namespace layer_pictures_test {

namespace fs = std::filesystem;
namespace ly = vx_jobs::layers;

ly::Item text_item(std::string style) {
  ly::Item item;
  item.kind = ly::ItemKind::Text;
  item.text = ly::Text{"Nice point!", std::move(style), "#ffffff"};
  item.transform.w = 863.6;
  item.transform.h = 191.5;
  return item;
}

TEST(LayerPictures, CommentBoxes) {
  const std::pair<std::string, bool> styles[] = {
      {R"(zad1:{"comment":{"name":"ann"}})", true},
      {R"(zad1:{"comment":false})", true},
      {R"(zad1:{"comment":null})", false},
      {"zad1:", false},
      {R"(zad1:[{"comment":1}])", false},
      {"zad1:7", false},
      {R"(zad1:{"comment":)", false},
      {R"(zad2:{"comment":1})", false},
      {R"({"comment":1})", false},
  };
  for (const auto& [style, want] : styles)
    EXPECT_EQ(ly::is_comment(text_item(style)), want) << style;
  auto image = text_item(R"(zad1:{"comment":1})");
  image.kind = ly::ItemKind::Image;
  EXPECT_FALSE(ly::is_comment(image));
  image.kind = ly::ItemKind::Text;
  image.text.reset();
  EXPECT_FALSE(ly::is_comment(image));
}

TEST(LayerPictures, StillCommentsGiveTheirCachedPicture) {
  recs::TempDir dir;
  const vx_jobs::analyze::Analysis job{{}, {}, vx_jobs::cache::JobDir::at(dir.path()), {}, {}};
  const ly::Item base = text_item(R"(zad1:{"comment":{"name":"ann"}})");
  const std::string key = ly::png_key(base);
  EXPECT_EQ(key.size(), 20u);
  EXPECT_EQ(ly::png_path(job, key), dir.path() / "review" / "layer_png" / (key + ".png"));
  // The size counts in whole pixels.
  ly::Item nudged = base;
  nudged.transform.w = 864.4;
  EXPECT_EQ(ly::png_key(nudged), key);
  nudged.transform.w = 865;
  EXPECT_NE(ly::png_key(nudged), key);

  EXPECT_FALSE(ly::comment_png(job, base));  // no picture yet
  fs::create_directories(dir.path() / "review" / "layer_png");
  std::ofstream(ly::png_path(job, key)) << "png";
  EXPECT_EQ(ly::comment_png(job, base), ly::png_path(job, key));

  auto with_keys = [&](std::string name, bool keys) {
    ly::Item item = base;
    vx_animate::keyframes::Track track;
    if (keys) track.keys.push_back({});
    item.keyframes.emplace(std::move(name), track);
    return item;
  };
  for (std::string still : {"x", "y", "scale", "volume", "opacity", "rotation"})
    EXPECT_TRUE(ly::comment_png(job, with_keys(still, true))) << still;
  EXPECT_FALSE(ly::comment_png(job, with_keys("blur", true)));
  EXPECT_FALSE(ly::comment_png(job, with_keys("Scale", true)));
  EXPECT_TRUE(ly::comment_png(job, with_keys("blur", false)));

  ly::Item graded = base;
  graded.color = vx_color::Params{};
  graded.color->protect_skin = false;
  EXPECT_TRUE(ly::comment_png(job, graded));
  graded.color->exposure = 0.1;
  EXPECT_FALSE(ly::comment_png(job, graded));
  ly::Item masked = base;
  masked.mask = vx_render::masks::Mask{};
  EXPECT_FALSE(ly::comment_png(job, masked));

  // A folder where the picture should be is no picture.
  ly::Item other = text_item(R"(zad1:{"comment":2})");
  fs::create_directories(ly::png_path(job, ly::png_key(other)));
  EXPECT_FALSE(ly::comment_png(job, other));
}

}  // namespace layer_pictures_test
