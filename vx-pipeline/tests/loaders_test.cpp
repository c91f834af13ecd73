// This component's rows of the job-folder loaders: every row's owner gets
// what its policy says from a missing, unreadable, damaged and good file.

#include "vx_pipeline/loaders.hpp"
#include "loader_walk.hpp"
#include "support.hpp"

namespace pipeline_loaders_test {

using Loaders = support::TempDir;

TEST_F(Loaders, EveryRowFollowsItsPolicy) {
  EXPECT_EQ(loader_walk::walk_table(vx_pipeline::loaders::table(), dir_), 2u);
}

}  // namespace pipeline_loaders_test
