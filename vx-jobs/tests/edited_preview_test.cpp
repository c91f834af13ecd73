// The description kept beside a finished edited preview.

#include <gtest/gtest.h>

#include "record_support.hpp"
#include "vx_jobs/edited_preview_json.hpp"

namespace edited_preview_test {

using namespace vx_jobs::edited_preview;
namespace fs = std::filesystem;

TEST(EditedPreview, MadeRecords) {
  struct Case {
    std::string_view text;
    std::string outcome;
  };
  const Case cases[] = {
      {R"({"base":"k","transitions":[]})", "ok"},
      {R"({"base":"k","transitions":[],"segments":["s1"],"note":1})", "ok"},
      {R"(["k",[]])", "ok"},
      {R"({"base":"k"})", "missing field `transitions`"},
      {R"([])", "invalid length 0, expected struct Made with 3 elements"},
      {R"({"base":"k","transitions":[],"segments":null})",
       "invalid type: null, expected a sequence"},
  };
  for (const auto& c : cases) EXPECT_EQ(recs::err<Made>(c.text), c.outcome) << c.text;
}

TEST(EditedPreview, StoredBesideTheVideo) {
  recs::TempDir dir;
  const fs::path video = dir.path() / "preview-1.mp4";
  vx_render::transitions::Transition t;
  t.join = 2;
  t.frames_a = 6;
  t.frames_b = 6;
  const Made made{"base-key", {t}, {}};
  ASSERT_TRUE(save_made(video, made));
  EXPECT_FALSE(load_made(video));  // no video: not reused
  recs::write_file(video, "mp4");
  EXPECT_EQ(load_made(video), made);
  const std::string text = recs::read_file(dir.path() / "preview-1.json");
  EXPECT_EQ(text.find("segments"), std::string::npos) << text;
  EXPECT_EQ(text.rfind(R"({"base":"base-key","transitions":[)", 0), 0u) << text;

  ASSERT_TRUE(save_made(video, {"base-key", {}, {"seg-a", "seg-b"}}));
  EXPECT_EQ(load_made(video)->segments, (std::vector<std::string>{"seg-a", "seg-b"}));
  recs::write_file(dir.path() / "preview-1.json", R"({"base":"base-key"})");
  EXPECT_FALSE(load_made(video));
}

}  // namespace edited_preview_test
