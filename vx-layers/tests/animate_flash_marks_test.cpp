// Which animations can flash or are drawn by the application, read against
// a small catalogue of our own, from records and from a job's saved files.

#include <gtest/gtest.h>

#include "support.hpp"
#include "vx_animate/preset.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_layers/animate.hpp"
#include "vx_layers/animate_flash.hpp"
#include "vx_jobs/layers.hpp"

namespace animate_flash_marks_test {

using namespace vx_jobs::animate;
using vx_animate::Animation;
using vx_animate::Slot;

vx_animate::Catalog catalog() {
  vx_animate::Catalog c;
  auto preset = [&](std::string id, bool flash, bool high_motion, bool text_only) {
    vx_animate::Preset p;
    p.id = std::move(id);
    p.flash = flash;
    p.high_motion = high_motion;
    p.text_only = text_only;
    c.presets.push_back(std::move(p));
  };
  preset("strobe", true, false, false);
  preset("whirl", false, true, false);
  preset("fade", false, false, false);
  preset("typewriter", false, false, true);
  return c;
}

Animation with(std::string in, std::string loop = "") {
  Animation a;
  a.in = Slot{std::move(in)};
  if (!loop.empty()) a.loop = Slot{std::move(loop)};
  return a;
}

TEST(AnimateMarks, SlotsAreReadAgainstTheCatalogue) {
  const auto cat = catalog();
  const struct {
    Animation animation;
    bool flashes;
    bool drawn;
  } cases[] = {
      {with("strobe"), true, false},
      {with("fade", "whirl"), true, false},
      {with("fade"), false, false},
      {with("typewriter"), false, true},
      // Aliases and unknown ids are not looked up: they count as unmarked.
      {with("Strobe", "unknown"), false, false},
      {Animation{}, false, false},
  };
  for (const auto& c : cases) {
    vx_jobs::layers::Layers doc;
    doc.layers.emplace_back();
    doc.layers[0].items.emplace_back();
    doc.layers[0].items[0].animation = c.animation;
    MainEdits main;
    main.clips.push_back({0, 48000, c.animation, false});
    EXPECT_EQ(may_flash(main, {}, cat), c.flashes) << "main clip";
    EXPECT_EQ(may_flash({}, doc, cat), c.flashes) << "layer item";
    EXPECT_EQ(drawn_by_app(c.animation, cat), c.drawn);
  }
  // The built-in catalogue holds no such id.
  EXPECT_FALSE(drawn_by_app(with("no such preset")));
}

class AnimateMarksOfJob : public support::TempDir {};

TEST_F(AnimateMarksOfJob, TheSavedDocumentsAreRead) {
  vx_jobs::analyze::Analysis job{{}, {}, vx_jobs::cache::JobDir::at(dir_), {}, {}};
  const auto review = job.dir.user_stage("review");
  const auto cat = catalog();
  // Nothing saved yet reads as empty documents.
  EXPECT_FALSE(may_flash(job, cat));
  EXPECT_FALSE(may_flash(job));
  vx_jobs::layers::Layers doc;
  doc.layers.emplace_back();
  doc.layers[0].items.emplace_back();
  doc.layers[0].items[0].animation = with("fade");
  ASSERT_TRUE(vx_jobs::layers::save(review, doc));
  EXPECT_FALSE(may_flash(job, cat));
  MainEdits main;
  main.clips.push_back({0, 48000, with("fade", "strobe"), false});
  ASSERT_TRUE(save(review, main));
  EXPECT_TRUE(may_flash(job, cat));
}

}  // namespace animate_flash_marks_test
