#include "vx_jobs/edited_preview.hpp"

#include "vx_core/json.hpp"
#include "vx_jobs/edited_preview_json.hpp"
#include "vx_render/transitions_json.hpp"

namespace vx_jobs::edited_preview {

namespace fs = std::filesystem;
using namespace vx_core::record;

const Kind& describe(Of<Made>) {
  static const Kind k =
      record<Made>("Made", unknown::skip,
                   {required("base", &Made::base), required("transitions", &Made::transitions),
                    defaulted("segments", &Made::segments).omit_empty()});
  return k;
}

namespace {
fs::path made_file(const fs::path& video) {
  fs::path p = video;
  return p.replace_extension("json");
}
}  // namespace

std::optional<Made> load_made(const fs::path& video) {
  std::error_code ec;
  if (!fs::is_regular_file(video, ec)) return std::nullopt;
  auto made = vx_core::files::load_json<Made>(made_file(video));
  if (!made) return std::nullopt;
  return std::move(*made);
}

std::expected<void, vx_core::files::FileError> save_made(const fs::path& video, const Made& made) {
  return vx_core::files::save_json(made_file(video), made, {Layout::Compact});
}

}  // namespace vx_jobs::edited_preview
