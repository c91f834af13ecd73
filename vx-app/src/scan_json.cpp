#include "vx_app/media/scan_json.hpp"

#include "vx_jobs/text.hpp"

namespace vx_app::scan {

using namespace vx_core::record;

Skipped skipped(const std::filesystem::path& path, std::string reason) {
  bool cloud = reason == kCloudPlaceholder;
  return {vx_jobs::text::to_valid_utf8(path.native()), std::move(reason), cloud};
}

const Kind& describe(Of<Skipped>) {
  static const Kind k = record<Skipped>("Skipped", unknown::skip,
                                        {
                                            required("path", &Skipped::path),
                                            required("reason", &Skipped::reason),
                                            defaulted("cloud", &Skipped::cloud).omit_false(),
                                        });
  return k;
}

}  // namespace vx_app::scan
