#pragma once
// The user's order of the parts of a plan: sample positions in the source,
// one inside each part the user placed, in the wanted output order. Applied
// after every planning run; gaps, seams and output positions follow.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "vx_core/schema/plan.hpp"

namespace vx_jobs::order {

// The old index of each keep in the new output order. A keep the user did not
// place stays right behind the keep that preceded it in the plan.
std::vector<std::size_t> permutation(const vx_core::schema::plan::EditPlan& plan,
                                     std::span<const std::int64_t> order);

// Lets other per-keep lists follow a reorder.
using Listener = std::function<void(const std::vector<std::size_t>&)>;

void apply(vx_core::schema::plan::EditPlan& plan, std::span<const std::int64_t> order,
           std::span<const Listener> listeners);

}  // namespace vx_jobs::order
