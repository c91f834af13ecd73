#include "vx_jobs/title.hpp"

#include "vx_core/digest.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_jobs/title_json.hpp"

namespace vx_jobs::title {
using namespace vx_core::record;

std::filesystem::path title_path(const std::filesystem::path& job_folder) {
  return job_folder / "title" / "title.json";
}

std::optional<TitleFile> load_title(const std::filesystem::path& job_folder) {
  return loaders::load<TitleFile>(loaders::rows::title, title_path(job_folder))
      .value_or(std::nullopt);
}

std::expected<void, vx_core::files::FileError> save_title(const std::filesystem::path& job_folder,
                                                          const TitleFile& file) {
  return vx_core::files::save_json(title_path(job_folder), file, TextStyle{Layout::Compact});
}

std::string title_key(std::string_view kept_text, std::optional<std::string_view> ai_client) {
  using namespace std::string_view_literals;
  const auto zero = "\0"sv;
  return vx_core::digest::blake3_hex(
      {kept_text, zero, "title-v2", zero, ai_client.value_or(kFromFilename), zero});
}

}  // namespace vx_jobs::title
