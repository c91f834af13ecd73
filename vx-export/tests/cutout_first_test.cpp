// The cut-out of an edit's first frames for a hook drawn behind the speaker:
// made by a stand-in vision helper in cut-out mode that marks a square as
// the speaker, kept under the key of the first frames and found again; and
// without a helper, the hook's warning.

#include <gtest/gtest.h>

#include <fstream>

#include "analysed_job.hpp"
#include "support.hpp"
#include "vision_stand_in.hpp"
#include "vx_looks/corner/cutout_masks.hpp"
#include "vx_export/export_captions.hpp"
#include "vx_export/export_cutout.hpp"
#include "vx_vision/helper.hpp"

namespace cutout_first_test {

namespace fs = std::filesystem;
namespace cut = vx_jobs::corner::cutout;
namespace ex = vx_jobs::export_;
namespace sc = vx_media::sidecar;

struct HookCutout : ::testing::Test {
  void SetUp() override { plan = job.reviewed_plan(); }
  fs::path helper() { return vision_stand_in::install(job.dir / "helper"); }
  std::size_t runs() {
    std::ifstream in(job.dir / "helper" / "runs");
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }

  analysed_job::Job job{analysed_job::tiny_video()};
  vx_core::schema::plan::EditPlan plan;
  sc::Sidecar tools = support::media_tools();
  const vx_render::video::OutFrame frame{std::nullopt, 180, 320};
};

TEST_F(HookCutout, WithoutAHelperTheHookStaysFlatWithAWarning) {
  ASSERT_FALSE(vx_vision::available());
  std::vector<std::string> warnings;
  EXPECT_FALSE(ex::hook_cutout(tools, job.analysis, plan, 500, frame, 48000, nullptr, warnings));
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "Text Behind Subject: the speaker couldn't be cut out (the Vision helper "
                          "isn't available on this computer), so the hook is in Dynamic Minimal."});
}

TEST_F(HookCutout, TheFirstFramesAreCutOutOnceUpToTheHooksEnd) {
  vx_vision::set_bundled_helper(helper());
  ASSERT_TRUE(vx_vision::available());
  const std::uint32_t rate = plan.source_rate.get();
  const std::int64_t hook_end = rate;  // one second
  const std::uint64_t n = ex::hook_frames(hook_end, plan.fps, rate);
  std::vector<std::string> warnings;
  auto masks = ex::hook_cutout(tools, job.analysis, plan, 500, frame, hook_end, nullptr, warnings);
  ASSERT_TRUE(masks) << (warnings.empty() ? "" : warnings.front());
  EXPECT_TRUE(warnings.empty());
  const std::string key = cut::whole_key(plan, 500, frame) + "-first" + std::to_string(n);
  EXPECT_EQ(*masks, cut::masks_path(cut::cut_folder(job.folder(), key)));
  const auto made = cut::load(job.folder(), key);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->frames, n);
  ASSERT_EQ(made->faces.size(), n);
  EXPECT_EQ(made->faces.front(), (vx_jobs::corner::layer::Face{0.25f, 0.1f, 0.5f, 0.3f}));
  EXPECT_EQ(made->fps,
            (std::pair<std::int64_t, std::int64_t>{plan.fps.get().num(), plan.fps.get().den()}));
  EXPECT_EQ(made->workers, cut::default_workers());
  EXPECT_EQ(cut::masks_size(tools, *masks), (std::pair<std::uint64_t, std::uint64_t>{180, 320}));

  std::uint64_t frames = 0;
  ASSERT_TRUE(
      cut::read_masks(tools, *masks, 0, [&](std::uint64_t, std::span<const std::uint8_t> f) {
        ++frames;
        std::size_t white = 0, misplaced = 0;
        for (std::size_t i = 0; i < f.size(); ++i) {
          const std::size_t x = i % 180, y = i / 180;
          const bool inside = x >= 60 && x < 100 && y >= 25 && y < 65;
          white += f[i] == 255;
          misplaced += inside != (f[i] == 255);
        }
        EXPECT_EQ(white, 1600u);
        EXPECT_EQ(misplaced, 0u);
        return true;
      }));
  EXPECT_EQ(frames, n);
  EXPECT_EQ(runs(), 1u);

  // Found again without running the helper; no work folder is left.
  auto again = ex::hook_cutout(tools, job.analysis, plan, 500, frame, hook_end, nullptr, warnings);
  EXPECT_EQ(again, masks);
  EXPECT_EQ(runs(), 1u);
  for (const auto& e : fs::directory_iterator(job.folder() / "corner"))
    EXPECT_EQ(e.path().filename().string().find(".work-"), std::string::npos);

  // Asking for nothing cuts out one frame; asking for more than the edit
  // cuts out the whole edit.
  const auto one = cut::ensure_first(tools, job.analysis, plan, 500, frame, 0, 1, nullptr, {});
  ASSERT_TRUE(one) << one.error();
  EXPECT_TRUE(one->first.ends_with("-first1"));
  EXPECT_EQ(one->second.frames, 1u);
}

TEST_F(HookCutout, AHelperThatFailsLeavesNoCutAndSaysWhy) {
  const fs::path h = job.dir / "helper" / "vision-helper";
  fs::create_directories(h.parent_path());
  std::ofstream(h) << "#!/bin/sh\nexit 3\n";
  fs::permissions(h, fs::perms::owner_all);
  vx_vision::set_bundled_helper(h);
  auto made = cut::ensure_first(tools, job.analysis, plan, 500, frame, 5, 2, nullptr, {});
  ASSERT_FALSE(made);
  EXPECT_TRUE(made.error().starts_with("visual analysis of ")) << made.error();
  const fs::path corner = job.folder() / "corner";
  if (fs::exists(corner))
    for (const auto& e : fs::directory_iterator(corner))
      ADD_FAILURE() << "left behind: " << e.path();
}

}  // namespace cutout_first_test
