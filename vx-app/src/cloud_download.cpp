#include "vx_app/media/cloud_download.hpp"

#include "vx_jobs/text.hpp"

namespace vx_app::cloud_download {

namespace fs = std::filesystem;
using vx_core::json::Object;
using vx_core::json::Value;

bool is_placeholder(const fs::path&) {
  return false;
}

std::expected<fs::path, std::string> system_download(const fs::path& placeholder,
                                                     std::chrono::seconds) {
  std::error_code ec;
  if (!is_placeholder(placeholder) && fs::is_regular_file(placeholder, ec)) return placeholder;
  return std::unexpected(placeholder.string() +
                         ": there is no cloud drive here to download it from");
}

void fetch_and_add(Emitter& emitter, const fs::path& placeholder, const Download& download,
                   const Add& add) {
  const std::string shown = vx_jobs::text::to_valid_utf8(placeholder.native());
  emitter.emit("scan://download", Object{{"path", Value(shown)}, {"state", Value("downloading")}});
  auto got = download(placeholder, kLimit);
  if (!got) {
    emitter.emit("scan://download", Object{{"path", Value(shown)},
                                           {"state", Value("failed")},
                                           {"message", Value(got.error())}});
    return;
  }
  // A failure to add is the scan's own to report; here it is none added.
  const auto added = add(*got);
  emitter.emit("scan://download",
               Object{{"path", Value(shown)},
                      {"state", Value("done")},
                      {"added", Value(static_cast<std::uint64_t>(added ? *added : 0))}});
}

std::expected<fs::path, std::string> prepared_copy(const fs::path& prepared_folder,
                                                   const fs::path& placeholder,
                                                   const fs::path& into) {
  const fs::path source = prepared_folder / placeholder.filename();
  std::error_code ec;
  if (!fs::is_regular_file(source, ec))
    return std::unexpected(placeholder.string() + ": iCloud didn't accept the download request");
  const fs::path target = into / placeholder.filename();
  fs::create_directories(into, ec);
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
  if (ec) return std::unexpected(placeholder.string() + ": " + ec.message());
  return target;
}

}  // namespace vx_app::cloud_download
