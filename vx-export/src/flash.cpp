#include <fmt/format.h>

#include "vx_layers/animate_flash.hpp"
#include "vx_export/export_flash.hpp"

namespace vx_jobs::export_ {

std::vector<std::string> flash_warnings(const ExportOutcome& outcome, const FlashInputs& in) {
  if (!outcome.ok || !outcome.path || !in.runner) return {};
  const auto rate = in.fps.get();
  auto found = animate::flash_check(*in.runner, *outcome.path, in.width, in.height, rate.num(),
                                    rate.den(), in.cancel);
  if (!found) return {fmt::format("The flash check couldn't run ({}).", found.error())};
  return std::move(*found);
}

}  // namespace vx_jobs::export_
