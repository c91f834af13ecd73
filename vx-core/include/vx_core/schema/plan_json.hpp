#pragma once
// The stored and exchanged form of the edit plan. Every record refuses keys
// it does not know. Optional lists of the plan ("gains", "gaps",
// "considered", "stills", "pictures") and a cut's optional members are left
// out when empty or none; a provenance always carries "llm_model" and
// "prompt_version" (null when none). "source_rate" is written as an integer,
// "fps" as "num/den".

#include "vx_core/record.hpp"
#include "vx_core/schema/plan.hpp"

namespace vx_core::schema::plan {
const record::Kind& describe(record::Of<CutLabel>);
const record::Kind& describe(record::Of<CutOrigin>);
const record::Kind& describe(record::Of<Category>);
const record::Kind& describe(record::Of<Tier>);
const record::Kind& describe(record::Of<SeamStatus>);
const record::Kind& describe(record::Of<Keep>);
const record::Kind& describe(record::Of<Cut>);
const record::Kind& describe(record::Of<Seam>);
const record::Kind& describe(record::Of<GainSpan>);
const record::Kind& describe(record::Of<Gap>);
const record::Kind& describe(record::Of<Considered>);
const record::Kind& describe(record::Of<StillPicture>);
const record::Kind& describe(record::Of<MergedPicture>);
const record::Kind& describe(record::Of<Provenance>);
const record::Kind& describe(record::Of<EditPlan>);
}  // namespace vx_core::schema::plan
