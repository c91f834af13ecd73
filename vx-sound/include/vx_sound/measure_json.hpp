#pragma once
// A loudness or peak that can be minus infinity: silence, or a take whose
// loudness could not be measured. A plain number field would write it as
// null and then refuse to read it, losing the whole record; fields read
// with this flavour write any number that is not finite as null and read
// null back as minus infinity.
//
//   rec::required<vx_jobs::measure::silent_as_null>("lufs", &Take::lufs)

#include "vx_core/record.hpp"

namespace vx_jobs::measure {
struct silent_as_null {};
}  // namespace vx_jobs::measure

template <>
struct vx_core::record::KindFor<double, vx_jobs::measure::silent_as_null> {
  static const Kind& get();
};
