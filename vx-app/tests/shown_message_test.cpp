// The error a job row shows: the stored text turned into the sentence the
// user reads, in the row's JSON form that every job event carries.

#include <gtest/gtest.h>

#include "vx_app/db.hpp"

namespace shown_message_test {

std::string shown(std::string stored) {
  vx_app::db::JobRow row;
  row.error = std::move(stored);
  const auto value = vx_app::db::to_value(row);
  const auto* error = value.find("error");
  return error && error->is_string() ? error->as_string() : "(none)";
}

TEST(ShownMessage, StoredErrorsReachTheUserInPlainWords) {
  struct Case {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"[export] /home/ann/out/talk.mp4: ffmpeg exited with status 1",
       "The export couldn't be made. Try again; if it keeps happening, the details are in the "
       "log."},
      {"[preview] stderr: Conversion failed",
       "The edited preview couldn't be made. Try again; if it keeps happening, the details are in "
       "the log."},
      {"[probing] ffprobe exited with status 1",
       "Something went wrong while working on this video. Try again; if it keeps happening, the "
       "details are in the log."},
      {"[planning] /tmp/vantrel-cache/jobs/ab12/acoustic/rms.vxf: reading cache: No such file or "
       "directory",
       "This video's analysis was missing, so it's being analyzed again. This is free, and your "
       "edits are kept."},
      {"[planning] /tmp/vantrel-cache/jobs/ab12/plan/k.json: ",
       "Morvane couldn't use one of its own files. The details are in the log."},
      {"[probing] /home/ann/Videos/talk.mov: no video or audio stream",
       "[probing] talk.mov: no video or audio stream"},
      {"Its long video was removed.", "Its long video was removed."},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.stored), c.shown) << c.stored;
}

}  // namespace shown_message_test
