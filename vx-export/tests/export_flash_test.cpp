// The flash step of a rendered social video on its own: no file, no check;
// a check that cannot run is one warning saying so.

#include <gtest/gtest.h>

#include "support.hpp"
#include "vx_export/export_flash.hpp"

namespace export_flash_test {

namespace ex = vx_jobs::export_;

class ExportFlash : public support::TempDir {};

TEST_F(ExportFlash, ACheckThatCannotRunIsAWarning) {
  const vx_media::sidecar::Sidecar absent(dir_ / "no-ffmpeg", dir_ / "no-ffprobe");
  ex::FlashInputs in{&absent, 1080, 1920, *vx_core::time::FrameRate::from_parts(30, 1), nullptr};
  ex::ExportOutcome made{ex::ExportKind::Social, true, dir_ / "Talk.mp4", "made", {}, {}};
  EXPECT_EQ(ex::flash_warnings(made, in),
            std::vector<std::string>{"The flash check couldn't run (checking for flashes: No such "
                                     "file or directory (os error 2))."});
  // Only a file that was written is checked.
  made.path.reset();
  EXPECT_TRUE(ex::flash_warnings(made, in).empty());
  EXPECT_TRUE(
      ex::flash_warnings(ex::ExportOutcome::failed(ex::ExportKind::Social, "no"), in).empty());
}

}  // namespace export_flash_test
