#include "vx_looks/looks.hpp"

namespace vx_jobs::looks {

std::vector<Quiet> Timeline::quiet() const {
  std::vector<Quiet> out;
  for (const Behind& b : behind) out.push_back({b.start, b.end, b.word});
  for (const BlurT& b : blurs) {
    out.push_back({b.start, b.end, b.word});
    for (std::uint32_t w : b.lead_words) out.push_back({b.start, b.end, w});
  }
  for (const TitleT& t : titles)
    for (const TitleWord& w : t.words) out.push_back({t.start, t.end, w.word});
  if (hook_title)
    for (std::uint32_t w : hook_title->words)
      out.push_back({hook_title->start, hook_title->end, w});
  for (const KeyT& k : keys)
    for (std::uint32_t w : k.words) out.push_back({k.start, k.end, w});
  return out;
}

}  // namespace vx_jobs::looks
