#include "vx_looks/explainer_style.hpp"

#include "vx_core/files.hpp"
#include "vx_looks/explainer_style_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_looks/loaders.hpp"
#include "vx_jobs/text.hpp"

namespace vx_jobs::explainer {

namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<StyleChoice>) {
  static const rec::Kind k = rec::record<StyleChoice>(
      "StyleChoice", rec::unknown::skip,
      {rec::required("style", &StyleChoice::style), rec::defaulted("accent", &StyleChoice::accent),
       rec::defaulted("look_accents", &StyleChoice::look_accents).omit_empty()});
  return k;
}

namespace {
std::filesystem::path style_file(const cache::JobDir& job) {
  return job.user_stage("review") / "style.json";
}
}  // namespace

StyleChoice load_style(const cache::JobDir& job) {
  return loaders::load_or_empty<StyleChoice>(loaders::rows::style_choice, style_file(job));
}

std::expected<void, vx_core::files::FileError> save_style(const cache::JobDir& job,
                                                          const StyleChoice& choice) {
  return vx_core::files::save_json(style_file(job), choice);
}

std::optional<std::string> parse_colour(std::string_view text) {
  auto t = text::trim(text);
  while (t.starts_with('#')) t.remove_prefix(1);
  if (t.size() != 6) return std::nullopt;
  std::string out = "#";
  for (char c : t) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return std::nullopt;
    out += c;
  }
  return out;
}

}  // namespace vx_jobs::explainer
