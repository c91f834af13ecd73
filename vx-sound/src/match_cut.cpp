#include "vx_sound/match_cut.hpp"

namespace vx_jobs::match_cut {

std::vector<std::uint32_t> stereo_stream(std::optional<std::span<const std::uint32_t>> leading,
                                         std::span<const std::uint32_t> source,
                                         std::optional<std::span<const std::uint32_t>> trailing) {
  std::vector<std::uint32_t> out;
  out.reserve((leading ? leading->size() : 0) + source.size() * 2 +
              (trailing ? trailing->size() : 0));
  if (leading) out.insert(out.end(), leading->begin(), leading->end());
  for (std::uint32_t w : source) out.insert(out.end(), {w, w});
  if (trailing) out.insert(out.end(), trailing->begin(), trailing->end());
  return out;
}

}  // namespace vx_jobs::match_cut
