#pragma once
// The JSON form of the hear-about answer: all seven keys written, an absent
// `detail` or `sent_at` as null; `source`, `app_version` and `answered_at`
// required; in the array form `detail` must be given too.

#include "vx_app/settings/hear_about.hpp"
#include "vx_core/record.hpp"

namespace vx_app::hear_about {
const vx_core::record::Kind& describe(vx_core::record::Of<Answer>);
}
