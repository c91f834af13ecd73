#include <fmt/format.h>

#include "vx_pipeline/photos.hpp"

namespace vx_jobs::photos {

std::vector<vx_core::schema::plan::Cut> still_cuts(
    const std::vector<std::array<std::int64_t, 2>>& spans) {
  namespace plan = vx_core::schema::plan;
  std::vector<plan::Cut> cuts;
  for (const auto& [start, end] : spans) {
    if (!(start < end)) continue;
    plan::Cut cut;
    cut.a_in = {start};
    cut.a_out = {end};
    cut.label = plan::CutLabel::Pause;
    cut.origin = plan::CutOrigin::User;
    cut.enabled = true;
    cut.category = plan::Category::R2;
    cut.tier = plan::Tier::Suggest;
    cut.signals = {"a photo's still: its lead and its end"};
    cuts.push_back(std::move(cut));
  }
  return cuts;
}

std::vector<std::string> ffmpeg_args(const std::optional<std::vector<std::string>>& leading,
                                     const std::vector<Arg>& further) {
  std::vector<std::string> args = leading.value_or(std::vector<std::string>{});
  args.reserve(args.size() + further.size());
  for (const Arg& arg : further) {
    args.push_back(std::visit(
        [](const auto& v) -> std::string {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::string>)
            return v;
          else if constexpr (std::is_same_v<V, std::filesystem::path>)
            return v.string();
          else
            return fmt::format("{}", v);
        },
        arg));
  }
  return args;
}

}  // namespace vx_jobs::photos
