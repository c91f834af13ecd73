// The application's rows of the job-folder loaders follow their policies
// like the job modules' rows.

#include "../../vx-jobs/tests/loader_walk.hpp"
#include "support.hpp"
#include "vx_app/loaders.hpp"

namespace app_loaders_test {

TEST(AppLoaders, EveryRowFollowsItsPolicy) {
  vx_app::testing::TempDir dir;
  EXPECT_EQ(loader_walk::walk_table(vx_app::loaders::table(), dir.path()), 4u);
}

}  // namespace app_loaders_test
