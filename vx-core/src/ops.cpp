#include "vx_core/ops.hpp"

#include <cstdio>
#include <cstdlib>

namespace vx_core::ops::detail {

void check_family(const record::Kind& k) {
  if (k.cat == record::Cat::Union && k.union_->tagging == record::Tagging::Internal &&
      k.union_->tag_key == "op")
    return;
  std::fprintf(stderr, "operation decoding: %s is not a union tagged by \"op\"\n",
               k.union_ ? k.union_->name.c_str() : std::string(k.expecting).c_str());
  std::abort();
}

}  // namespace vx_core::ops::detail
