#include "vx_jobs/batch.hpp"

#include <fmt/core.h>

#include "vx_core/files.hpp"
#include "vx_core/json.hpp"

namespace vx_jobs::batch {

std::expected<vx_core::json::Value, std::string> read_answer(std::string_view what,
                                                             std::uint16_t status,
                                                             std::string_view body) {
  auto value = vx_core::json::parse(body);
  if (!value) return std::unexpected(fmt::format("{}: {}", what, value.error().text()));
  if (status >= 200 && status <= 299) return std::move(*value);
  const vx_core::json::Value* message = nullptr;
  if (const auto* error = value->find("error")) message = error->find("message");
  return std::unexpected(fmt::format("{}: HTTP {}: {}", what, status,
                                     message && message->is_string() ? message->as_string() : "?"));
}

std::optional<vx_core::json::Value> read_json_file(const std::filesystem::path& path) {
  auto text = vx_core::files::read_all(path);
  if (!text) return std::nullopt;
  auto value = vx_core::json::parse(*text);
  if (!value) return std::nullopt;
  return std::move(*value);
}

}  // namespace vx_jobs::batch
